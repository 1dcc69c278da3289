#!/usr/bin/env bash
# qsdump on real help files: `source` then qsmake gives the same file again
# for the guide, the compiler's fixtures and the source fuzz seeds; `list`
# and `print` on a small file; `source` refusing a byte a source cannot
# carry; `check` on a table of damaged files with the fault lines expected;
# the usage statuses. No terminal is needed.
# Usage: bash qsdump_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
build=${1:?build directory}
src=${2:?source directory}
qsdump=$build/qsdump
qsmake=$build/qsmake
for f in "$qsdump" "$qsmake" "$build/quillscope.hlp"; do
    [ -e "$f" ] || { echo "qsdump_e2e: $f not built"; exit 1; }
done
command -v python3 >/dev/null || { echo "qsdump_e2e: python3 missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 passed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
compile() { rm -f "$2"; "$qsmake" "$1" "$2" </dev/null >/dev/null 2>&1 && [ -f "$2" ]; }

# ---- source, then qsmake: the same bytes ----
round_trip() { # help file; the source written byte for byte, then in UTF-8
    local name=$(basename "$1") form
    for form in "" --utf8; do
        if ! "$qsdump" source $form "$1" >"$work/back.src" 2>"$work/err"; then
            fail "source $form $name: $(cat "$work/err")"; continue
        fi
        compile "$work/back.src" "$work/back.hlp" || { fail "source $form $name does not compile"; continue; }
        cmp -s "$1" "$work/back.hlp" && pass || fail "source $form $name: qsmake builds another file"
    done
}
round_trip "$build/quillscope.hlp"
"$qsdump" check "$build/quillscope.hlp" >"$work/out" && pass || fail "check of the guide: $(cat "$work/out")"
for source in "$src"/tests/fixtures/compiler/*.src "$src"/fuzz/corpus/source_fuzz/*; do
    compile "$source" "$work/fixture.hlp" || continue # a faulty source builds nothing
    round_trip "$work/fixture.hlp"
done

# ---- list and print on a small file ----
compile "$src/tests/fixtures/compiler/markup_example.src" "$work/small.hlp" || fail "markup example does not compile"
"$qsdump" list "$work/small.hlp" >"$work/out"
cat >"$work/want" <<'LIST'
TOPIC                  OFFSET   STORED     TEXT  LINES PAGES
INDEX                     144      228      188      6     1
EDITING                   372      129       96      2     1
FILES                     501       61       41      1     1
KEYS                      562       79       63      2     1
_DEFAULT                  641       57       38      1     1
LIST
cmp -s "$work/out" "$work/want" && pass || fail "list: $(diff "$work/want" "$work/out")"
LC_ALL=C "$qsdump" print "$work/small.hlp" index editing >"$work/out"
cat >"$work/want" <<'PRINT'
==> INDEX <==
Welcome to the help for the editor.

Choose a topic with the arrow keys and press Enter:
  EDITING      changing text
  Loading and saving files
  All keys at a glance

==> EDITING <==
Type to insert text. Del removes the character under the cursor.
See also the key list.
PRINT
cmp -s "$work/out" "$work/want" && pass || fail "print: $(diff "$work/want" "$work/out")"
"$qsdump" print --raw "$work/small.hlp" FILES >"$work/out"
printf 'F2 saves the file, F3 loads another one.\n' | cmp -s - "$work/out" && pass || fail "print --raw"
# Code page 437 glyphs: UTF-8 where the locale is UTF-8, the bytes otherwise.
printf '.G\n\x10 \xc4\xc4\n' >"$work/glyph.src"
compile "$work/glyph.src" "$work/glyph.hlp"
LC_ALL=C.UTF-8 "$qsdump" print "$work/glyph.hlp" G >"$work/out"
printf '\xe2\x96\xba \xe2\x94\x80\xe2\x94\x80\n' | cmp -s - "$work/out" && pass || fail "print in UTF-8"
LC_ALL=C "$qsdump" print "$work/glyph.hlp" G | cmp -s - <(printf '\x10 \xc4\xc4\n') && pass || fail "print as bytes"
"$qsdump" print "$work/small.hlp" NOWHERE >/dev/null 2>&1; [ $? = 1 ] && pass || fail "print of a missing topic"

# ---- damaged and hand-made files ----
# make FILE [name offset]... -- streams: a record per name/offset pair ("+" for
# the offset right after the header and the streams before), the terminator,
# then the streams given on standard input as lines "TEXT" (literal codes,
# which is what qsmake writes for a text without a repeated pair of bytes)
# or "hex:BYTES".
cat >"$work/make.py" <<'PY'
import sys, struct
path, args = sys.argv[1], sys.argv[2:]
streams = []
for line in sys.stdin.read().split('\n')[:-1]:
    if line.startswith('hex:'):
        streams.append(bytes.fromhex(line[4:])); continue
    text = line.encode('latin-1').decode('unicode_escape').encode('latin-1')
    bits, out = 0, bytearray()
    codes = list(text) + [4095, 0]
    acc = 0; n = 0
    for c in codes:
        acc = (acc << 12) | c; n += 12
        while n >= 8:
            out.append((acc >> (n - 8)) & 0xFF); n -= 8
    streams.append(bytes(out))
pairs = list(zip(args[0::2], args[1::2]))
header = (len(pairs) + 1) * 24
offsets, at = [], header
for s in streams:
    offsets.append(at); at += len(s)
data = bytearray()
for i, (name, off) in enumerate(pairs):
    off = offsets[i] if off == '+' else int(off)
    data += name.encode('latin-1').ljust(20, b'\0') + struct.pack('<I', off)
data += bytes(24)
open(path, 'wb').write(bytes(data) + b''.join(streams))
PY
make() { python3 "$work/make.py" "$@"; }
# check_case NAME EXPECTED_STATUS EXPECTED_LINES (the file is $work/NAME.hlp)
check_case() {
    "$qsdump" check "$work/$1.hlp" >"$work/out" 2>&1
    local status=$?
    if [ "$status" = "$2" ] && printf '%s' "$3" | cmp -s - "$work/out"; then pass; else
        fail "check $1: status $status, got:"; cat "$work/out"; fi
}
printf 'a\\nb\\n\n' | make "$work/sound.hlp" A +
check_case sound 0 ""
printf 'a\\n\n' | make "$work/outside.hlp" A 5000
check_case outside 1 "A: offset 5000 is outside the file (54 bytes)
"
head -c 30 "$work/sound.hlp" >"$work/cut.hlp"
check_case cut 1 "header: no terminator record before the end of the file
A: offset 48 is outside the file (30 bytes)
"
: >"$work/empty.hlp"
check_case empty 1 "header: no terminator record before the end of the file
"
# Codes 97, then 300 while the next free code is 256.
printf 'hex:06112cfff000\n' | make "$work/broken.hlp" A +
check_case broken 1 "A: broken code stream
"
# A stream without its end: the file ends first.
printf 'hex:0610\n' | make "$work/short.hlp" A +
check_case short 1 "A: code stream cut short by the end of the file
"
printf 'a\\n\nb\\n\n' | make "$work/names.hlp" Lower + LOWER +
check_case names 1 "Lower: lower-case letters in the name: no lookup finds it
"
printf '.A\none\n.A\ntwo\n' >"$work/twice.src"; compile "$work/twice.src" "$work/twice.hlp"
check_case twice 1 "A: hidden by record 2 of the same name
"
python3 -c "print('.LONG'); [print('line', i) for i in range(145)]" >"$work/lines.src"
compile "$work/lines.src" "$work/lines.hlp"
check_case lines 1 "LONG: 145 lines: the viewer refuses more than 144
"
python3 -c "
print('.BIG')
print('~KEYWORDKEYWORDKEYWO~' + 'x' * 62)
for i in range(139): print('~KEYWORD~' + 'x' * 62 + '%03d' % i)" >"$work/big.src"
compile "$work/big.src" "$work/big.hlp" || fail "big source does not compile"
check_case big 1 "BIG: text of 10509 bytes: the viewer shows only the first 9999
BIG: 1 line(s) over 78 bytes, the first line 1: the viewer cuts them
"
round_trip "$work/big.hlp"
"$qsdump" print --raw "$work/big.hlp" BIG | cmp -s - <(tail -n +2 "$work/big.src") && pass || fail "print --raw of a long topic"

# ---- source: what a byte-for-byte source cannot carry ----
printf 'a\\rb\\n\n' | make "$work/cr.hlp" CR +
"$qsdump" source "$work/cr.hlp" >/dev/null 2>"$work/err"
[ $? = 1 ] && grep -q "^qsdump: CR: byte 0x0D at 1 cannot be written" "$work/err" && pass || fail "source with CR: $(cat "$work/err")"
printf 'a\\x1ab\\n\n' | make "$work/ctrlz.hlp" Z +
"$qsdump" source "$work/ctrlz.hlp" >/dev/null 2>"$work/err"
[ $? = 1 ] && grep -q "byte 0x1A" "$work/err" && pass || fail "source with Ctrl-Z"
# Code page 437 bytes that read as UTF-8 come back in UTF-8; a UTF-8 source's
# accented letters and arrow as their glyphs.
printf '.INDEX\nCaf\303\251 \342\206\220\n' >"$work/cp437.src"
rm -f "$work/cp437.hlp"; "$qsmake" -q --cp437 "$work/cp437.src" "$work/cp437.hlp" >/dev/null 2>&1 || fail "--cp437"
round_trip "$work/cp437.hlp"
"$qsdump" source "$work/cp437.hlp" | grep -q "^Caf├⌐ ΓåÉ$" && pass || fail "cp437 bytes that read as UTF-8"
compile "$work/cp437.src" "$work/utf8.hlp" || fail "a UTF-8 source"
"$qsdump" source --utf8 "$work/utf8.hlp" | grep -q "^Café ←$" && pass || fail "a UTF-8 source back"
"$qsdump" print --raw "$work/utf8.hlp" INDEX | od -An -tx1 | tr -d ' \n' | grep -q "^43616682201b0a$" && pass ||
    fail "a UTF-8 source stored in code page 437"
# A hand-made file qsmake writes too is taken back whole.
round_trip "$work/sound.hlp"

# ---- usage ----
"$qsdump" >/dev/null 2>&1; [ $? = 2 ] && pass || fail "no arguments"
"$qsdump" frob x >/dev/null 2>&1; [ $? = 2 ] && pass || fail "unknown command"
"$qsdump" list >/dev/null 2>&1; [ $? = 2 ] && pass || fail "list without a file"
"$qsdump" print "$work/small.hlp" >/dev/null 2>&1; [ $? = 2 ] && pass || fail "print without a topic"
"$qsdump" html "$work/small.hlp" >/dev/null 2>&1; [ $? = 2 ] && pass || fail "html without a directory"
"$qsdump" html "$work/small.hlp" "$work/site" x >/dev/null 2>&1; [ $? = 2 ] && pass || fail "html with one more argument"
"$qsdump" html --style "$work/small.hlp" "$work/site" >/dev/null 2>&1; [ $? = 2 ] && pass || fail "--style without a style"
"$qsdump" html --style fancy "$work/small.hlp" "$work/site" >/dev/null 2>&1; [ $? = 2 ] && pass || fail "an unknown style"
[ ! -e "$work/site" ] && pass || fail "html wrote a site after a usage error"
# The readable look by default, the viewer's with --style terminal; the
# site is named after the file when it has no INDEX.
"$qsdump" html "$work/small.hlp" "$work/site" && grep -q '<header>' "$work/site/index.html" &&
    ! grep -q 'class="window"' "$work/site/index.html" && pass || fail "html in the readable look"
"$qsdump" html --style readable "$work/small.hlp" "$work/site" && grep -q '<header>' "$work/site/index.html" && pass ||
    fail "--style readable"
"$qsdump" html --style terminal "$work/small.hlp" "$work/site" && grep -q 'class="window"' "$work/site/index.html" &&
    pass || fail "--style terminal"
"$qsdump" --help | grep -q "^Usage: qsdump list FILE" && pass || fail "--help"
"$qsdump" --version | grep -Eq "^qsdump [0-9]+\.[0-9]+\.[0-9]+$" && pass || fail "--version"
"$qsdump" list "$work/none.hlp" >/dev/null 2>&1; [ $? = 1 ] && pass || fail "a missing file"

echo "qsdump_e2e: $passed passed, $failures failed"
[ "$failures" = 0 ]
