" Vim compiler file
" Compiler:    qsmake, the QuillScope help compiler
" Usage:       :compiler qsmake, then :make builds the help file beside the
"              source (FILE.src gives FILE.hlp) and the quickfix list holds
"              its faults and warnings. qsmake names no file in its fault
"              lines ("Syntax Error Line 3 ...", "... Line #6 ..."): they are
"              given the buffer that was made.

if exists("current_compiler")
  finish
endif
let current_compiler = "qsmake"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

" -q: no title box that waits for a key, no progress line.
CompilerSet makeprg=qsmake\ -q\ %:S\ %:r:S.hlp

" Faults (standard output), then warnings (standard error, FILE:LINE: form),
" then what stops a build; qsmake's other lines are dropped.
CompilerSet errorformat=
      \%ESyntax\ Error\ Line\ %l%*[\ ]%m,
      \%+ELine\ Length\ Error:%.%#Line\ #%l\ %.%#,
      \%f:%l:\ warning:\ %m,
      \%f:%l:\ note:\ %m,
      \%f:\ warning:\ %m,
      \%+GUnable\ to\ %.%#,
      \%+GError\ %.%#,
      \%+GFatal\ %.%#,
      \%-G%.%#

" Fault lines without a file belong to the buffer that was made; the length
" fault's line ends in a carriage return, which is no part of its text.
function! s:QsmakeFaultsInBuffer() abort
  if get(b:, 'current_compiler', get(g:, 'current_compiler', '')) !=# 'qsmake'
    return
  endif
  let made = bufnr('%')
  let list = getqflist()
  for entry in list
    if entry.valid && entry.bufnr == 0 && entry.lnum > 0
      let entry.bufnr = made
    endif
    let entry.text = substitute(entry.text, '\r$', '', '')
  endfor
  call setqflist(list, 'r')
endfunction

augroup qsmake_compiler
  autocmd! QuickFixCmdPost make call s:QsmakeFaultsInBuffer()
augroup END

let &cpo = s:cpo_save
unlet s:cpo_save
