" Vim syntax file
" Language:    QuillScope help source (compiled by qsmake)
" Headers with their names and comments, links with their keywords and
" shown texts, and the text of a line without links past its 65th character
" (the widest line the help window shows).

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

" A topic header: a full stop, the name, and after white space a comment.
syn match   quillscopeHeader        "^\..*$" contains=quillscopeHeaderDot
syn match   quillscopeHeaderDot     "^\." contained nextgroup=quillscopeHeaderName,quillscopeTooLongName
syn match   quillscopeHeaderName    "\S\{1,18}\%(\S\)\@!" contained nextgroup=quillscopeComment
syn match   quillscopeTooLongName   "\S\{19,}" contained nextgroup=quillscopeComment
syn match   quillscopeComment       "\s.*$" contained

" Links: ~KEY~ and ~KEY"shown text"~. A tilde that closes nothing is a fault.
syn match   quillscopeUnclosed      "\~[^~]*$"
syn match   quillscopeLink          /\~[^~"]*\~/ contains=quillscopeTilde,quillscopeKeyword
syn match   quillscopeShownLink     /\~[^~"]*"[^"]*"[^~]*\~/ contains=quillscopeTilde,quillscopeKeyword,quillscopeShown
syn match   quillscopeTilde         "\~" contained
syn match   quillscopeKeyword       /\%(\~\)\@<=[^~" \t]\+/ contained
syn match   quillscopeShown         /"[^"]*"/ contained

" Text past the 65th character of a line that holds no link.
syn match   quillscopeTooLong       "^\%(\.\|.*\~\)\@!.\{65}\zs.\+$"

hi def link quillscopeHeaderDot     Statement
hi def link quillscopeHeaderName    Title
hi def link quillscopeTooLongName   Error
hi def link quillscopeComment       Comment
hi def link quillscopeTilde         Delimiter
hi def link quillscopeKeyword       Identifier
hi def link quillscopeShown         String
hi def link quillscopeUnclosed      Error
hi def link quillscopeTooLong       Error

let b:current_syntax = "quillscope"

let &cpo = s:cpo_save
unlet s:cpo_save
