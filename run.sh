#!/usr/bin/env bash
# Builds QuillScope, compiles the bundled guide with qsmake and shows it in qsview.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build/qsmake docs/quillscope.src build/quillscope.hlp
if [ -x build/qsview ]; then
  exec build/qsview build/quillscope.hlp "$@"
fi
