#!/usr/bin/env bash
# A host built from the installed tree meets what the library must survive
# (tmux, 80 x 25): a topic whose code stream is broken, a file cut short
# inside a topic, the decoder's table that memory cannot give (a preloaded
# allocator fails it). Each time qs_show comes back with its result, the host
# prints its line and goes on, and the terminal is as it was. qsview keeps
# its own way: a hot zone without memory shows "Memory Allocation Error",
# prints it and ends with status 1; a broken stream prints "Fatal error
# during code expansion." with status 1.
# Usage: bash host_damage_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=host_damage
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
shim=$build/tests/fail_malloc_shim.so
[ -f "$shim" ] || { echo "$name: $shim not built"; exit 1; }

install_tree
host=$work/line_mode
install_host "$source_dir/examples/line_mode.c" "$host"
cp "$work/example.hlp" "$work/good.hlp"

# The offset of a topic's stream in a help file.
offset_of() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
for at in range(0, len(data), 24):
    name = data[at:at + 20].split(b"\0")[0].decode()
    if not name:
        break
    if name == sys.argv[2]:
        print(struct.unpack("<I", data[at + 20:at + 24])[0])
PY
}
# broken.hlp: COMMANDS' stream is 'T', then code 300 while 256 is the next free one.
cp "$work/good.hlp" "$work/broken.hlp"
printf '\x05\x41\x2c\xff\xf0' | dd of="$work/broken.hlp" bs=1 seek="$(offset_of "$work/good.hlp" COMMANDS)" conv=notrunc status=none
# cut.hlp: the file ends a few bytes into COUNT's stream.
cp "$work/good.hlp" "$work/cut.hlp"
truncate -s $(($(offset_of "$work/good.hlp" COUNT) + 6)) "$work/cut.hlp"

# host_help FILE TOPIC KEYS EXPECTED [ENV...]: the host shows TOPIC of FILE,
# KEYS are typed while help shows (none: the display ends by itself), and
# the host's next line is EXPECTED.
host_help() {
    local file=$1 topic=$2 keys=$3 expected=$4
    shift 4
    open_pane C.UTF-8
    run_command tmux-256color env "$@" "$host" "$file"
    wait_screen 'line-mode example' 5 || { fail "$file: the host did not start"; return; }
    tm send-keys -t main "help $topic" Enter
    if [ -n "$keys" ]; then
        wait_screen 'Exit QUILLSCOPE' 5 || fail "$file $topic: no help window"
        sleep 0.3
        tm send-keys -t main $keys
    fi
    wait_screen "^$expected\$" 5 || fail "$file $topic: the host did not print '$expected'"
    [ "$(pane_flags)" = "0 1 0" ] || fail "$file $topic: the terminal was not given back: $(pane_flags)"
    tm send-keys -t main "count 2" Enter
    wait_screen '^2$' 5 || fail "$file $topic: the host did not go on"
    tm send-keys -t main "quit" Enter
    check_terminal_restored "$file $topic"
    [ "$(status_of_command)" = 0 ] || fail "$file $topic: host status $(status_of_command)"
}

host_help "$work/broken.hlp" COMMANDS "" "the help file is damaged"
host_help "$work/cut.hlp" COUNT Escape "the help file is damaged"
host_help "$work/cut.hlp" PLUMS Escape "the help file is damaged"  # lies beyond the end
host_help "$work/good.hlp" INDEX Escape "back from help"
# The decoder's prefix table (5021 codes of two bytes) cannot be had: the
# box says so, the page is empty, and the host hears of it.
host_help "$work/good.hlp" INDEX Escape "not enough memory for help" LD_PRELOAD="$shim" QS_TEST_FAIL_SIZE=10042

# qsview: a hot zone (48 bytes) cannot be had.
open_pane C.UTF-8
run_command tmux-256color env LD_PRELOAD="$shim" QS_TEST_FAIL_SIZE=48 "$prefix/bin/qsview" "$work/good.hlp"
wait_screen 'Memory Allocation Error' 5 || fail "qsview: no message box for the hot zone"
check_terminal_restored "qsview, no memory for a hot zone"
[ "$(status_of_command)" = 1 ] || fail "qsview, no memory for a hot zone: status $(status_of_command)"
plain_screen | grep -q '^Memory Allocation Error$' || fail "qsview: the message was not printed"

# qsview: the broken stream.
open_pane C.UTF-8
run_command tmux-256color "$prefix/bin/qsview" "$work/broken.hlp" COMMANDS
check_terminal_restored "qsview, broken stream"
[ "$(status_of_command)" = 1 ] || fail "qsview, broken stream: status $(status_of_command)"
plain_screen | grep -q '^Fatal error during code expansion\.$' || fail "qsview: the fatal message was not printed"
term_e2e_finish
