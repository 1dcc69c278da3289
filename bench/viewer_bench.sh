#!/usr/bin/env bash
# The viewer on a terminal: idle CPU, bytes written for the first screen, a
# page flip and a link move, and key-to-screen latency (bench/viewer_bench.py).
# Usage: bench/viewer_bench.sh [BUILD_DIR]   (default: build; builds qsview and
# the guide there when they are missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
if [ ! -x "$build/qsview" ] || [ ! -f "$build/quillscope.hlp" ]; then
    cmake -S "$here/.." -B "$build" >/dev/null
    cmake --build "$build" --target qsview guide -j2 >/dev/null
fi
python3 "$here/viewer_bench.py" "$build/qsview" "$build/quillscope.hlp" "${IDLE_SECONDS:-10}"
