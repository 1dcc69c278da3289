#!/usr/bin/env bash
# qsview without its screen. Through a pipe or into a file it writes the
# topic as qsdump print does (--all: every topic under its name); a damaged
# topic, a missing one and a file it cannot open are said on standard error
# with status 1. --plain reads line by line through a pipe: a scripted
# session follows a link by its number, turns a page, goes back, searches and
# goes to the next match, goes to a topic by name and leaves, with not one
# escape or bell byte in what it printed. In tmux: TERM=dumb (or no TERM)
# gives the line-by-line reader; standard input from /dev/null still gives
# the full screen (keys from /dev/tty); without a controlling terminal there
# are no keys (a message, status 1); the reader ends as SIGHUP does when its
# terminal hangs up.
# Usage: bash qsview_plain_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=qsview_plain
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsview=$build/qsview
qsdump=$build/qsdump
qsmake=$build/qsmake
guide=$build/quillscope.hlp
for f in "$qsview" "$qsdump" "$qsmake" "$guide"; do
    [ -e "$f" ] || { echo "$name: $f not built"; exit 1; }
done

# Two pages of INDEX with links on both, a match in two other topics, and
# a topic whose text holds a bell and an escape byte.
{
    printf '.INDEX\nThe index of the test help.\nRead ~ALPHA"the alpha topic"~ or ~BETA~ first.\n'
    for i in $(seq 3 17); do printf 'Index line %d\n' "$i"; done
    printf 'Index line 18, on page two: ~GAMMA~\n'
    printf '.ALPHA\nAlpha holds a needle here.\n'
    printf '.BETA\nBeta text.\nBeta holds a needle too.\n'
    printf '.GAMMA\nGamma rings\007 and escapes\033[31m red, caf\202.\n'
    printf '._DEFAULT\nNo such topic.\n'
} >"$work/s.src"
# No _DEFAULT; the first ONE is hidden by the second.
printf '.ONE\nthe first one\n.TWO\nsecond ~ONE"back to one"~\n.ONE\nthe one found\n' >"$work/t.src"
for f in s t; do
    "$qsmake" -q "$work/$f.src" "$work/$f.hlp" </dev/null >/dev/null 2>&1 || { echo "$name: qsmake $f.src failed"; exit 1; }
done
# A Unicode help file: its text needs a buffer larger than a code page 437 one.
"$qsmake" -q --unicode "$source_dir/examples/unicode.src" "$work/u.hlp" </dev/null >/dev/null 2>&1 ||
    { echo "$name: qsmake --unicode failed"; exit 1; }

# --- Through a pipe, or into a file: what qsdump print writes. ---
for lang in C.UTF-8 C; do
    for case in "$guide INDEX" "$guide KEYS" "$work/s.hlp GAMMA" "$work/s.hlp INDEX" "$work/u.hlp INDEX"; do
        set -- $case
        LANG=$lang "$qsdump" print "$1" "$2" >"$work/want" 2>/dev/null
        LANG=$lang "$qsview" "$1" "$2" </dev/null 2>"$work/err" | cat >"$work/got"
        status=${PIPESTATUS[0]}
        cmp -s "$work/want" "$work/got" || fail "$lang: qsview $case | cat differs from qsdump print"
        [ "$status" = 0 ] && [ ! -s "$work/err" ] || fail "$lang: qsview $case | cat: status $status, err '$(cat "$work/err")'"
        LANG=$lang "$qsview" "$1" "$2" >"$work/got" </dev/null 2>/dev/null
        cmp -s "$work/want" "$work/got" || fail "$lang: qsview $case >file differs from qsdump print"
    done
done
# The line reader on a Unicode file, in a locale without UTF-8: a "?" for
# each column of a character beyond ASCII, links listed in the same way.
printf '6\nq\n' | LANG=C LC_ALL=C "$qsview" --plain "$work/u.hlp" >"$work/got" 2>&1 ||
    fail "--plain on a Unicode file: status $?"
grep -q '^6\. ???????$' "$work/got" || fail "--plain on a Unicode file: the link list: $(cat "$work/got")"
grep -q 'at most 18 bytes of UTF-8: ??????? is one' "$work/got" || fail "--plain on a Unicode file: the text"
# No topic: INDEX.
"$qsview" "$guide" </dev/null | cmp -s - <("$qsdump" print "$guide" INDEX) || fail "qsview FILE | cat is not INDEX"

# out_case ARGUMENTS STATUS WANT-STDOUT WANT-STDERR: qsview's output into a
# pipe, exactly ("-" for a stream that does not matter).
out_case() {
    # shellcheck disable=SC2086
    "$qsview" $1 </dev/null 2>"$work/err" | cat >"$work/out"
    local status=${PIPESTATUS[0]}
    [ "$status" = "$2" ] || fail "qsview $1: status $status, want $2"
    [ "$3" = - ] || [ "$(cat "$work/out")" = "$3" ] || fail "qsview $1: out '$(cat "$work/out")', want '$3'"
    [ "$4" = - ] || [ "$(cat "$work/err")" = "$4" ] || fail "qsview $1: err '$(cat "$work/err")', want '$4'"
}
out_case "$work/s.hlp NOSUCH" 0 "No such topic." ""
out_case "$work/t.hlp NOSUCH" 1 "" "No Help Text"
out_case "$work/missing.hlp" 1 "" "Unable to Open File: $work/missing.hlp"
head -c 30 "$work/s.hlp" >"$work/cut.hlp"
out_case "$work/cut.hlp" 1 "" "Error Reading Header
Unable to Open File: $work/cut.hlp"
# Every topic the viewer reaches, in file order, under its name.
out_case "--all $work/t.hlp" 0 "==> TWO <==
second back to one

==> ONE <==
the one found" ""
out_case "--all --plain $work/t.hlp" 2 "" -
out_case "--all $work/t.hlp TWO" 2 "" -

# A broken code stream in BETA (a code above the next free code): a topic
# alone gives the message and status 1; --all writes the topics before it
# and stops there.
cp "$work/s.hlp" "$work/broken.hlp"
beta=$("$qsdump" list "$work/s.hlp" | awk '$1 == "BETA" {print $2}')
printf '\x06\x10\x62\x12\xcf\xff\x00\x00' | dd of="$work/broken.hlp" bs=1 seek="$beta" conv=notrunc status=none
out_case "$work/broken.hlp BETA" 1 "" "Fatal error during code expansion."
out_case "--all $work/broken.hlp" 1 - "Fatal error during code expansion."
[ "$(grep -c '^==>' "$work/out")" = 3 ] && grep -q '^==> BETA <==$' "$work/out" && ! grep -q '^==> GAMMA' "$work/out" ||
    fail "--all over a broken topic: '$(cat "$work/out")'"

# --- --plain through a pipe. ---
session() { printf '1\nb\n\n/needle\nn\ng gamma\nb\n?\nx\n7\np\nq\n' | LANG=$1 "$qsview" --plain "$work/s.hlp" 2>&1; }
index_page1='Page 1 of 2
The index of the test help.
Read the alpha topic or BETA first.
Index line 3
Index line 4
Index line 5
Index line 6
Index line 7
Index line 8
Index line 9
Index line 10
Index line 11
Index line 12
Index line 13
Index line 14
Index line 15
Index line 16
Links:
1. the alpha topic
2. BETA'
want="$index_page1
> Page 1 of 1
Alpha holds a needle here.
> $index_page1
> Page 2 of 2
Index line 17
Index line 18, on page two: GAMMA
Links:
1. GAMMA
> Page 1 of 1
Alpha holds a needle here.
Found in line 1: Alpha holds a needle here.
> Page 1 of 1
Beta text.
Beta holds a needle too.
Found in line 2: Beta holds a needle too.
> Page 1 of 1
Gamma rings• and escapes←[31m red, café.
> Page 1 of 1
Beta text.
Beta holds a needle too.
> Commands (each followed by Enter):
  NUMBER   follow the link of that number
  Enter    next page (a line of blanks too)
  p        previous page
  b        back to the topic you came from
  /WORD    search for WORD
  n, N     next, previous match
  g NAME   go to the topic NAME (g alone lists the topics)
  ?        this list
  q        leave (so does the end of input)
> Unknown command: x (? lists the commands)
> There is no link 7 on this page.
> This is the first page.
> "
# The prompt after q stays without a line feed (on a terminal the typed line
# ends it).
got=$(session C.UTF-8; echo "status=$?")
[ "$got" = "${want}status=0" ] || { fail "the --plain session differs"; diff <(echo "${want}status=0") <(echo "$got"); }
for lang in C.UTF-8 C; do
    session $lang >"$work/session"
    if LC_ALL=C grep -q $'[\x1b\x07]' "$work/session"; then fail "$lang: the --plain session wrote an escape or a bell"; fi
    grep -q "Gamma rings" "$work/session" || fail "$lang: the --plain session did not reach GAMMA"
done
# What is typed in UTF-8 is searched for as code page 437; an escape typed
# (an arrow key on a dumb terminal) is not written back.
printf '/caf\303\251\nzz\033[A\n\007\nq\n' | LANG=C.UTF-8 "$qsview" --plain "$work/s.hlp" >"$work/typed" 2>&1
grep -q '^Found in line 1: Gamma rings' "$work/typed" || fail "--plain: /café did not find GAMMA"
grep -q '^> Unknown command: zz?\[A ' "$work/typed" || fail "--plain: the typed escape: $(grep Unknown "$work/typed")"
if LC_ALL=C grep -q $'[\x1b\x07]' "$work/typed"; then fail "--plain wrote back a typed escape or bell"; fi
# The end of input leaves with status 0; a topic that cannot be had, status 1.
printf '' | "$qsview" --plain "$work/s.hlp" >/dev/null 2>&1 || fail "--plain: the end of input is not status 0"
printf 'q\n' | "$qsview" --plain "$work/t.hlp" NOSUCH >"$work/out" 2>"$work/err"
[ $? = 1 ] && [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = "No Help Text" ] || fail "--plain without the topic or _DEFAULT"
printf 'q\n' | "$qsview" --plain "$work/broken.hlp" BETA >/dev/null 2>"$work/err"
[ $? = 1 ] && [ "$(cat "$work/err")" = "Fatal error during code expansion." ] || fail "--plain on a broken topic"

# --- In a terminal. ---
open_pane C.UTF-8
# TERM=dumb, and no TERM at all, give the reader by itself.
for term in dumb ""; do
    tm send-keys -t main "clear" Enter
    run_command "$term" "$qsview" "$work/s.hlp"
    wait_screen '^>' 5 || fail "TERM='$term': no prompt"
    plain_screen | grep -q '^Page 1 of 2$' || fail "TERM='$term': no page label"
    tm send-keys -t main "2" Enter
    wait_screen '^Beta holds a needle too\.$' 5 || fail "TERM='$term': link 2 not followed"
    tm send-keys -t main "q" Enter
    check_terminal_restored "TERM='$term'"
    [ "$(status_of_command)" = 0 ] || fail "TERM='$term': status $(status_of_command)"
done

# Standard input from /dev/null: the full screen, its keys from /dev/tty.
tm send-keys -t main "clear" Enter
run_command tmux-256color "$qsview" "$work/s.hlp" "</dev/null"
wait_screen 'Page 1 of 2' 5 || fail "stdin /dev/null: no help window"
plain_screen | grep -q 'Alt/F1' || fail "stdin /dev/null: no key bar"
tm send-keys -t main Escape
check_terminal_restored "stdin /dev/null"
[ "$(status_of_command)" = 0 ] || fail "stdin /dev/null: status $(status_of_command)"

# No controlling terminal (setsid) and standard input from /dev/null: no keys.
tm send-keys -t main "clear" Enter
run_command tmux-256color setsid -w "$qsview" "$work/s.hlp" "</dev/null" "2>$work/err"
wait_done 10 || fail "setsid: qsview did not end"
[ "$(status_of_command)" = 1 ] || fail "setsid: status $(status_of_command), want 1"
grep -q '^qsview: no keys to read' "$work/err" || fail "setsid: message '$(cat "$work/err")'"

# The reader on a terminal that hangs up, SIGHUP ignored: it ends as SIGHUP
# does (status 129), without spinning.
# (A sanitizer's leak check at exit could wait for a SIGCONT that never
# comes once the shell is gone; it is left out, as in hang_up_e2e.)
cat >"$work/hang_up.sh" <<EOF
trap '' HUP
export ASAN_OPTIONS=detect_leaks=0
TERM=dumb sh -c 'echo \$\$ >$work/pid; exec "\$@"' sh "$qsview" --plain "$work/s.hlp"
echo \$? >$work/hang_status
EOF
rm -f "$work/pid" "$work/hang_status"
tm send-keys -t main "bash $work/hang_up.sh" Enter
wait_screen '^>' 5 || fail "hang-up: no prompt"
wait_file_line "$work/pid" '^[0-9]+$' 5 || fail "hang-up: no pid"
tm kill-server
wait_file_line "$work/hang_status" '^[0-9]+$' 10 || {
    fail "hang-up: the reader did not end"
    kill -9 "$(cat "$work/pid")" 2>/dev/null
}
[ "$(cat "$work/hang_status" 2>/dev/null)" = 129 ] || fail "hang-up: status $(cat "$work/hang_status" 2>/dev/null), want 129"
term_e2e_finish
