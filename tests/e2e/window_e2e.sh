#!/usr/bin/env bash
# The window library in a real terminal: window_demo runs in tmux (80 x 25);
# the screen is read back with its colours and checked cell by cell: the
# window's frame, title, footer and shadow, a message box with its shadow, the
# screen after the box closed, a mouse click seen by input_get at the right
# cell, and the terminal given back at the end.
# Usage: bash window_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
build=${1:?build directory}
demo=$build/tests/window_demo
[ -x "$demo" ] || { echo "window_e2e: $demo not built"; exit 1; }
command -v tmux >/dev/null || { echo "window_e2e: tmux missing"; exit 1; }
command -v python3 >/dev/null || { echo "window_e2e: python3 missing"; exit 1; }
e2e_dir=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
sock=qs-window-e2e-$$
tm() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
set -g default-terminal tmux-256color
EOF

# Reads `capture-pane -p -e -N` output into 25 rows of 80 cells (glyph,
# foreground, background as PC colours 0 to 15) and checks the named screen.
cat >"$work/cells.py" <<'EOF'
import sys
from pane_cells import parse

SHADE = '\u2591'
failures = []

def expect(rows, column, row, glyph, fg, bg, what):
    got = rows[row - 1][column - 1]
    want = (glyph, fg, bg)
    if any(w is not None and g != w for g, w in zip(got, want)):
        failures.append('%s at (%d, %d): got %r, want %r' % (what, column, row, got, want))

def expect_text(rows, column, row, text, fg, bg, what):
    for k, ch in enumerate(text):
        expect(rows, column + k, row, ch, fg, bg, what)

def window(rows):
    # The help window (5, 3)-(74, 22): white frame on blue over a shaded blue screen.
    for c, r, g in [(5, 3, '\u250c'), (74, 3, '\u2510'), (5, 22, '\u2514'), (74, 22, '\u2518'),
                    (6, 3, '\u2500'), (73, 22, '\u2500'), (5, 10, '\u2502'), (74, 21, '\u2502')]:
        expect(rows, c, r, g, 15, 1, 'frame')
    expect_text(rows, 37, 3, ' Help ', 14, 1, 'title')
    expect_text(rows, 60, 22, ' Window demo ', 14, 1, 'footer')
    expect(rows, 59, 22, '\u2500', 15, 1, 'frame before the footer')
    expect(rows, 40, 15, ' ', None, 1, 'inside')
    expect(rows, 73, 21, ' ', None, 1, 'inside')
    for r in range(4, 23):
        expect(rows, 75, r, SHADE, 7, 0, 'shadow column')
    for c in range(6, 76):
        expect(rows, c, 23, SHADE, 7, 0, 'shadow row')
    for c, r in [(5, 23), (75, 3), (76, 10), (1, 1), (80, 25), (4, 10), (40, 24)]:
        expect(rows, c, r, SHADE, 7, 1, 'screen outside the window')

def message(rows):
    # "No Help Available": box (30, 10)-(50, 12), yellow on red, shadow over the window's inside.
    for c, r, g in [(30, 10, '\u250c'), (50, 10, '\u2510'), (30, 12, '\u2514'), (50, 12, '\u2518'),
                    (40, 10, '\u2500'), (40, 12, '\u2500'), (30, 11, '\u2502'), (50, 11, '\u2502')]:
        expect(rows, c, r, g, 14, 4, 'box frame')
    expect_text(rows, 31, 11, ' No Help Available ', 14, 4, 'box text')
    for r in range(11, 14):
        expect(rows, 51, r, ' ', None, 0, 'box shadow column')
    for c in range(31, 52):
        expect(rows, c, 13, ' ', None, 0, 'box shadow row')
    expect(rows, 30, 13, ' ', None, 1, 'inside left of the shadow')
    expect(rows, 51, 10, ' ', None, 1, 'inside right of the box')
    window_frame_only(rows)

def window_frame_only(rows):
    expect(rows, 5, 3, '\u250c', 15, 1, 'frame')
    expect(rows, 75, 10, SHADE, 7, 0, 'shadow column')

def restored(rows):
    for r in range(10, 14):
        for c in range(30, 52):
            expect(rows, c, r, ' ', None, 1, 'inside where the box was')
    expect_text(rows, 7, 9, 'messages done', 15, 1, 'demo line')
    window(rows)

def clicked(rows):
    expect_text(rows, 7, 9, 'click at 14,7 ', 15, 1, 'click line')

checks = {'window': window, 'message': message, 'restored': restored, 'clicked': clicked}
rows = parse(open(sys.argv[1], encoding='utf-8', errors='replace').read())
checks[sys.argv[2]](rows)
for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
EOF

# Captures until the named check passes (the screen may still be changing),
# for at most about 5 seconds.
check_screen() {
    local name=$1
    for _ in $(seq 50); do
        tm capture-pane -p -e -N >"$work/screen.txt"
        if PYTHONPATH="$e2e_dir" python3 "$work/cells.py" "$work/screen.txt" "$name" >"$work/why.txt"; then
            return 0
        fi
        sleep 0.1
    done
    echo "window_e2e: screen '$name' is wrong:"
    cat "$work/why.txt"
    tm capture-pane -p -N
    exit 1
}

# The shell around the demo prints its exit status: tmux can be slow to mark a
# pane dead when the program ends.
tm new-session -d -x 80 -y 25 "'$demo'; echo \"demo exit status \$?\"" || { echo "window_e2e: tmux did not start"; exit 1; }

check_screen window
[ "$(tm display -p '#{cursor_flag}')" = 1 ] || { echo "window_e2e: cursor hidden with the window open"; exit 1; }

tm send-keys m
check_screen message
# The cursor is hidden while a message box shows. The demo closes the box and
# opens it again every second, its cursor shown for a moment in between, so
# the flag is read again until it is seen with the box on the screen.
hidden_in_box=0
for _ in $(seq 30); do
    if [ "$(tm display -p '#{cursor_flag}')" = 0 ] && tm capture-pane -p | grep -q 'No Help Available'; then
        hidden_in_box=1
        break
    fi
    sleep 0.1
done
[ "$hidden_in_box" = 1 ] || { echo "window_e2e: cursor shown in a message box"; exit 1; }

tm send-keys x
check_screen restored
[ "$(tm display -p '#{cursor_flag}')" = 1 ] || { echo "window_e2e: cursor not back after the message box"; exit 1; }

# A left click at screen (20, 10) as the terminal reports it (SGR 1006: press,
# then release): recorded relative to the window as (14, 7).
tm send-keys -l $'\e[<0;20;10M\e[<0;20;10m'
check_screen clicked

# Esc ends the demo; the terminal is given back (normal screen) and the
# program's own line follows on it.
tm send-keys Escape
status=
for _ in $(seq 100); do
    status=$(tm capture-pane -p -S - | sed -n 's/^demo exit status \([0-9]*\)$/\1/p' | tail -n 1)
    [ -n "$status" ] && break
    sleep 0.1
done
[ -n "$status" ] || { echo "window_e2e: the demo did not end on Esc"; tm capture-pane -p -S -; exit 1; }
[ "$status" = 0 ] || { echo "window_e2e: exit status \"$status\""; tm capture-pane -p -S -; exit 1; }
tm capture-pane -p -S - >"$work/end.txt"
grep -q '^window demo done' "$work/end.txt" || { echo "window_e2e: no closing line"; cat "$work/end.txt"; exit 1; }
if grep -q $'\xe2\x96\x91' "$work/end.txt"; then
    echo "window_e2e: the program's screen is still shown after it ended"
    exit 1
fi
echo "window_e2e: pass"
exit 0
