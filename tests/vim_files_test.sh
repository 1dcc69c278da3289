#!/usr/bin/env bash
# The Vim files for help sources, in a headless Vim (vim -u NONE -Es): they
# load without an error with :filetype on and :syntax on, the file type is
# told by content (and not given to roff pages, make files or broken links),
# the syntax groups fall where they should, and :make with the qsmake
# compiler fills the quickfix list with the buffer's file and the fault's
# line, and with a warning's file and line.
# Usage: bash vim_files_test.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
build=${1:?build directory}
src=$(cd "${2:?source directory}" && pwd)
build=$(cd "$build" && pwd)
command -v vim >/dev/null || { echo "vim_files_test: vim missing"; exit 1; }
[ -x "$build/qsmake" ] || { echo "vim_files_test: $build/qsmake not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export PATH="$build:$PATH"
failed=0

# vim_run SCRIPT: runs the Vim script in a headless Vim with only our files
# on the runtime path (and Vim's own); its output (what it writes to out.txt)
# is printed. Fails when Vim reports an error.
vim_run() {
    printf '%s\n' "$1" >probe.vim
    rm -f out.txt
    if ! vim -u NONE -i NONE -Es -N --cmd "set rtp^=$src/editors/vim" -S probe.vim </dev/null >vim.log 2>&1; then
        echo "vim_files_test: Vim reported an error:"
        cat vim.log
        failed=1
    fi
    cat out.txt 2>/dev/null
}

expect() { # expect WHAT GOT WANT
    [ "$2" = "$3" ] || { echo "vim_files_test: $1: got '$2', want '$3'"; failed=1; }
}

# ---- The guide loads, is detected, and its syntax falls in place ----
cp "$src/docs/quillscope.src" guide.src
printf '.INDEX   first topic\nWelcome.\n  ~EDITING~      changing text\n  ~FILES"Loading and saving files"~\nA line that is much too long for the help window, because it goes on.\n.NINETEEN_CHARACTERS\ntext\n' >look.src
got=$(vim_run '
filetype on
syntax on
edit guide.src
let r = [&filetype, exists("b:current_syntax") ? b:current_syntax : "none"]
edit look.src
call add(r, &filetype)
for [l, c] in [[1, 1], [1, 2], [1, 12], [3, 3], [3, 6], [4, 10], [4, 3], [5, 65], [5, 66], [6, 2]]
  call add(r, synIDattr(synID(l, c, 1), "name"))
endfor
call writefile([join(r, ",")], "out.txt")
qall!')
# The link's keyword and shown text; col 65 of the long line is still shown,
# col 66 is past the help window's width.
expect "the guide, then look.src" "$got" \
    "quillscope,quillscope,quillscope,quillscopeHeaderDot,quillscopeHeaderName,quillscopeComment,quillscopeTilde,quillscopeKeyword,quillscopeShown,quillscopeTilde,,quillscopeTooLong,quillscopeTooLongName"

# ---- Detection by content ----
mkdir detect
detect() { # detect NAME CONTENT WANT
    printf '%b' "$2" >"detect/$1"
    got=$(vim_run "
filetype on
edit detect/$1
call writefile([&filetype], 'out.txt')
qall!")
    expect "file type of $1 ($2)" "$got" "$3"
}
detect plain.src '.INDEX\nWelcome.\n' quillscope
detect noext '.KEYS a comment\nEsc ~LEAVE~ and ~MORE"more"~.\n' quillscope
detect crlf '.INDEX\r\nWelcome.\r\n' quillscope
detect manpage '.TH FOO 1\n.SH NAME\nfoo \\- does things\n' ''
detect comment.roff '.\\" a comment\n.TH FOO 1\n' nroff
detect Makefile '.PHONY: all\nall:\n\techo ~done~\n' make
detect broken.src '.INDEX\nSee ~NOWHERE for more.\n' ''
detect long.src '.NINETEEN_CHARACTERS\ntext\n' ''
detect text.src 'Welcome.\n.INDEX\n' ''
detect empty.src '' ''

# ---- :make fills the quickfix list ----
printf '.START\nThis line is fine.\nSee ~TOPIC TWO~ for more.\n.B\nA line that is much too long for the help window, because it goes on and on.\n' >faulty.src
got=$(vim_run '
filetype on
edit faulty.src
compiler qsmake
silent make
let r = []
for e in getqflist()
  if e.valid
    call add(r, bufname(e.bufnr) . ":" . e.lnum . ":" . e.type . ":" . e.text)
  endif
endfor
call writefile(r, "out.txt")
qall!')
expect "faults" "$got" "faulty.src:3:E:No Spaces Allowed In Keyword
faulty.src:5:E:Line Length Error:  76 Chars    Line #5      Topic 'B'
faulty.src:3::a link's topic name holds no blanks: to show words, write ~NAME\"the words\"~; and since a '~' always opens or closes a link, a tilde cannot stand in text
faulty.src:3::link to 'TOPIC TWO', a topic the source does not define
faulty.src:5::the viewer shows at most 65 characters of a text line (the markup of links is not counted); this one counts 76
faulty.src:0::no topic INDEX: qsview started without a topic shows \"No Help Text\""
[ -e faulty.hlp ] && { echo "vim_files_test: a help file was written from a faulty source"; failed=1; }

mkdir sub
printf '.INDEX\nWelcome.\nSee ~NOWHERE~.\n' >sub/warned.src
got=$(vim_run '
edit sub/warned.src
compiler qsmake
silent make
let r = []
for e in getqflist()
  if e.valid
    call add(r, bufname(e.bufnr) . ":" . e.lnum . ":" . e.text)
  endif
endfor
call writefile(r, "out.txt")
qall!')
expect "warning" "$got" "sub/warned.src:3:link to 'NOWHERE', a topic the source does not define"
[ -s sub/warned.hlp ] || { echo "vim_files_test: :make built no help file beside the source"; failed=1; }

exit $failed
