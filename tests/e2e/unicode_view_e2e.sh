#!/usr/bin/env bash
# A Unicode help file in the real qsview and in the curses example host, in a
# real terminal (tmux, 80 x 25, 132 x 43, 80 x 24): Russian, Greek, Polish
# and Japanese text and decomposed accents with every line's right frame
# edge in the same terminal column; a link of 30 columns of Cyrillic drawn
# whole and followed by a click on its last cell; a search typed in capitals
# that finds the word in small letters, and one that must not match inside
# a character and its marks; going to a topic by name; a locale without
# UTF-8 shows '?' for each column; guest mode over a curses host.
# Usage: bash unicode_view_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=unicode_view
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsview=$build/qsview
qsmake=$build/qsmake
host=$build/examples/curses_items
for f in "$qsview" "$qsmake" "$host"; do
    [ -x "$f" ] || { echo "$name: $f not built"; exit 1; }
done

link_text="Справка по столице России и др" # 30 columns
acute=$(printf '\xcc\x81')
decomposed="cafe$acute re${acute}sume$acute na$(printf '\xcc\x83')o"
cat >"$work/uni.src" <<EOF2
.INDEX
Русский: Съешь же ещё этих мягких французских булок.
Ελληνικά: Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.
Polski: Zażółć gęślą jaźń.
日本語: いろはにほへと ちりぬるを わかよたれそ
Decomposed: $decomposed
See ~MOSCOW"$link_text"~ here.
Also ~ATHENS"Αθήνα"~ and ~TOKYO"東京"~.
.MOSCOW
Москва — столица России.
.ATHENS
Αθήνα είναι η πρωτεύουσα της Ελλάδας.
.TOKYO
東京は日本の首都です。全角の文字は二列を占める。
EOF2
"$qsmake" --unicode -q "$work/uni.src" "$work/uni.hlp" >/dev/null || { echo "$name: qsmake failed"; exit 1; }

# The terminal column (1-based) of the last frame side on each row of the
# screen that holds a left one, counted as a terminal counts: two for East
# Asian wide characters, none for combining marks. One line per row.
cat >"$work/edges.py" <<'EOF2'
import sys, unicodedata
def width(ch):
    if unicodedata.combining(ch):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in "WF" else 1
for line in sys.stdin.read().split("\n"):
    if "│" not in line:
        continue
    x, last = 0, 0
    for ch in line:
        x += width(ch)
        if ch == "│":
            last = x
    print(last)
EOF2
right_edges() { plain_screen | python3 "$work/edges.py" | sort -u | tr '\n' ' '; }

# A row's text as a terminal shows it, starting at a column.
text_at() { # COLUMN ROW
    plain_screen | sed -n "$2p" | python3 -c "
import sys, unicodedata
line, column = sys.stdin.read().rstrip('\n'), $1
x, out = 0, ''
for ch in line:
    w = 0 if unicodedata.combining(ch) else 2 if unicodedata.east_asian_width(ch) in 'WF' else 1
    if x + 1 >= column or (w == 0 and out):
        out += ch
    x += w
print(out)"
}

check_view() { # WIDTH HEIGHT
    local what="$1 x $2"
    sized_open "$1" "$2"
    run_command tmux-256color "$qsview $work/uni.hlp"
    wait_screen 'Zażółć gęślą jaźń' 10 || { fail "$what: qsview did not show INDEX"; return; }
    sleep 0.3
    local edges
    edges=$(right_edges)
    [ "$(echo $edges | wc -w)" = 1 ] || fail "$what: the right frame edges stand in columns '$edges'"
    plain_screen | grep -q "$link_text here" || fail "$what: the 30-column link is not drawn whole"
    plain_screen | grep -q 'いろはにほへと ちりぬるを' || fail "$what: the Japanese text"
    plain_screen | grep -q "$decomposed" || fail "$what: the decomposed accents"
}

sized_open() { # WIDTH HEIGHT
    if tm has-session >/dev/null 2>&1; then
        tm kill-server >/dev/null 2>&1
        sleep 0.3
    fi
    tm new-session -d -x "$1" -y "$2" -s main \
        "env -i HOME=$work HISTFILE= PATH=$PATH LANG=${3:-C.UTF-8} TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i"
    wait_screen '^\$' 5 || { fail "the shell did not start"; term_e2e_finish; }
}

# Where a text begins on the plain screen: "COLUMN ROW", 1-based, in
# terminal columns.
find_text() {
    plain_screen | python3 -c "
import sys, unicodedata
want = sys.argv[1]
for row, line in enumerate(sys.stdin.read().split('\n'), 1):
    at = line.find(want)
    if at >= 0:
        x = sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in line[:at])
        print(x + 1, row)
        break" "$1"
}

check_view 80 25
# The link's last cell: a click there follows it (SGR reports, 1-based).
read -r lc lr <<<"$(find_text "$link_text")"
last=$((lc + 29))
tm send-keys -t main -l $'\e[<0;'"$last;$lr"'M'$'\e[<0;'"$last;$lr"'m'
wait_screen 'Москва — столица России' 5 || fail "a click on the link's last cell did not follow it"
tm send-keys -t main BSpace
wait_screen 'Zażółć' 5 || fail "Backspace did not come back"
# One cell past the link's end is no link.
tm send-keys -t main -l $'\e[<0;'"$((last + 1));$lr"'M'$'\e[<0;'"$((last + 1));$lr"'m'
sleep 0.5
plain_screen | grep -q 'Zażółć' || fail "a click past the link's end followed it"

# Search typed in capitals finds the word in small letters, marked where it stands.
tm send-keys -t main /
wait_screen 'Search for:' 5 || fail "no search box"
tm send-keys -t main -l 'МЯГКИХ'
wait_screen 'Search for: МЯГКИХ' 5 || fail "the search box does not show what was typed"
tm send-keys -t main Enter
sleep 0.5
read -r mc mr <<<"$(find_text мягких)"
for ((i = 0; i < 6; i++)); do
    got=$(cell $((mc + i)) "$mr" | cut -d' ' -f2-)
    [ "$got" = "30 46 -" ] || fail "the match's cell $((mc + i)),$mr is '$got', want the search match's colours"
done
expect_cell $((mc + 6)) "$mr" "  34 47 -" "the cell after the match"
# Precomposed É typed finds the decomposed one; "cafe" does not find "café".
tm send-keys -t main /
wait_screen 'Search for:' 5
tm send-keys -t main -l 'CAFÉ'
tm send-keys -t main Enter
sleep 0.5
read -r mc mr <<<"$(find_text "cafe$acute")"
[ "$(cell "$mc" "$mr" | cut -d' ' -f2-)" = "30 46 -" ] || fail "CAFÉ did not find the decomposed café"
tm send-keys -t main /
wait_screen 'Search for:' 5
tm send-keys -t main -l 'cafe'
tm send-keys -t main Enter
wait_screen 'Not Found' 5 || fail "cafe found café"
sleep 1.5
# Go to a topic by name.
tm send-keys -t main g
wait_screen 'Go to topic:' 5 || fail "no go-to box"
tm send-keys -t main -l 'tokyo'
tm send-keys -t main Enter
wait_screen '東京は日本の首都です' 5 || fail "going to TOKYO"
edges=$(right_edges)
[ "$(echo $edges | wc -w)" = 1 ] || fail "TOKYO: the right frame edges stand in columns '$edges'"
tm send-keys -t main Escape
check_terminal_restored "80 x 25"

check_view 132 43
tm send-keys -t main Escape
check_terminal_restored "132 x 43"
check_view 80 24
tm send-keys -t main Escape
check_terminal_restored "80 x 24"

# Without UTF-8 each column of a character beyond ASCII is a '?'.
sized_open 80 25 C
run_command tmux-256color "$qsview $work/uni.hlp"
wait_screen 'Polski: Za' 10 || fail "C locale: qsview did not show INDEX"
plain_screen | grep -qF 'Polski: Za???? g??l? ja??.' || fail "C locale: Polish is not shown as '?'"
plain_screen | grep -qF '??????: ?????????????? ?????????? ????????????' ||
    fail "C locale: Japanese is not two '?' a character"
plain_screen | grep -qF 'Decomposed: caf? r?sum? n?o' || fail "C locale: a letter with its mark is not one '?'"
tm send-keys -t main Escape
check_terminal_restored "C locale"

# Guest mode: help from the Unicode file over a curses host.
cat >"$work/guest.src" <<'EOF2'
.APPLES
Яблоки растут на деревьях. りんごは木に実る。
.PEARS
Груши созревают осенью. 梨は秋に熟す。
.PLUMS
Сливы — косточковые.
EOF2
"$qsmake" --unicode -q "$work/guest.src" "$work/guest.hlp" >/dev/null 2>&1 || fail "qsmake guest.src failed"
sized_open 80 25
run_command tmux-256color "$host $work/guest.hlp"
wait_screen 'Fruit stand' 5 || fail "the host did not start"
tm send-keys -t main Down
wait_screen 'Choose an item' 5
sleep 0.3
screen >"$work/before"
tm send-keys -t main F1
wait_screen 'Груши созревают осенью. 梨は秋に熟す。' 5 || fail "guest: no Unicode help over the host"
sleep 0.3
expect_cell 70 1 "€ - - -" "guest: the host's euro sign beside the window"
expect_cell 73 1 "漢 - - -" "guest: the host's wide character beside the window"
tm send-keys -t main Escape
sleep 0.5
screen >"$work/after"
cmp -s "$work/before" "$work/after" || fail "guest: the host's screen did not come back identical"
tm send-keys -t main q
check_terminal_restored "guest"

term_e2e_finish
