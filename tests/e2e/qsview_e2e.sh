#!/usr/bin/env bash
# qsview in a real terminal: an interactive shell in tmux (80 x 25) runs qsview
# on the compiled guide; the screen is read back with its colours after keys
# (Down, Enter, Alt-F1 as the terminal sends it, PgDn, Backspace) and mouse
# clicks (SGR reports, as the terminal sends them), and the shell must be
# usable again after Esc. Also: the usage text, a missing file, a header that
# cannot be read, a topic that does not exist, a topic named on the command
# line, a broken code stream, and a run with its output into a file.
# Usage: bash qsview_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
build=${1:?build directory}
src=${2:?source directory}
qsview=$build/qsview
qsmake=$build/qsmake
guide=$build/quillscope.hlp
for f in "$qsview" "$qsmake"; do
    [ -x "$f" ] || { echo "qsview_e2e: $f not built"; exit 1; }
done
[ -f "$guide" ] || { echo "qsview_e2e: $guide not built"; exit 1; }
command -v tmux >/dev/null || { echo "qsview_e2e: tmux missing"; exit 1; }
command -v python3 >/dev/null || { echo "qsview_e2e: python3 missing"; exit 1; }
e2e_dir=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
sock=qs-qsview-e2e-$$
tm() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g default-terminal tmux-256color
set -g escape-time 0
set -g history-limit 0
EOF

# Reads `capture-pane -p -e -N` into 25 rows of 80 cells (glyph, foreground,
# background as PC colours 0 to 15) and runs checks, one a line:
#   COLUMN ROW FG BG |TEXT|   the cells from (COLUMN, ROW) show TEXT in FG on BG
#                             ("-" for a colour that does not matter)
#   nobg BG                   no cell has background BG
#   row ROW |TEXT|            the row, spaces at its end dropped, is TEXT
cat >"$work/cells.py" <<'EOF'
import sys
from pane_cells import parse

rows = parse(open(sys.argv[1], encoding='utf-8', errors='replace').read())
failures = []
for check in open(sys.argv[2], encoding='utf-8').read().split('\n'):
    if not check.strip():
        continue
    words = check.split()
    if words[0] == 'nobg':
        bg = int(words[1])
        found = [(c + 1, r + 1) for r in range(25) for c in range(80) if rows[r][c][2] == bg]
        if found:
            failures.append('background %d still at %s' % (bg, found[:5]))
        continue
    text = check[check.index('|') + 1:check.rindex('|')]
    if words[0] == 'row':
        got = ''.join(c[0] for c in rows[int(words[1]) - 1]).rstrip()
        if got != text:
            failures.append('row %s: got %r, want %r' % (words[1], got, text))
        continue
    column, row = int(words[0]), int(words[1])
    fg = None if words[2] == '-' else int(words[2])
    bg = None if words[3] == '-' else int(words[3])
    for k, ch in enumerate(text):
        got = rows[row - 1][column - 1 + k]
        if got[0] != ch or (fg is not None and got[1] != fg) or (bg is not None and got[2] != bg):
            failures.append('(%d, %d): got %r, want %r' % (column + k, row, got, (ch, fg, bg)))
            break
for f in failures[:12]:
    print(f)
sys.exit(1 if failures else 0)
EOF

failed=0
# check NAME: the checks on standard input must hold within about 5 seconds.
check() {
    local name=$1
    cat >"$work/checks.txt"
    for _ in $(seq 50); do
        tm capture-pane -p -e -N >"$work/screen.txt"
        if PYTHONPATH="$e2e_dir" python3 "$work/cells.py" "$work/screen.txt" "$work/checks.txt" >"$work/why.txt"; then
            return 0
        fi
        sleep 0.1
    done
    echo "qsview_e2e: screen '$name' is wrong:"
    cat "$work/why.txt"
    tm capture-pane -p -N
    failed=1
    return 1
}

# check_box NAME TEXT: a message box stays one second, so the screen is
# caught by quick captures until TEXT shows (a loaded machine cannot miss it
# then), and that screen must pass the checks on standard input.
check_box() {
    local name=$1 text=$2
    cat >"$work/checks.txt"
    for _ in $(seq 250); do
        tm capture-pane -p -e -N >"$work/screen.txt"
        grep -q -- "$text" "$work/screen.txt" && break
        sleep 0.02
    done
    if ! PYTHONPATH="$e2e_dir" python3 "$work/cells.py" "$work/screen.txt" "$work/checks.txt" >"$work/why.txt"; then
        echo "qsview_e2e: screen '$name' is wrong:"
        cat "$work/why.txt"
        failed=1
    fi
}

# Types a command line into the shell, which clears the screen first: what
# the command prints starts on row 1.
run() {
    tm send-keys -l "clear; $1"
    tm send-keys Enter
}

# An SGR mouse report of a left click (press, release) at screen (column, row).
click() { tm send-keys -l $'\e[<0;'"$1;$2"'M'$'\e[<0;'"$1;$2"'m'; }
right_click() { tm send-keys -l $'\e[<2;'"$1;$2"'M'$'\e[<2;'"$1;$2"'m'; }

tm new-session -d -x 80 -y 25 "env -i PATH=/usr/bin:/bin TERM=tmux-256color LANG=C.utf8 LC_ALL=C.utf8 bash --norc --noprofile" ||
    { echo "qsview_e2e: tmux did not start"; exit 1; }
# Short names in a directory of our own keep every command on one row.
ln -s "$qsview" "$work/qsview"
ln -s "$guide" "$work/guide.hlp"
tm send-keys -l "PS1='$ '; cd '$work'"
tm send-keys Enter

# ---- The guide: keys ----
run "./qsview guide.hlp; echo status=\$?"

# The INDEX page: blue screen, window, title, page label, footer, the first
# link selected, the key bar, the shadow.
index_page() {
    cat <<'EOF'
1 1 - 1 | |
80 24 - 1 | |
5 3 1 7 |┌──|
74 22 1 7 |┘|
37 3 15 7 | Help |
62 4 1 7 |Page 1 of 2|
62 22 1 7 |───── PgDn |
27 5 1 7 |The QuillScope Guide|
7 11 1 7 |  |
9 11 14 5 |What QuillScope is|
9 12 0 7 |Writing a help source|
5 25 11 1 |Alt/F1|
11 25 14 1 | Prev Topic  |
24 25 11 1 |↑↓←→-|
29 25 14 1 |Pick Topic  |
41 25 11 1 |<─┘-|
58 25 11 1 |ESC-|
62 25 14 1 |Exit QUILLSCOPE|
75 10 - 0 | |
40 23 - 0 | |
EOF
}
index_page | check index
[ "$(tm display -p '#{cursor_flag}')" = 0 ] || { echo "qsview_e2e: cursor shown in the help window"; failed=1; }

tm send-keys Down
check down <<'EOF'
9 11 0 7 |What QuillScope is|
9 12 14 5 |Writing a help source|
EOF

tm send-keys Enter
check writing <<'EOF'
7 5 1 7 |Writing a help source|
62 4 1 7 |Page 1 of 2|
EOF

# Alt-F1 as the terminal sends it: back to page 1 of INDEX, first link selected.
tm send-keys M-F1
index_page | check back

tm send-keys NPage
check page2 <<'EOF'
62 4 1 7 |Page 2 of 2|
62 22 1 7 |───── PgUp |
EOF

# ---- The guide: the mouse ----
# The footer's PgUp (screen columns 68 to 71 of row 22).
click 69 22
index_page | check footer-click

# A link: selected and followed at once.
click 12 13
check link-click <<'EOF'
7 5 1 7 |Links between topics|
EOF

# Backspace goes back like Alt-F1.
tm send-keys BSpace
index_page | check backspace

# The key bar's "Pick Topic" selects the next link.
click 33 25
check pick-click <<'EOF'
9 12 14 5 |Writing a help source|
EOF

# A right click leaves; the shell is usable again and nothing of qsview stays.
right_click 40 12
check after-right-click <<'EOF'
row 1 |status=0|
row 2 |$|
nobg 1
EOF

# ---- A topic named on the command line; Esc leaves ----
run "./qsview guide.hlp keys; echo status=\$?"
check keys-topic <<'EOF'
7 5 1 7 |Keys in the help window|
EOF
tm send-keys Escape
check after-esc <<'EOF'
row 1 |status=0|
nobg 1
nobg 7
EOF
# The terminal answers as a shell again.
run "echo usable"
check usable <<'EOF'
row 1 |usable|
EOF

# Three arguments: the topic is INDEX.
run "./qsview guide.hlp keys extra; echo status=\$?"
index_page | check three-arguments
tm send-keys Escape
check three-arguments-end <<'EOF'
row 1 |status=0|
EOF

# ---- A source in UTF-8: its accented letters and arrows ----
"$qsmake" -q --strict "$src/tests/fixtures/compiler/utf8.src" "$work/utf8.hlp" </dev/null >/dev/null ||
    { echo "qsview_e2e: the UTF-8 fixture does not compile cleanly"; failed=1; }
run "./qsview utf8.hlp; echo status=\$?"
check utf8-index <<'EOF'
7 5 - - |Café, naïve, Größe: ÄÖÜ äöü ß é è à ç ñ|
7 6 - - |Arrows ← ↑ ↓ ↔ ►, boxes ┌─┐ └─┘ ░▒▓█|
7 7 - - |Dashes - and - and 'quotes', "quotes" and more...|
7 8 - - |See Die Tasten: ½ ¼ ° ± π Σ µ.|
EOF
tm send-keys Enter
check utf8-link <<'EOF'
7 5 - - |Zurück zur Übersicht ←|
EOF
tm send-keys Escape
check utf8-end <<'EOF'
row 1 |status=0|
EOF

# ---- Messages ----
run "./qsview; echo status=\$?"
check usage <<'EOF'
row 1 |Usage: QSVIEW HELPFILE TOPIC|
row 2 ||
row 3 |status=1|
EOF

run "./qsview missing.hlp; echo status=\$?"
check missing-file <<'EOF'
row 1 |Unable to Open File: missing.hlp|
row 2 |status=1|
EOF

printf 'short' >"$work/bad.hlp"
run "./qsview bad.hlp; echo status=\$?"
check_box header-box 'Error Reading Header' <<'EOF'
28 10 14 4 |┌|
29 11 14 4 | Error Reading Header |
EOF
check header-end <<'EOF'
row 1 |Unable to Open File: bad.hlp|
row 2 |status=1|
EOF

printf '.INDEX\nOnly an index here.\n' >"$work/small.src"
"$qsmake" "$work/small.src" "$work/small.hlp" </dev/null >/dev/null
run "./qsview small.hlp nosuchtopic; echo status=\$?"
check_box no-help-text 'No Help Text' <<'EOF'
32 10 14 4 |┌|
33 11 14 4 | No Help Text |
EOF
check no-help-text-end <<'EOF'
row 1 |status=0|
nobg 1
EOF

# A broken code stream (a code above the next free code) ends qsview with
# status 1; the message stands on the restored terminal.
python3 - "$work/broken.hlp" <<'EOF'
import sys
record = b'INDEX'.ljust(20, b'\0') + (48).to_bytes(4, 'little')
# Codes 97, 98, 300 (never defined), the end code, the flush code.
open(sys.argv[1], 'wb').write(record + bytes(24) + bytes.fromhex('06106212CFFF0000'))
EOF
run "./qsview broken.hlp; echo status=\$?"
check broken-stream <<'EOF'
row 1 |Fatal error during code expansion.|
row 2 |status=1|
nobg 1
EOF

# Into a file qsview writes the topic as plain text and ends at once.
if ! timeout 10 "$qsview" "$guide" </dev/null >"$work/out.txt" 2>&1 || ! grep -q "QuillScope Guide" "$work/out.txt"; then
    echo "qsview_e2e: qsview into a file did not write INDEX with status 0"
    failed=1
fi

# Options, as command-line users expect them: --help and --version on
# standard output with status 0, an unknown option a usage error (status 2,
# standard error only), and "--" before a file name that starts with "-".
# matches FILE PATTERN: FILE has a line matching PATTERN, or is empty for "".
matches() { if [ -z "$2" ]; then [ ! -s "$1" ]; else grep -Eq -- "$2" "$1"; fi; }
option_case() { # ARGUMENTS STATUS STDOUT-PATTERN STDERR-PATTERN
    local status
    # shellcheck disable=SC2086
    "$qsview" $1 </dev/null >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    if [ "$status" != "$2" ] || ! matches "$work/out.txt" "$3" || ! matches "$work/err.txt" "$4"; then
        echo "qsview_e2e: qsview $1 gave status $status, out '$(head -c 200 "$work/out.txt")', err '$(head -c 200 "$work/err.txt")'"
        failed=1
    fi
}
option_case "--help" 0 "^Usage: qsview \[OPTIONS\] HELPFILE \[TOPIC\]$" ""
option_case "--version" 0 "^qsview \(QuillScope\) [0-9]+\.[0-9]+\.[0-9]+$" ""
option_case "-x $guide" 2 "" "^qsview: unknown option -x$"
option_case "$guide --bad" 2 "" "^Usage: qsview"
option_case "--" 2 "" "^qsview: a help file must be named$"
# Into a file every message goes to standard error.
option_case "-- -missing.hlp" 1 "" "^Unable to Open File: -missing.hlp$"

if [ "$failed" = 0 ]; then
    echo "qsview_e2e: pass"
    exit 0
fi
exit 1
