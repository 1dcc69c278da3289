#!/usr/bin/env bash
# qsimport on SECTIONS sections (default 20,000) under identical headings
# against the same number under different headings: the two times should
# be alike, since a name taken is numbered on in one pass, not searched for
# again from 2 each time. Also the time to compile each result.
#   bench/qsimport_bench.sh [SECTIONS] [BUILD_DIR, default build-bench]
# Recorded on the development machine (2 shared cores, default build):
#   same       20000 sections: qsimport    129 ms, qsmake --strict     92 ms
#   different  20000 sections: qsimport    314 ms, qsmake --strict    106 ms
# (before names were numbered in one pass: 27.8 s against 0.13 s)
set -euo pipefail
cd "$(dirname "$0")/.."
sections=${1:-20000}
build=${2:-build-bench}
work=$(mktemp -d /tmp/qsimport_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$build/qsimport" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target qsimport qsmake -j 2 >/dev/null
fi
awk -v n="$sections" 'BEGIN { for (i = 0; i < n; ++i) printf "## Same\n\nText %d.\n\n", i }' >"$work/same.md"
awk -v n="$sections" 'BEGIN { for (i = 0; i < n; ++i) printf "## Heading %d\n\nText %d.\n\n", i, i }' >"$work/different.md"

milliseconds() { # command...: the wall-clock milliseconds it takes
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
for kind in same different; do
    import=$(milliseconds "$build/qsimport" -o "$work/$kind.src" "$work/$kind.md")
    compile=$(milliseconds "$build/qsmake" -q --strict "$work/$kind.src" "$work/$kind.hlp")
    printf '%-10s %6d sections: qsimport %6d ms, qsmake --strict %6d ms\n' "$kind" "$sections" "$import" "$compile"
done
