#!/usr/bin/env bash
# Builds QuillScope, compiles the bundled guide with qsmake and shows it in qsview.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -x build/qsview ]; then
  echo "Building QuillScope in build/ (the first build takes a few minutes)..."
else
  echo "Bringing the build in build/ up to date..."
fi
cmake -S . -B build >/dev/null
if ! cmake --build build -j "$jobs" >build/run-build.log 2>&1; then
  cat build/run-build.log
  echo "The build failed; its log is in build/run-build.log."
  exit 1
fi
echo "Compiling the guide with qsmake (press any key at its title box)..."
build/qsmake docs/quillscope.src build/quillscope.hlp
exec build/qsview build/quillscope.hlp "$@"
