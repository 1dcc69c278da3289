#!/usr/bin/env bash
# qsmake throughput against compress -b12 (the classic 12-bit LZW compressor,
# Debian package ncompress) on the same generated help source, in one run.
#   bench/qsmake_bench.sh [megabytes, default 60]
# Builds qsmake in Release mode in build-bench/, generates a help source of
# many topics with links (every line passes the checker), times the best of
# three runs of each program, and prints the ratio (above 1: qsmake is faster).
# It also prints qsmake's peak memory on a 1 MB and on the large source.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh ncompress
megabytes=${1:-60}
build=build-bench
work=$(mktemp -d /tmp/qsmake_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qsmake -j 2 >/dev/null
qsmake=$build/qsmake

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

generate $((megabytes * 1024 * 1024)) 1 > "$work/large.src"
generate $((1024 * 1024)) 2 > "$work/small.src"
size=$(stat -c %s "$work/large.src")
topics=$(grep -c '^\.' "$work/large.src")

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
best_of_three() { # command...; prints the best wall time in seconds
  local best="" start end t
  for _ in 1 2 3; do
    start=$(now); "$@"; end=$(now)
    t=$(calc "$end - $start")
    if [ -z "$best" ] || [ "$(calc "$t < $best")" != 0.000000 ]; then best=$t; fi
  done
  echo "$best"
}
run_qsmake() { "$qsmake" "$work/large.src" "$work/large.hlp" </dev/null >/dev/null; }
run_compress() { compress -b12 -c <"$work/large.src" >"$work/large.Z"; }

run_qsmake || { echo "qsmake failed on the generated source"; "$qsmake" "$work/large.src" "$work/large.hlp" </dev/null | head; exit 1; }
q=$(best_of_three run_qsmake)
c=$(best_of_three run_compress)
mb=$(calc "$size / 1048576")
printf 'source: %.1f MB, %d topics\n' "$mb" "$topics"
printf 'qsmake (check + compile): %6.3f s  %7.1f MB/s  output %d bytes\n' "$q" "$(calc "$mb / $q")" "$(stat -c %s "$work/large.hlp")"
printf 'compress -b12:            %6.3f s  %7.1f MB/s  output %d bytes\n' "$c" "$(calc "$mb / $c")" "$(stat -c %s "$work/large.Z")"
printf 'ratio qsmake / compress throughput: %.2f\n' "$(calc "$c / $q")"

peak() { /usr/bin/time -f %M "$qsmake" "$1" "$work/peak.hlp" </dev/null 2>&1 >/dev/null | tail -n 1; }
if [ -x /usr/bin/time ]; then
  small_kb=$(peak "$work/small.src")
  large_kb=$(peak "$work/large.src")
  small_topics=$(grep -c '^\.' "$work/small.src")
  printf 'peak memory: %d KB for 1 MB (%d topics), %d KB for %.0f MB (%d topics, %d bytes a record)\n' \
    "$small_kb" "$small_topics" "$large_kb" "$mb" "$topics" 32
fi
