#!/usr/bin/env bash
# The Python package from an installed tree: the installed example of Python's
# curses module, run with the package's directory on PYTHONPATH and nothing
# on the loader's path (the package finds the library where it was
# installed). F1 shows help over its screen (its text and colours around the
# window), Esc gives the screen back cell for cell, colours included, and the
# program's keys work after: Down moves its selection and F1 shows that item's
# help. Also at 80 x 24 and 132 x 43. q ends it with the terminal as before.
# Usage: bash host_python_curses_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=host_python_curses
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
install_tree
[ -x "$build/adapters/libquillscope-curses.so.1" ] || [ -e "$build/adapters/libquillscope-curses.so.1" ] ||
    { echo "$name: skipped: no curses adapter built"; exit 0; }
example=$prefix/share/doc/quillscope/examples/python_curses.py
[ -f "$example" ] || { echo "$name: $example not installed"; exit 1; }
python_dir=$prefix/lib/python3/dist-packages
[ -f "$python_dir/quillscope/__init__.py" ] || { echo "$name: the Python package is not installed"; exit 1; }

# The pane's size: 80 x 25, 80 x 24 or 132 x 43.
run_example() {
    local columns=$1 rows=$2
    open_pane C.UTF-8 "$rows"
    [ "$columns" = 80 ] || tm resize-window -t main -x "$columns" -y "$rows"
    sleep 0.2
    run_command tmux-256color "env PYTHONPATH=$python_dir python3 $example $work/example.hlp"
    wait_screen 'Fruit stand \(Python\)' 5 || fail "$columns x $rows: the example did not start"
    sleep 0.3
}

for size in "80 25" "80 24" "132 43"; do
    set -- $size
    run_example "$1" "$2"
    screen >"$work/before"
    tm send-keys -t main F1
    wait_screen 'Apples grow on trees' 5 || fail "$1 x $2: F1 showed no help on APPLES"
    # Over the program's screen: its title row stays where no window is.
    plain_screen | grep -q 'Fruit stand (Python)' || fail "$1 x $2: the program's screen is gone under the help"
    tm send-keys -t main Escape
    sleep 0.5
    screen >"$work/after"
    cmp -s "$work/before" "$work/after" || {
        fail "$1 x $2: the screen after Esc is not the one before F1"
        diff "$work/before" "$work/after" | head -n 10
    }
    # The program's keys still work: Down selects PEARS, F1 shows its help.
    tm send-keys -t main Down
    sleep 0.3
    tm send-keys -t main F1
    wait_screen 'Pears ripen' 5 || fail "$1 x $2: Down and F1 after help did not show PEARS"
    tm send-keys -t main Escape
    sleep 0.3
    tm send-keys -t main q
    check_terminal_restored "$1 x $2: after the Python curses example"
    [ "$(status_of_command)" = 0 ] || fail "$1 x $2: status $(status_of_command)"
done

# A small terminal: the program's message says why there is no help, and it goes on.
run_example 70 25
tm send-keys -t main F1
wait_screen 'No help: curses_show: The terminal is narrower' 5 || fail "70 x 25: no message that the terminal is too small"
tm send-keys -t main q
check_terminal_restored "70 x 25"
term_e2e_finish
