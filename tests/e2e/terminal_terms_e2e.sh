#!/usr/bin/env bash
# The same screen (console_demo glyphs: a frame, all 256 characters, the 16
# foregrounds and 8 backgrounds) under the terminals people use and in UTF-8
# and non-UTF-8 locales: code page 437 glyphs in UTF-8 (control bytes and Esc
# included, shown, never sent), line-drawing frames and ASCII look-alikes
# otherwise; bright colours as 90-97 with 256 colours, through bold with 8,
# video attributes without colours; and the terminal given back each time.
# Usage: bash terminal_terms_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_terms
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"

# Cell positions in the demo: character c at column 3 + 2 (c % 32), row
# 3 + c / 32; foreground c at column 3 + 3c of row 12.
glyph_column() { echo $((3 + 2 * ($1 % 32))); }
glyph_row() { echo $((3 + $1 / 32)); }
expect_glyph() { expect_cell "$(glyph_column "$1")" "$(glyph_row "$1")" "$2" "$3: character $1"; }
expect_foreground() { expect_cell $((3 + 3 * $1)) 12 "$2" "$3: foreground $1"; }

show_glyphs() {
    local term=$1 lang=$2
    open_pane "$lang"
    run_command "$term" "$demo glyphs"
    wait_screen "Press any key" 5 || fail "$term $lang: the demo did not start"
    sleep 0.2
}

end_glyphs() {
    tm send-keys -t main x
    check_terminal_restored "$1"
    [ "$(status_of_command)" = 0 ] || fail "$1: status $(status_of_command)"
}

# 256 colours, UTF-8: every glyph as itself, bright as 90-97.
show_glyphs xterm-256color C.UTF-8
what="xterm-256color UTF-8"
expect_cell 1 1 "╔ 37 44 -" "$what: frame"
expect_cell 80 25 "╝ 37 44 -" "$what: frame corner"
expect_glyph 0 "  97 44 -" "$what"
expect_glyph 1 "☺ 97 44 -" "$what"
expect_glyph 7 "• 97 44 -" "$what"
expect_glyph 10 "◙ 97 44 -" "$what"
expect_glyph 13 "♪ 97 44 -" "$what"
expect_glyph 27 "← 97 44 -" "$what"
expect_glyph 65 "A 97 44 -" "$what"
expect_glyph 127 "⌂ 97 44 -" "$what"
expect_glyph 130 "é 97 44 -" "$what"
expect_glyph 155 "¢ 97 44 -" "$what"
expect_glyph 176 "░ 97 44 -" "$what"
expect_glyph 219 "█ 97 44 -" "$what"
expect_glyph 227 "π 97 44 -" "$what"
expect_glyph 254 "■ 97 44 -" "$what"
expect_foreground 1 "B 34 40 -" "$what"
expect_foreground 4 "E 31 40 -" "$what"
expect_foreground 6 "G 33 40 -" "$what"
expect_foreground 8 "I 90 40 -" "$what"
expect_foreground 14 "O 93 40 -" "$what"
expect_foreground 15 "P 97 40 -" "$what"
expect_cell 6 13 "b 97 44 -" "$what: background 1"
expect_cell 15 13 "e 97 41 -" "$what: background 4"
# Nothing the characters held reached the terminal as a control: the rows
# stay whole and the title is where it was drawn.
plain_screen | sed -n 1p | grep -q '^╔═ glyphs ═*╗$' || fail "$what: top row damaged"
[ "$(plain_screen | wc -l)" -le 25 ] || fail "$what: the screen scrolled"
end_glyphs "$what"

# 8 colours: bright foregrounds through bold.
for term in xterm screen; do
    show_glyphs $term C.UTF-8
    expect_glyph 65 "A 37 44 b" "$term"
    expect_foreground 7 "H 37 40 -" "$term"
    expect_foreground 8 "I 30 40 b" "$term"
    expect_foreground 15 "P 37 40 b" "$term"
    expect_cell 1 1 "╔ 37 44 -" "$term: frame"
    end_glyphs "$term"
done

# The Linux console: 8 colours, no alternate screen, so the screen is
# cleared on the way out instead.
show_glyphs linux C.UTF-8
expect_foreground 15 "P 37 40 b" "linux"
[ "$(tm display -p -t main '#{alternate_on}')" = 0 ] || fail "linux: the alternate screen was used"
tm send-keys -t main x
wait_done 10
plain_screen | grep -q 'glyphs' && fail "linux: the demo's screen was left behind"
[ "$(tm display -p -t main '#{cursor_flag} #{mouse_any_flag}')" = "1 0" ] || fail "linux: cursor or mouse left wrong"
cmp -s "$work/stty_before" "$work/stty_after" || fail "linux: stty settings changed"

# No colours (vt100): monochrome attributes.
show_glyphs vt100 C.UTF-8
expect_cell 1 1 "╔ - - -" "vt100: frame"
expect_glyph 65 "A - - b" "vt100"
expect_foreground 1 "B - - u" "vt100"
expect_foreground 7 "H - - -" "vt100"
expect_cell 6 13 "b - - b" "vt100: background 1"
tm send-keys -t main x
wait_done 10
[ "$(tm display -p -t main '#{cursor_flag} #{mouse_any_flag}')" = "1 0" ] || fail "vt100: cursor or mouse left wrong"
cmp -s "$work/stty_before" "$work/stty_after" || fail "vt100: stty settings changed"

# Not UTF-8: frames from the line-drawing set, ASCII look-alikes for the rest.
show_glyphs xterm-256color C
what="xterm-256color C"
expect_cell 1 1 "┌ 37 44 -" "$what: frame"
expect_cell 2 1 "─ 37 44 -" "$what: frame"
expect_cell 80 25 "┘ 37 44 -" "$what: frame corner"
expect_glyph 27 "< 97 44 -" "$what"
expect_glyph 130 "e 97 44 -" "$what"
expect_glyph 179 "│ 97 44 -" "$what"
expect_glyph 201 "┌ 97 44 -" "$what"
expect_glyph 177 "▒ 97 44 -" "$what"
expect_glyph 219 "# 97 44 -" "$what"
expect_glyph 65 "A 97 44 -" "$what"
screen | LC_ALL=C grep -q $'[\x80-\xff]' && fail "$what: bytes above 127 on the screen"
end_glyphs "$what"
term_e2e_finish
