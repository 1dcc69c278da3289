# Shared by the terminal end-to-end tests (sourced, not run on its own): a
# tmux server of our own with one 80 x 25 pane running an interactive shell,
# and helpers that type into it, read the screen back with its colours, and
# check that a program left the terminal as it found it.
# The sourcing script sets `name` and then calls `term_e2e_start BUILD SOURCE`.

term_e2e_start() {
    build=${1:?build directory}
    source_dir=${2:?source directory}
    command -v tmux >/dev/null || { echo "$name: tmux missing"; exit 1; }
    command -v python3 >/dev/null || { echo "$name: python3 missing"; exit 1; }
    demo=$build/tests/console_demo
    [ -x "$demo" ] || { echo "$name: $demo not built"; exit 1; }
    work=$(mktemp -d)
    sock=qs-$name-$$
    failures=0
    trap term_e2e_cleanup EXIT
    cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g default-terminal tmux-256color
set -g escape-time 0
EOF
    cat >"$work/cells.py" <<'EOF'
# Reads `capture-pane -p -e` from standard input and prints the cell at
# COLUMN ROW (1-based) as: glyph foreground background flags, the colours as
# SGR numbers ("-" for the default), flags b (bold), r (reverse), u, k (blink),
# d (dim), i (italic).
# Cells of the line-drawing set (tmux marks them with SO and SI) are given as
# the Unicode line they show.
import re, sys, unicodedata
column, row = int(sys.argv[1]), int(sys.argv[2])
fg = bg = "-"
flags = set()
line_drawing = False
LINES = dict(zip("lqkjmxtuvwna", "┌─┐┘└│├┤┴┬┼▒"))
lines = sys.stdin.read().split("\n")
for number, line in enumerate(lines[:row], 1):
    x = 0
    i = 0
    while i < len(line):
        m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
        if m:
            params = [p for p in re.split("[;:]", m.group(1))] or ["0"]
            k = 0
            while k < len(params):
                p = int(params[k] or 0)
                if p == 0:
                    fg, bg, flags = "-", "-", set()
                elif p in (1, 2, 3, 4, 5, 7):
                    flags.add({1: "b", 2: "d", 3: "i", 4: "u", 5: "k", 7: "r"}[p])
                elif p == 22:
                    flags -= {"b", "d"}
                elif p in (23, 24, 25, 27):
                    flags.discard({23: "i", 24: "u", 25: "k", 27: "r"}[p])
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    fg = str(p)
                elif p == 39:
                    fg = "-"
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    bg = str(p)
                elif p == 49:
                    bg = "-"
                elif p in (38, 48):
                    if params[k + 1] == "5":
                        n = int(params[k + 2])
                        value = str((30 if p == 38 else 40) + n) if n < 8 else str((90 if p == 38 else 100) + n - 8) if n < 16 else "c%d" % n
                        k += 2
                    else:
                        value = "rgb"
                        k += 4
                    if p == 38:
                        fg = value
                    else:
                        bg = value
                k += 1
            i += len(m.group(0))
            continue
        if line[i] == "\x1b":  # another sequence (charset, hyperlink)
            m = re.match(r"\x1b(\([0-9A-Z]|\][^\x07\x1b]*(\x07|\x1b\\)|.)", line[i:])
            if m.group(0) in ("\x1b(0", "\x1b(B"):
                line_drawing = m.group(0) == "\x1b(0"
            i += len(m.group(0))
            continue
        if line[i] in "\x0e\x0f":
            line_drawing = line[i] == "\x0e"
            i += 1
            continue
        x += 1
        # A double-width character takes two columns; both give it.
        wide = 2 if unicodedata.east_asian_width(line[i]) in "WF" else 1
        if number == row and x <= column < x + wide:
            glyph = LINES.get(line[i], line[i]) if line_drawing else line[i]
            print(glyph, fg, bg, "".join(sorted(flags)) or "-")
            sys.exit(0)
        x += wide - 1
        i += 1
# capture-pane leaves out the blanks in the default colours at a row's end.
print("  - - -")
EOF
}

term_e2e_cleanup() {
    tm kill-server >/dev/null 2>&1
    sleep 0.2
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
    rm -rf "$work"
}

tm() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }

# For tests against the installed tree: cmake --install into $work/prefix,
# then libdir and PKG_CONFIG_PATH for it, and $work/example.hlp compiled by
# the installed qsmake.
install_tree() {
    prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; echo "$name: install failed"; exit 1; }
    libdir=$(dirname "$(find "$prefix" -name libquillscope.so.1 | head -n 1)")
    export PKG_CONFIG_PATH=$libdir/pkgconfig
    "$prefix/bin/qsmake" "$source_dir/examples/example.src" "$work/example.hlp" </dev/null >/dev/null 2>&1 ||
        { echo "$name: qsmake failed"; exit 1; }
}

# install_host SOURCE OUTPUT: a C host built against the installed tree.
install_host() {
    cc -Wall -Wextra -Werror "$1" $(pkg-config --cflags --libs quillscope) -Wl,-rpath,"$libdir" -o "$2" ||
        { echo "$name: the host does not build"; exit 1; }
}

fail() {
    echo "$name: FAIL: $*"
    failures=$((failures + 1))
}

# A fresh 80 x 25 pane (or 80 x HEIGHT) with an interactive shell (its own job control, so that
# Ctrl-C and Ctrl-Z reach only the program in front), in the given locale.
open_pane() {
    local lang=${1:-C.UTF-8} height=${2:-25}
    if tm has-session >/dev/null 2>&1; then
        tm kill-server >/dev/null 2>&1
        sleep 0.3
    fi
    tm new-session -d -x 80 -y "$height" -s main \
        "env -i HOME=$work HISTFILE= PATH=$PATH LANG=$lang TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i"
    wait_screen '^\$' 5 || { fail "the shell did not start"; term_e2e_finish; }
}

screen() { tm capture-pane -p -e -N -t main; }
plain_screen() { tm capture-pane -p -t main; }

# Waits until the plain screen matches an extended regular expression.
wait_screen() {
    local pattern=$1 seconds=${2:-5} i
    for ((i = 0; i < seconds * 20; i++)); do
        plain_screen 2>/dev/null | grep -Eq -- "$pattern" && return 0
        sleep 0.05
    done
    return 1
}

wait_file_line() {
    local file=$1 pattern=$2 seconds=${3:-5} i
    for ((i = 0; i < seconds * 20; i++)); do
        [ -f "$file" ] && grep -Eq -- "$pattern" "$file" && return 0
        sleep 0.05
    done
    return 1
}

# Runs a command from the pane's shell through a small script: stty settings
# before, the command (with TERM of the test), its status, stty settings
# after, then a marker. The script catches SIGINT (without ignoring it, so the
# command gets Ctrl-C as usual) to record the status after a Ctrl-C as well.
run_command() {
    local term=$1
    shift
    rm -f "$work/status" "$work/stty_before" "$work/stty_after" "$work/done"
    cat >"$work/run.sh" <<EOF2
trap 'true' INT
stty -a >$work/stty_before
TERM=$term $*
echo \$? >$work/status
stty -a >$work/stty_after
touch $work/done
EOF2
    tm send-keys -t main "bash $work/run.sh" Enter
}

wait_done() {
    local seconds=${1:-10} i
    for ((i = 0; i < seconds * 20; i++)); do
        [ -f "$work/done" ] && return 0
        sleep 0.05
    done
    return 1
}

pane_flags() { tm display -p -t main '#{alternate_on} #{cursor_flag} #{mouse_any_flag}'; }

# The program's way out left the terminal as it found it: the same stty
# settings, the normal screen, the cursor shown, no mouse reports.
check_terminal_restored() {
    local what=$1
    wait_done 10 || { fail "$what: the command did not finish"; return; }
    if ! cmp -s "$work/stty_before" "$work/stty_after"; then
        fail "$what: stty settings changed"
        diff "$work/stty_before" "$work/stty_after"
    fi
    local flags
    flags=$(pane_flags)
    [ "$flags" = "0 1 0" ] || fail "$what: alternate screen, cursor, mouse are '$flags', want '0 1 0'"
}

status_of_command() { cat "$work/status" 2>/dev/null; }

# cell COLUMN ROW: "glyph foreground background flags" of the screen now.
cell() { screen | PYTHONIOENCODING=utf-8 python3 "$work/cells.py" "$1" "$2"; }

expect_cell() {
    local column=$1 row=$2 want=$3 got
    got=$(cell "$column" "$row")
    [ "$got" = "$want" ] || fail "cell ($column, $row) is '$got', want '$want'${4:+ ($4)}"
}

term_e2e_finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$name: $failures failure(s); last screen:"
        plain_screen
        exit 1
    fi
    echo "$name: pass"
    exit 0
}
