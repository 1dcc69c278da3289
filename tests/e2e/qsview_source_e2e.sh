#!/usr/bin/env bash
# qsview on a help source, in a real terminal (tmux, 80 x 25): a clean source
# is shown; a faulty one lists qsmake's fault lines, draws nothing, writes
# nothing and ends with status 1; an empty file and a damaged help file read
# as they always did. Then --watch: the source edited in place and replaced
# by rename shows its new text on the same page within a second; a faulty
# edit shows its fault in a message box over the last good text, until the
# next save; a first version with faults is listed and the next save waited
# for; a help file rebuilt by qsmake is followed too.
# Usage: bash qsview_source_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
build=${1:?build directory}
qsview=$build/qsview
qsmake=$build/qsmake
for f in "$qsview" "$qsmake"; do
    [ -x "$f" ] || { echo "qsview_source_e2e: $f not built"; exit 1; }
done
command -v tmux >/dev/null || { echo "qsview_source_e2e: tmux missing"; exit 1; }

work=$(mktemp -d)
sock=qs-qsview-source-e2e-$$
tm() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
    rm -rf "$work"
}
trap cleanup EXIT
cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g default-terminal tmux-256color
set -g escape-time 0
set -g history-limit 0
EOF

failed=0
fail() {
    echo "qsview_source_e2e: $1"
    tm capture-pane -p
    failed=1
}

# row_is ROW TEXT [SECONDS]: screen row ROW, blanks at its end dropped, reads
# TEXT within SECONDS (5 unless given).
row_is() {
    local row=$1 text=$2 limit=${3:-5} got
    local deadline=$(($(date +%s%N) + limit * 1000000000))
    while :; do
        got=$(tm capture-pane -p | sed -n "${row}p" | sed 's/ *$//')
        [ "$got" = "$text" ] && return 0
        [ "$(date +%s%N)" -ge "$deadline" ] && break
        sleep 0.05
    done
    fail "row $row: got '$got', want '$text' (within ${limit}s)"
    return 1
}
# screen_has TEXT [SECONDS]: TEXT stands somewhere on the screen within SECONDS.
screen_has() {
    local text=$1 limit=${2:-5}
    local deadline=$(($(date +%s%N) + limit * 1000000000))
    while :; do
        tm capture-pane -p | grep -qF -- "$text" && return 0
        [ "$(date +%s%N)" -ge "$deadline" ] && break
        sleep 0.05
    done
    fail "no '$text' on the screen (within ${limit}s)"
    return 1
}
# A line of the help window's page: screen row 4 + LINE, from column 5.
page_line() { printf '    │ %-66s │' "$1"; }

run() {
    tm send-keys -l "clear; $1"
    tm send-keys Enter
}

tm new-session -d -x 80 -y 25 "env -i PATH=/usr/bin:/bin TERM=tmux-256color LANG=C.utf8 LC_ALL=C.utf8 bash --norc --noprofile" ||
    { echo "qsview_source_e2e: tmux did not start"; exit 1; }
ln -s "$qsview" "$work/qsview"
mkdir "$work/src"
tm send-keys -l "PS1='$ '; cd '$work/src'"
tm send-keys Enter

# ---- qsview SOURCE ----
cat >"$work/src/clean.src" <<'EOF'
.INDEX
Welcome to the source.
~USING~
.USING
Move among links with the arrow keys.
EOF
run "../qsview clean.src; echo status=\$?"
row_is 5 "$(page_line 'Welcome to the source.')"
tm send-keys Enter
row_is 5 "$(page_line 'Move among links with the arrow keys.')"
tm send-keys Escape
row_is 1 "status=0"

cat >"$work/src/faulty.src" <<'EOF'
.START
This line is fine.
See ~TOPIC TWO~ for more.
See ~SECOND"the second topic~ now.
.AVERYLONGTOPICNAME19
A line that is much too long for the help window, because it goes on and on.
.SECOND
Back to ~START~.
EOF
before=$(ls -a "$work/src")
run "../qsview faulty.src 2>/dev/null; echo status=\$?"
row_is 1 "Syntax Error Line 3     No Spaces Allowed In Keyword"
row_is 4 "Line Length Error:  76 Chars    Line #6      Topic 'START'"
row_is 5 "status=1"
# Exactly qsmake's fault lines, and nothing written beside the source.
"$qsmake" -q "$work/src/faulty.src" "$work/faulty.hlp" </dev/null | grep -E '^(Syntax|Line Length)' >"$work/qsmake.txt"
(cd "$work/src" && ../qsview faulty.src </dev/null >"$work/qsview.txt" 2>"$work/qsview.err")
[ $? = 1 ] || fail "a faulty source: status not 1"
cmp -s "$work/qsmake.txt" "$work/qsview.txt" || fail "the faults differ from qsmake's: $(cat "$work/qsview.txt")"
# Its notes and warnings go to standard error, as qsmake's do.
grep -q '^faulty.src:3: note: ' "$work/qsview.err" || fail "a faulty source: no note on standard error: $(cat "$work/qsview.err")"
[ "$(ls -a "$work/src")" = "$before" ] || fail "files were written beside the source: $(ls -a "$work/src")"
[ -e "$work/faulty.hlp" ] && fail "qsmake wrote a help file from a faulty source"

# Warnings go to standard error; the help is shown all the same.
printf '.INDEX\nSee ~NOWHERE~.\n' >"$work/src/warned.src"
run "../qsview warned.src 2>../warned.err; echo status=\$?"
row_is 5 "$(page_line 'See NOWHERE.')"
tm send-keys Escape
row_is 1 "status=0"
grep -q '^warned.src:2: warning: link to' "$work/warned.err" || fail "no warning on standard error: $(cat "$work/warned.err")"

# An empty file and a damaged help file, as always.
: >"$work/src/empty"
run "../qsview empty; echo status=\$?"
row_is 1 "Unable to Open File: empty"
row_is 2 "status=1"
printf 'short' >"$work/src/bad.hlp"
run "../qsview bad.hlp; echo status=\$?"
# The box stands for a second: caught by quick looks.
seen=0
for _ in $(seq 150); do
    tm capture-pane -p | grep -q '│ Error Reading Header │' && { seen=1; break; }
    sleep 0.02
done
[ $seen = 1 ] || fail "no box 'Error Reading Header'"
row_is 1 "Unable to Open File: bad.hlp"
row_is 2 "status=1"

# ---- qsview --watch SOURCE ----
# INDEX has two pages; page 2 begins with "Line 17".
write_source() { # write_source FILE WORD: line 17 reads "Line 17 WORD"
    {
        printf '.INDEX\n'
        for i in $(seq 1 20); do
            if [ "$i" = 17 ]; then printf 'Line 17 %s\n' "$2"; else printf 'Line %d\n' "$i"; fi
        done
    } >"$1"
}
write_source "$work/src/watched.src" first
run "../qsview --watch watched.src; echo status=\$?"
row_is 4 "    │                                                        Page 1 of 2 │"
tm send-keys NPage
row_is 5 "$(page_line 'Line 17 first')"

# Edited in place (the file keeps its inode: closed after writing).
write_source "$work/src/watched.src" "in place"
row_is 5 "$(page_line 'Line 17 in place')" 1
row_is 4 "    │                                                        Page 2 of 2 │"

# Replaced by rename, as editors that write a new file do.
write_source "$work/src/.watched.src.new" renamed
mv "$work/src/.watched.src.new" "$work/src/watched.src"
row_is 5 "$(page_line 'Line 17 renamed')" 1

# Another file of that directory is no save.
echo other >"$work/src/other.txt"
sleep 0.3
row_is 5 "$(page_line 'Line 17 renamed')"

# A faulty edit: the fault and its line in a box; the last good text stays.
write_source "$work/src/watched.src" "~broken"
row_is 11 "    │        │ Syntax Error Line 18    No Ending '~' In Keyword │        │" 1
row_is 5 "$(page_line 'Line 17 renamed')"
# Keys other than Esc leave the box where it is.
tm send-keys PPage
sleep 0.3
row_is 11 "    │        │ Syntax Error Line 18    No Ending '~' In Keyword │        │"
# The next good save takes it away.
write_source "$work/src/watched.src" fixed
row_is 5 "$(page_line 'Line 17 fixed')" 1
row_is 11 "$(page_line '')"

# The topic shown goes away, and there is no _DEFAULT: after "No Help Text" a
# box waits for the next save, which brings it back on the same page.
write_source "$work/src/watched.src" gone
sed -i 's/^\.INDEX/.ELSEWHERE/' "$work/src/watched.src"
screen_has "│ Waiting for the next save of watched.src │" 4
write_source "$work/src/watched.src" back
row_is 5 "$(page_line 'Line 17 back')" 2
tm send-keys Escape
row_is 1 "status=0"

# Through a symbolic link, the file it names is followed.
mkdir "$work/real"
write_source "$work/real/linked.src" linked
ln -s ../real/linked.src "$work/src/link.src"
run "../qsview --watch link.src; echo status=\$?"
row_is 4 "    │                                                        Page 1 of 2 │"
tm send-keys NPage
row_is 5 "$(page_line 'Line 17 linked')"
write_source "$work/real/.linked.new" "linked again"
mv "$work/real/.linked.new" "$work/real/linked.src"
row_is 5 "$(page_line 'Line 17 linked again')" 1
tm send-keys Escape
row_is 1 "status=0"

# A help file is followed too: qsmake rebuilds it (by rename); a damaged
# write keeps the last good help with "Error Reading Header" in the box.
write_source "$work/src/hsrc.src" built
"$qsmake" -q "$work/src/hsrc.src" "$work/src/watched.hlp" </dev/null >/dev/null 2>&1
run "../qsview --watch watched.hlp; echo status=\$?"
row_is 4 "    │                                                        Page 1 of 2 │"
tm send-keys NPage
row_is 5 "$(page_line 'Line 17 built')"
write_source "$work/src/hsrc.src" rebuilt
"$qsmake" -q "$work/src/hsrc.src" "$work/src/watched.hlp" </dev/null >/dev/null 2>&1
row_is 5 "$(page_line 'Line 17 rebuilt')" 1
printf 'short' >"$work/src/watched.hlp"
screen_has "│ Error Reading Header │" 2
row_is 5 "$(page_line 'Line 17 rebuilt')"
"$qsmake" -q "$work/src/hsrc.src" "$work/src/watched.hlp" </dev/null >/dev/null 2>&1
row_is 11 "$(page_line '')" 2
tm send-keys Escape
row_is 1 "status=0"

# A first version with faults: listed, then the next save is waited for.
write_source "$work/src/watched.src" "~broken"
run "../qsview --watch watched.src; echo status=\$?"
row_is 1 "Syntax Error Line 18    No Ending '~' In Keyword"
row_is 5 "qsview: waiting for watched.src to be saved again (Ctrl-C leaves)"
write_source "$work/src/watched.src" "good at last"
row_is 4 "    │                                                        Page 1 of 2 │" 1
tm send-keys NPage
row_is 5 "$(page_line 'Line 17 good at last')"
tm send-keys q
# The listing stays above, on the shell's own screen.
row_is 6 "status=0"

[ "$(ls -a "$work/src" | grep -c qsmake)" = 0 ] || fail "temporary files left: $(ls -a "$work/src")"
exit $failed
