#!/usr/bin/env bash
# Builds QuillScope twice (normal, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh chromium
jobs=$(nproc 2>/dev/null || echo 2)
status=0
for variant in build build-asan; do
  # Warnings fail the development builds (a user's build only shows them).
  flags=(-DQS_WERROR=ON)
  [ "$variant" = build-asan ] && flags+=(-DQS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  echo "== $variant"
  mkdir -p "$variant"
  if ! { cmake -S . -B "$variant" "${flags[@]}" && cmake --build "$variant" -j "$jobs"; } >"$variant/build.log" 2>&1; then
    cat "$variant/build.log"
    echo "build failed: $variant"
    exit 1
  fi
  (cd "$variant" && ctest --output-on-failure -j "$jobs") || status=1
done
exit $status
