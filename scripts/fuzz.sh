#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/, then runs each target for a
# while on its seed corpus. New inputs go to build-fuzz/corpus/<name>/, so the
# seeds in the repository stay as they are; a crash is saved in
# build-fuzz/artifacts/<name>/ and ends the script with status 1.
#   scripts/fuzz.sh [seconds per target, default 60] [target names...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh clang
seconds=${1:-60}
shift || true
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DQS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
cmake --build "$build" --target "${targets[@]}" -j 2 >/dev/null
status=0
for name in "${targets[@]}"; do
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$work" "$artifacts"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $name: ${seconds}s"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$artifacts/" "$work" "${seeds[@]}" 2>"$build/$name.log"; then
    tail -n 40 "$build/$name.log"
    echo "$name: FAILED (inputs in $artifacts)"
    status=1
  else
    grep -E '^(#[0-9]+ *DONE|Done)' "$build/$name.log" | tail -n 1 || true
  fi
done
exit $status
