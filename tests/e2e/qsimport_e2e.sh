#!/usr/bin/env bash
# qsimport on the README: the converted source compiles with qsmake --strict
# (no fault, no warning), qsview shows its INDEX with the contents list in a
# real terminal (tmux, 80 x 25), Enter on a contents link opens that topic,
# and Esc gives the terminal back as it was. Then a long table from standard
# input: the second page it runs onto begins with its header row again.
# Usage: bash qsimport_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=qsimport
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
for program in qsimport qsmake qsview; do
    [ -x "$build/$program" ] || { echo "$name: $build/$program not built"; exit 1; }
done

"$build/qsimport" -o "$work/readme.src" "$source_dir/README.md" || fail "qsimport status $?"
"$build/qsmake" -q --strict "$work/readme.src" "$work/readme.hlp" </dev/null >"$work/qsmake.out" 2>&1 ||
    { fail "qsmake --strict refused the converted README"; cat "$work/qsmake.out"; }

open_pane C.UTF-8
run_command tmux-256color "$build/qsview $work/readme.hlp"
wait_screen '│ Contents' 5 || fail "no contents list"
plain_screen | grep -q '│ QuillScope  ' || fail "no title"
plain_screen | grep -q '│   Help from Markdown ' || fail "no entry for the Markdown section"
# The first link is the title's topic; "Help from Markdown" is as many more
# down as the contents list has links before it (the README's sections vary).
before=$(awk '/^\.INDEX/ { on = 1; next } /^\./ { on = 0 } on' "$work/readme.src" | grep -o '~[A-Z_]*"' |
    grep -n '~HELP_FROM_MARKDOWN"' | cut -d: -f1)
[ -n "$before" ] || fail "no link to the Markdown section in the contents"
for _ in $(seq 2 "${before:-1}"); do
    tm send-keys -t main Down
    sleep 0.1
done
tm send-keys -t main Enter
wait_screen '│ Most projects already document themselves in Markdown' 5 || fail "Enter did not open the topic"
plain_screen | grep -q '│ ──────────────────  ' || fail "the topic's heading is not underlined"
tm send-keys -t main Escape
check_terminal_restored "after Esc"
[ "$(status_of_command)" = 0 ] || fail "qsview status $(status_of_command)"

{
    printf '# Keys\n\n| Key | What it does |\n|-----|--------------|\n'
    for i in $(seq 1 40); do printf '| key%02d | action number %d |\n' "$i" "$i"; done
} | "$build/qsimport" -o "$work/table.src" - || fail "qsimport - status $?"
"$build/qsmake" -q --strict "$work/table.src" "$work/table.hlp" </dev/null >"$work/qsmake.out" 2>&1 ||
    { fail "qsmake --strict refused the converted table"; cat "$work/qsmake.out"; }
run_command tmux-256color "$build/qsview $work/table.hlp KEYS"
wait_screen '│   key01  action number 1' 5 || fail "no table rows"
tm send-keys -t main PgDn
wait_screen 'Page 2 of' 5 || fail "PgDn did not turn the page"
# The page's first two text lines stand under the line of the page number.
first_lines=$(plain_screen | grep -A2 'Page 2 of' | tail -n 2)
echo "$first_lines" | head -n 1 | grep -q '│   Key    What it does' || fail "page 2 does not begin with the header row"
echo "$first_lines" | tail -n 1 | grep -q '│   ─────  ─' || fail "page 2 does not rule off the header row"
tm send-keys -t main Escape
check_terminal_restored "after the table"
term_e2e_finish
