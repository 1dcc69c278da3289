#!/usr/bin/env bash
# qsmake against compress -b12 (the classic 12-bit LZW compressor, Debian
# package ncompress) on the same sources, side by side in one run.
#   bench/qsmake_bench.sh [megabytes of generated source, default 60]
# Environment: BENCH_RUNS (runs of each program, default 5; the best counts),
# BENCH_REAL_MB (cap on the real source, default 25).
#
# Builds qsmake and bench/qsmake_threads.cpp (the same build with a chosen
# number of compile threads) in Release mode in build-bench/, then times, on
# each source, interleaved so that other load on the machine hits all alike:
#   compress -b12 -c
#   qsmake_threads 1   the compile pass on one thread
#   qsmake -q          the default threads (one a core, at most 4)
# Two sources:
#   generated  prose of a Zipf vocabulary with links (generate below)
#   real       the system's own texts, present offline: every
#              /usr/share/common-licenses/* file, then every
#              /usr/share/doc/*/copyright file, in name order, cut to the
#              first BENCH_REAL_MB megabytes; each file starts a topic, a
#              topic ends after 140 lines, lines are wrapped at spaces to at
#              most 64 characters, bytes outside printable ASCII become '?',
#              '~' becomes '-', and a line that would start with '.' gets a
#              leading space (see realistic below).
# For each program it prints the best wall time, the best user and system CPU
# times (summed over threads), MB/s on the wall time, and compress's wall and
# user time over the program's (above 1: faster than compress). qsmake_threads 0 must write the very file qsmake does; the
# script checks that. Last, qsmake's peak memory on a 1 MB and on the large
# generated source.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh ncompress
megabytes=${1:-60}
runs=${BENCH_RUNS:-5}
real_mb=${BENCH_REAL_MB:-25}
build="build-bench"
work=$(mktemp -d /tmp/qsmake_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qsmake -j 2 >/dev/null
qsmake=$build/qsmake
threads=$build/qsmake_threads
${CXX:-c++} -std=c++20 -O2 -I. -Iinclude bench/qsmake_threads.cpp \
  "$build/compiler/libqs_compiler.a" "$build/engine/libquillscope.a" -pthread -static-libstdc++ -static-libgcc -o "$threads"

# Prose of a 4000-word vocabulary with English-like (Zipf) word frequencies,
# in topics of 10 to 140 lines with plain links, shown-text links, empty
# lines and header comments; every line passes the checker (at most 65
# characters shown, at most 78 written).
generate() {
  awk -v bytes="$1" -v seed="$2" '
  function word() { return vocabulary[rank[int(rand() * 65536)]] }
  function name(n) { return toupper(substr(vocabulary[1 + n % 700 + 30], 1, 10)) "_" n }
  BEGIN {
    srand(seed)
    nsyllables = split("ba be bi bo ca ce co da de di do fa fe fi ga ge go ha he hi " \
      "ho ka ke ki la le li lo ma me mi mo na ne ni no pa pe pi po ra re ri ro sa se " \
      "si so ta te ti to va ve vi wa we ya st tr pl ng er in on an en", syllable, " ")
    ncommon = split("the of and to a in is it you that for on with as are this be at " \
      "or by from can an not when which press key file window help line topic text " \
      "page link screen select enter shows each first next back menu", common, " ")
    words = 4000
    for (r = 1; r <= words; r++) {
      if (r <= ncommon) { vocabulary[r] = common[r]; continue }
      k = 1 + int(rand() * 3); w = ""
      for (j = 0; j < k; j++) w = w syllable[1 + int(rand() * nsyllables)]
      vocabulary[r] = w
    }
    total = 0; for (r = 1; r <= words; r++) total += 1 / r
    r = 1; sum = 1
    for (i = 0; i < 65536; i++) {
      while (sum / total < (i + 0.5) / 65536 && r < words) { r++; sum += 1 / r }
      rank[i] = r
    }
    written = 0; topic = 0
    while (written < bytes) {
      header = "." name(topic)
      if (topic % 5 == 0) header = header "   " word() " " word()
      print header; written += length(header) + 1
      lines = 10 + int(rand() * 131)
      for (l = 0; l < lines; l++) {
        kind = rand(); line = ""; shown = 0
        if (kind < 0.06) { print ""; written++; continue }
        target = name(int(rand() * (topic + 40)))
        if (kind < 0.16) {
          line = "See ~" target "~ for"; shown = 8
        } else if (kind < 0.26) {
          text = word() " " word() " " word()
          if (length(text) > 30) text = substr(text, 1, 30)
          line = "  ~" target "\"" text "\"~"; shown = 2 + length(text)
        }
        limit = 35 + int(rand() * 30); sentence = (line == "")
        while (1) {
          w = word()
          if (sentence) { w = toupper(substr(w, 1, 1)) substr(w, 2); sentence = 0 }
          if (rand() < 0.12) { w = w (rand() < 0.6 ? "." : ","); sentence = (substr(w, length(w)) == ".") }
          if (shown + length(w) + 1 > limit || length(line) + length(w) + 1 > 78) break
          line = line (line == "" ? "" : " ") w; shown += length(w) + 1
        }
        print line; written += length(line) + 1
      }
      topic++
    }
  }'
}

# The system's texts as a help source (see the header above).
realistic() {
  LC_ALL=C awk '
  function flush_line(s) {
    if (substr(s, 1, 1) == ".") s = " " s
    if (lines == 140) new_topic()
    print s; lines++
  }
  function new_topic() { print ".DOC_" topic++; lines = 0 }
  FNR == 1 { new_topic() }
  {
    s = $0
    gsub(/\t/, "    ", s); gsub(/[^ -~]/, "?", s); gsub(/~/, "-", s)
    sub(/ +$/, "", s)
    while (length(s) > 64) {
      cut = 64
      while (cut > 20 && substr(s, cut + 1, 1) != " ") cut--
      if (cut == 20) cut = 64
      piece = substr(s, 1, cut); sub(/ +$/, "", piece)
      flush_line(piece)
      s = substr(s, cut + 1); sub(/^ +/, "", s)
    }
    flush_line(s)
  }' "$@"
}

generate $((megabytes * 1024 * 1024)) 1 > "$work/generated.src"
generate $((1024 * 1024)) 2 > "$work/small.src"
shopt -s nullglob
texts=(/usr/share/common-licenses/* /usr/share/doc/*/copyright)
realistic "${texts[@]}" > "$work/texts.src"
# Whole lines only: head may cut the last one short.
head -c $((real_mb * 1024 * 1024)) "$work/texts.src" | LC_ALL=C awk '{ print }' > "$work/real.src"
rm "$work/texts.src"

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
TIMEFORMAT='%R %U %S'
timed() { # command...; prints "wall user system" in seconds
  { time "$@" </dev/null >/dev/null 2>/dev/null; } 2>&1
}
run_compress() { compress -b12 -c <"$1" >"$work/out.Z"; }
run_one() { "$threads" 1 "$1" "$work/out1.hlp"; }
run_default() { "$qsmake" -q "$1" "$work/out0.hlp"; }
programs=(run_compress run_one run_default)
labels=("compress -b12" "qsmake, 1 thread" "qsmake, default threads")

bench() { # source name
  local src=$1 name=$2 size mb topics p
  size=$(stat -c %s "$src"); mb=$(calc "$size / 1048576")
  topics=$(grep -c '^\.' "$src")
  "$qsmake" -q "$src" "$work/check.hlp" </dev/null >/dev/null 2>&1 || { echo "qsmake failed on the $name source"; "$qsmake" -q "$src" "$work/check.hlp" </dev/null 2>/dev/null | head; exit 1; }
  "$threads" 0 "$src" "$work/check0.hlp"
  cmp -s "$work/check.hlp" "$work/check0.hlp" || { echo "qsmake_threads wrote another file than qsmake"; exit 1; }
  local -a wall user sys
  for p in 0 1 2; do wall[p]=""; user[p]=""; sys[p]=""; done
  for _ in $(seq "$runs"); do
    for p in 0 1 2; do
      read -r w u k < <(timed "${programs[p]}" "$src")
      if [ -z "${wall[p]}" ] || [ "$(calc "$w < ${wall[p]}")" != 0.000000 ]; then wall[p]=$w; fi
      if [ -z "${user[p]}" ] || [ "$(calc "$u < ${user[p]}")" != 0.000000 ]; then user[p]=$u; fi
      if [ -z "${sys[p]}" ] || [ "$(calc "$k < ${sys[p]}")" != 0.000000 ]; then sys[p]=$k; fi
    done
  done
  printf '%s source: %.1f MB, %d topics; best of %d runs\n' "$name" "$mb" "$topics" "$runs"
  printf '  %-24s %8s %8s %8s %8s %8s %8s\n' program "wall s" "MB/s" "user s" "sys s" "wall x" "user x"
  for p in 0 1 2; do
    printf '  %-24s %8.3f %8.1f %8.3f %8.3f %8.2f %8.2f\n' "${labels[p]}" "${wall[p]}" "$(calc "$mb / ${wall[p]}")" \
      "${user[p]}" "${sys[p]}" "$(calc "${wall[0]} / ${wall[p]}")" "$(calc "${user[0]} / ${user[p]}")"
  done
  printf '  output: compress %d bytes, qsmake %d bytes\n' "$(stat -c %s "$work/out.Z")" "$(stat -c %s "$work/check.hlp")"
}
echo "x: compress's time over the program's (above 1: faster than compress)"
bench "$work/generated.src" generated
bench "$work/real.src" real

peak() { /usr/bin/time -f %M "$qsmake" -q "$1" "$work/peak.hlp" </dev/null 2>&1 >/dev/null | tail -n 1; }
if [ -x /usr/bin/time ]; then
  size=$(stat -c %s "$work/generated.src")
  small_kb=$(peak "$work/small.src")
  large_kb=$(peak "$work/generated.src")
  printf 'peak memory: %d KB for 1 MB (%d topics), %d KB for %.0f MB (%d topics, %d bytes a record)\n' \
    "$small_kb" "$(grep -c '^\.' "$work/small.src")" "$large_kb" "$(calc "$size / 1048576")" \
    "$(grep -c '^\.' "$work/generated.src")" 32
fi
