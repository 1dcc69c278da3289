#!/usr/bin/env bash
# A help source of many long topics for the search benchmark and the search
# end-to-end test: an INDEX, then TOPICS topics named T0, T1, ... of 120 to
# 144 lines of made-up words of a Zipf vocabulary, one line in ten beginning
# with a link to another topic. Every line passes qsmake's checks.
#   bench/search_source.sh TOPICS SEED > SOURCE
set -euo pipefail
awk -v topics="${1:?topics}" -v seed="${2:-1}" '
function word() { return vocabulary[rank[int(rand() * 65536)]] }
BEGIN {
  srand(seed)
  nsyllables = split("ba be bi bo ca ce co da de di do fa fe fi ga ge go ha he hi ho ka ke ki " \
    "la le li lo ma me mi mo na ne ni no pa pe pi po ra re ri ro sa se si so ta te ti to va ve " \
    "vi wa we ya st tr pl ng er in on an en", syllable, " ")
  words = 20000
  for (r = 1; r <= words; r++) {
    k = 1 + int(rand() * 4); w = ""
    for (j = 0; j < k; j++) w = w syllable[1 + int(rand() * nsyllables)]
    vocabulary[r] = w
  }
  total = 0; for (r = 1; r <= words; r++) total += 1 / r
  r = 1; sum = 1
  for (i = 0; i < 65536; i++) {
    while (sum / total < (i + 0.5) / 65536 && r < words) { r++; sum += 1 / r }
    rank[i] = r
  }
  print ".INDEX"
  print "Generated help of " topics " topics: start with ~T0~."
  for (t = 0; t < topics; t++) {
    print ".T" t
    lines = 120 + int(rand() * 25)
    for (l = 0; l < lines; l++) {
      line = ""
      if (rand() < 0.1) line = "See ~T" int(rand() * topics) "~ for"
      limit = 50 + int(rand() * 15)
      while (1) {
        w = word()
        if (length(line) + length(w) + 1 > limit) break
        line = line (line == "" ? "" : " ") w
      }
      print line
    }
  }
}'
