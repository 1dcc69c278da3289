#!/usr/bin/env bash
# The search benchmark's source compiled both ways (code page 437 and
# --unicode: it is ASCII, so the text is the same) and a Cyrillic twin of it
# (every lower-case letter a Cyrillic one, so every line keeps its columns),
# each timed by bench/unicode_bench.cpp: opening, a page turn and a first
# search that finds nothing, median of 10 runs (target: the Unicode file at
# most 1.5 times the code page 437 one).
#   bench/unicode_bench.sh [TOPICS, default 6561]
# Figures on a shared 2-core machine, 6561 topics, median of 10 runs (ms):
#   code page 437     26.7 MB  open 0.277  page turn 0.159  search  270.2
#   Unicode (ASCII)   26.7 MB  open 0.266  page turn 0.186  search  277.6
#   Unicode Cyrillic  30.6 MB  open 0.215  page turn 0.210  search 1076.5
set -euo pipefail
cd "$(dirname "$0")/.."
topics=${1:-6561}
build="build-bench"
work=$(mktemp -d /tmp/unicode_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qsmake quillscope_static -j 2 >/dev/null
${CXX:-c++} -std=c++20 -O2 -I. -Iinclude bench/unicode_bench.cpp "$build/engine/libquillscope.a" -o "$work/unicode_bench"

bash bench/search_source.sh "$topics" 1 >"$work/ascii.src"
# Topic names and links keep their upper-case letters and digits.
sed 'y/abcdefghijklmnopqrstuvwxyz/абцдефгхийклмнопярстувшхыз/' "$work/ascii.src" >"$work/cyrillic.src"
"$build/qsmake" -q "$work/ascii.src" "$work/cp437.hlp" >/dev/null
"$build/qsmake" --unicode -q "$work/ascii.src" "$work/unicode.hlp" >/dev/null
"$build/qsmake" --unicode -q "$work/cyrillic.src" "$work/cyrillic.hlp" >/dev/null
for f in cp437 unicode cyrillic; do
    printf '%s: %.1f MB\n' "$f.hlp" "$(awk -v s="$(stat -c %s "$work/$f.hlp")" 'BEGIN { print s / 1048576 }')"
    "$work/unicode_bench" "$work/$f.hlp" 10
done
