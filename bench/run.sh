#!/usr/bin/env bash
# Runs every benchmark: qsmake against compress -b12, search in the help
# display on a large help file, qsimport on identical and on different
# headings, then the viewer in tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/qsmake_bench.sh "$@"
bash bench/search_bench.sh
bash bench/qsimport_bench.sh 20000 build-bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
bash bench/viewer_bench.sh build-bench
