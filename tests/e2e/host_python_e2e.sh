#!/usr/bin/env bash
# The Python example (the quillscope package of the source tree over the
# library built here) in a real terminal (tmux, 80 x 25): help shows the topic
# asked for, a refused key reaches the Python beep function through the C
# callback, Esc returns to Python without an error, and the terminal is as
# before. A beep function that raises: nothing is printed over the help, and
# its exception comes out of show() once the terminal is back.
# Usage: bash host_python_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=host_python
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
library=$build/engine/libquillscope.so.1
help_file=$build/examples/example.hlp
[ -f "$library" ] && [ -f "$help_file" ] || { echo "$name: $library or $help_file not built"; exit 1; }

open_pane C.UTF-8
run_command tmux-256color "env PYTHONPATH=$source_dir/python python3 $source_dir/examples/python_help.py $help_file apples $library"
wait_screen 'Apples grow on trees' 5 || fail "no help on APPLES"
tm send-keys -t main x
sleep 0.3
tm send-keys -t main Escape
check_terminal_restored "after the Python host"
[ "$(status_of_command)" = 0 ] || fail "status $(status_of_command)"
plain_screen | grep -q '^show: QS_OK after 1 refused keys$' || fail "Python did not get QS_OK and one beep"

cat >"$work/raising_beep.py" <<EOF
import quillscope
quillscope.load_library("$library")
quillscope.open("$help_file", beep=lambda: 1 / 0)
try:
    quillscope.show("APPLES")
except ZeroDivisionError:
    print("the beep's error after show")
EOF
open_pane C.UTF-8
run_command tmux-256color "env PYTHONPATH=$source_dir/python python3 $work/raising_beep.py"
wait_screen 'Apples grow on trees' 5 || fail "no help on APPLES for the raising beep"
tm send-keys -t main x
sleep 0.3
plain_screen | grep -q 'Traceback' && fail "the beep's exception was printed over the help"
tm send-keys -t main Escape
check_terminal_restored "after the raising beep"
plain_screen | grep -q "^the beep's error after show$" || fail "show() did not raise the beep's error"
term_e2e_finish
