" QuillScope help sources, told by their content: the name .src is used by
" other formats too, and lines that begin with a full stop are also roff's.
" A file is a help source when its first line is a topic header (a full
" stop and a name of 1 to 18 characters, perhaps a comment after white
" space) and the links of its text lines parse (every tilde opens or closes
" a link). Only files no other rule gave a type are looked at.

function! QuillScopeIsSource() abort
  let first = getline(1)
  " A byte-order mark is not part of the line as Vim reads it.
  if first !~# '^\.\S\{1,18}\%(\s.*\)\=$'
    return 0
  endif
  " roff's own openers: a comment, a title, a document date.
  if first =~# '^\.\%(\\"\|TH\|Dd\|Dt\|de\|so\)\%(\s\|$\)'
    return 0
  endif
  for line in getline(2, 1000)
    if line[0] ==# '.' || stridx(line, '~') < 0
      continue
    endif
    let rest = substitute(line, '\~[^~"]*"[^"]*"[^~]*\~', '', 'g')
    let rest = substitute(rest, '\~[^~"]*\~', '', 'g')
    if stridx(rest, '~') >= 0
      return 0
    endif
  endfor
  return 1
endfunction

autocmd BufNewFile,BufRead * if !did_filetype() && QuillScopeIsSource() | setfiletype quillscope | endif
