#!/usr/bin/env bash
# A terminal that goes away while help shows (the tmux server killed): a
# line-mode host that ignores SIGHUP, one that catches it with its own
# handler and one that leaves it to its default action, a curses host the
# same three ways, and qsview started under `trap '' HUP`. Within two
# seconds none of them may use the CPU: a host whose SIGHUP is ignored or
# caught gets QS_NO_TERMINAL back from the show call and ends; one with the
# default action does too or is killed by SIGHUP, whichever comes first;
# qsview ends killed by SIGHUP.
# Usage: bash hang_up_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=hang_up
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
host=$build/tests/hang_up_host
curses_host=$build/tests/hang_up_curses_host
viewer=$build/qsview
help_file=$build/examples/example.hlp
[ -x "$host" ] && [ -x "$viewer" ] && [ -f "$help_file" ] || { echo "$name: $host, $viewer or $help_file not built"; exit 1; }

# A process that lives on (not gone, not a zombie).
alive() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
}
# User and system time the process has used, in clock ticks.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $12 + $13}'; }

# Runs COMMAND in a fresh pane through a script that ignores SIGHUP, so that
# it outlives the terminal and records COMMAND's exit status; COMMAND starts
# with SIGHUP ignored (a host sets its own action) and writes its pid to
# $work/pid.
start_in_pane() {
    rm -f "$work/pid" "$work/out" "$work/status"
    open_pane C.UTF-8
    # A sanitizer's leak check stops the program with SIGSTOP as it exits;
    # the SIGCONT that the system sends to a process group the dying shell
    # leaves orphaned can cancel that stop, and the check then waits for it
    # for ever, spinning. The hosts end just then, so it is left out.
    cat >"$work/hang_up.sh" <<EOF
trap '' HUP
export ASAN_OPTIONS=detect_leaks=0
sh -c 'echo \$\$ >$work/pid; exec "\$@"' sh $*
echo \$? >$work/status
EOF
    tm send-keys -t main "bash $work/hang_up.sh" Enter
}

# Kills the terminal while help shows, then checks that the program stops
# using the CPU within two seconds: gone by then, or, if it is still there,
# using next to none over the next second (a loaded machine may be slow to
# end it; a spinning one uses a whole core).
hang_up_and_check() {
    local what=$1 pid
    wait_file_line "$work/pid" '^[0-9]+$' 5 || { fail "$what: no pid"; return 1; }
    pid=$(cat "$work/pid")
    tm kill-server
    local i
    for ((i = 0; i < 40; i++)); do
        alive "$pid" || break
        sleep 0.05
    done
    if alive "$pid"; then
        local before after
        before=$(cpu_ticks "$pid")
        sleep 1
        after=$(cpu_ticks "$pid")
        if [ -n "$before" ] && [ -n "$after" ] && [ $((after - before)) -gt 20 ]; then
            fail "$what: still running two seconds after the hang-up, using $((after - before)) ticks a second"
            kill -9 "$pid" 2>/dev/null
            return 1
        fi
    fi
    # Not spinning: it ends (and the script records its status) soon.
    wait_file_line "$work/status" '^[0-9]+$' 10 || {
        fail "$what: did not end after the hang-up"
        kill -9 "$pid" 2>/dev/null
        return 1
    }
}

expect_end() {
    local what=$1 status=$2 result=$3
    [ "$(cat "$work/status")" = "$status" ] || fail "$what: exit status $(cat "$work/status"), want $status"
    if [ "$result" = any ]; then
        :
    elif [ -n "$result" ]; then
        grep -qx "result $result" "$work/out" || fail "$what: the show call gave '$(grep result "$work/out")', want $result"
    else
        grep -q result "$work/out" 2>/dev/null && fail "$what: the show call came back: $(grep result "$work/out")"
    fi
}

hosts="line-mode"
[ -x "$curses_host" ] && hosts="$hosts curses"
for kind in $hosts; do
    program=$host
    [ "$kind" = curses ] && program=$curses_host
    for action in ignore catch default; do
        what="$kind host, SIGHUP $action"
        start_in_pane "$program $action $help_file COMMANDS $work/out"
        wait_screen 'The commands of the line-mode example' 5 || fail "$what: no help window"
        hang_up_and_check "$what" || continue
        # QS_NO_TERMINAL is -5; SIGHUP's default action ends with status 129.
        # Only the shell in the pane gets SIGHUP from the system; it sends
        # its own to the host, which may have seen the terminal gone first
        # (and may even be on its way out when the signal comes).
        if [ "$action" = default ] && [ "$(cat "$work/status")" = 129 ]; then
            expect_end "$what" 129 any
        else
            expect_end "$what" 0 -5
        fi
    done
done

start_in_pane "$viewer $help_file COMMANDS"
wait_screen 'The commands of the line-mode example' 5 || fail "qsview: no help window"
hang_up_and_check "qsview, SIGHUP ignored" && expect_end "qsview, SIGHUP ignored" 129 ""
term_e2e_finish
