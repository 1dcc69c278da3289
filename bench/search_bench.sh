#!/usr/bin/env bash
# Search in the help display on a large help file: the first search that
# finds nothing (the whole file read and every topic expanded), and the same
# search repeated (targets: under 300 ms and under 50 ms).
#   bench/search_bench.sh [TOPICS, default 6561]
# Builds the library and qsmake in Release mode in build-bench/, generates a
# source of TOPICS topics of 120 to 144 lines of made-up words (with links)
# and an INDEX, compiles it (about 25 MB of help file for the default) and
# runs bench/search_bench.cpp on it.
set -euo pipefail
cd "$(dirname "$0")/.."
topics=${1:-6561}
build="build-bench"
work=$(mktemp -d /tmp/search_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qsmake quillscope_static -j 2 >/dev/null
${CXX:-c++} -std=c++20 -O2 -I. -Iinclude bench/search_bench.cpp "$build/engine/libquillscope.a" -o "$work/search_bench"

bash bench/search_source.sh "$topics" 1 > "$work/large.src"
"$build/qsmake" -q "$work/large.src" "$work/large.hlp" >/dev/null
printf 'help file: %.1f MB\n' "$(awk -v s="$(stat -c %s "$work/large.hlp")" 'BEGIN { print s / 1048576 }')"
"$work/search_bench" "$work/large.hlp"
