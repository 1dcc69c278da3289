#!/usr/bin/env bash
# The Python example (ctypes over libquillscope.so) in a real terminal (tmux,
# 80 x 25): help shows the topic asked for, a refused key reaches the Python
# beep function through the C callback, Esc returns QS_OK to Python, and the
# terminal is as before.
# Usage: bash host_python_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=host_python
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
library=$build/engine/libquillscope.so.1
help_file=$build/examples/example.hlp
[ -f "$library" ] && [ -f "$help_file" ] || { echo "$name: $library or $help_file not built"; exit 1; }

open_pane C.UTF-8
run_command tmux-256color "python3 $source_dir/examples/python_help.py $help_file apples $library"
wait_screen 'Apples grow on trees' 5 || fail "no help on APPLES"
tm send-keys -t main x
sleep 0.3
tm send-keys -t main Escape
check_terminal_restored "after the Python host"
[ "$(status_of_command)" = 0 ] || fail "status $(status_of_command)"
plain_screen | grep -q '^qs_show: QS_OK after 1 refused keys$' || fail "Python did not get QS_OK and one beep"
term_e2e_finish
