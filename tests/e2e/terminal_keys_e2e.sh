#!/usr/bin/env bash
# Keys through the terminal backend in tmux, read with con_read_key, with the
# polling of con_key_waiting and with the sleep of con_wait_input (which must
# wake for the end of a lone Esc's wait by itself): cursor keys in both forms, paging, Home and
# End, Backspace as DEL, Enter, Esc alone (told apart from a sequence), Alt-F1
# as tmux sends it and in every other form terminals send, Ctrl-S that must
# not freeze the output. Each key must come out as its PC code.
# Usage: bash terminal_keys_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_keys
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"

log=$work/keys.log

# press "codes wanted" key...: sends the keys and waits for the codes.
press() {
    local want=$1
    shift
    local before
    before=$(wc -l <"$log" 2>/dev/null || echo 0)
    tm send-keys -t main "$@"
    local count
    count=$(echo "$want" | wc -w)
    local i
    for ((i = 0; i < 60; i++)); do
        [ "$(($(wc -l <"$log") - before))" -ge "$count" ] && break
        sleep 0.05
    done
    local got
    got=$(tail -n +$((before + 1)) "$log" | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] || fail "$mode: keys '$*' gave '$got', want '$want'"
}

for mode in keys poll wait; do
    open_pane C.UTF-8
    rm -f "$log"
    run_command xterm-256color "$demo $mode $log"
    wait_screen " keys" 5 || fail "$mode: the demo did not start"
    press "0 72" Up
    press "0 80" Down
    press "0 75" Left
    press "0 77" Right
    press "0 73" PPage
    press "0 81" NPage
    press "0 71" Home
    press "0 79" End
    press "8" BSpace
    press "13" Enter
    press "0 59" F1
    press "0 104" M-F1
    # Alt-F1 as other terminals send it, byte for byte.
    press "0 104" -H 1b 5b 31 3b 33 50        # xterm: ESC [1;3P
    press "0 104" -H 1b 4f 33 50              # ESC O 3 P
    press "0 104" -H 1b 5b 31 31 3b 33 7e     # ESC [11;3~
    press "0 104" -H 1b 1b 4f 50              # Alt sends Esc: ESC ESC O P
    press "0 104" -H 1b 1b 5b 31 31 7e        # ESC ESC [11~
    press "0 104" -H 1b 1b 5b 5b 41           # Linux console: ESC ESC [[A
    press "0 72" -H 1b 4f 41                  # application cursor keys: ESC O A
    press "8" -H 08                           # Backspace as BS
    # Esc alone is the Esc key, and a key after it stays a key of its own.
    press "27" Escape
    sleep 0.3
    press "120" x
    # Ctrl-S is a key and the output goes on.
    press "19" C-s
    press "97" a
    wait_screen "^  97" 3 || fail "$mode: the screen froze after Ctrl-S"
    press "113" q
    check_terminal_restored "$mode"
    [ "$(status_of_command)" = 0 ] || fail "$mode: status $(status_of_command)"
done
term_e2e_finish
