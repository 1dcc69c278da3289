#!/usr/bin/env bash
# The line-mode example host in a real terminal (tmux, 80 x 25): the program
# reads its commands in the terminal's own cooked mode (qs_open took nothing),
# "help" pops the help window up over a screen of its own, Esc gives the
# shell's screen back with the program's earlier lines on it, the program goes
# on printing, and after it ends the terminal's settings are as before.
# Usage: bash host_line_mode_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=host_line_mode
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
host=$build/examples/line_mode
help_file=$build/examples/example.hlp
[ -x "$host" ] && [ -f "$help_file" ] || { echo "$name: $host or $help_file not built"; exit 1; }

open_pane C.UTF-8
run_command tmux-256color "$host $help_file"
wait_screen 'line-mode example' 5 || fail "the host did not start"
tm send-keys -t main "count 3" Enter
wait_screen '^3$' 5 || fail "cooked-mode input did not reach the host before help"
[ "$(pane_flags)" = "0 1 0" ] || fail "the terminal was taken before help was shown: $(pane_flags)"
tm send-keys -t main "help COMMANDS" Enter
wait_screen 'The commands of the line-mode example' 5 || fail "no help window"
[ "$(pane_flags | cut -d' ' -f1)" = 1 ] || fail "help is not on the alternate screen"
expect_cell 5 3 "┌ 34 47 -" "the window's frame"
tm send-keys -t main Escape
wait_screen 'back from help' 5 || fail "the host did not go on after Esc"
plain_screen | grep -q '^> count 3$' || fail "the host's earlier lines are gone"
[ "$(pane_flags)" = "0 1 0" ] || fail "the terminal was not given back after help: $(pane_flags)"
tm send-keys -t main "count 2" Enter
wait_screen '^2$' 5 || fail "input after help did not reach the host"
tm send-keys -t main "quit" Enter
check_terminal_restored "after the host"
[ "$(status_of_command)" = 0 ] || fail "host status $(status_of_command)"
term_e2e_finish
