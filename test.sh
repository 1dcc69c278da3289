#!/usr/bin/env bash
# Builds QuillScope twice (normal, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
status=0
for variant in build build-asan; do
  flags=()
  [ "$variant" = build-asan ] && flags=(-DQS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  echo "== $variant"
  cmake -S . -B "$variant" "${flags[@]}" >/dev/null
  cmake --build "$variant" -j "$jobs" 2>&1 | grep -v -E '^\[ *[0-9]+%\]|^Consolidate|^Scanning' || true
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "build failed: $variant"; exit 1; }
  (cd "$variant" && ctest --output-on-failure -j "$jobs") || status=1
done
exit $status
