#!/usr/bin/env bash
# A help source of many long topics for the search benchmark and the search
# end-to-end test: an INDEX, then TOPICS topics named T0, T1, ... of 120 to
# 144 lines of made-up words (a few of them common, most rare), one line in
# ten beginning with a link to another topic. Every line passes qsmake's
# checks.
#   bench/search_source.sh TOPICS SEED > SOURCE
set -euo pipefail
awk -v topics="${1:?topics}" -v seed="${2:-1}" '
# Word r of the vocabulary, the low ranks far more often than the high ones.
function word() { return vocabulary[1 + int(words * rand() ^ 3)] }
BEGIN {
  srand(seed)
  n = split("ba be bi bo ca ce co da de di do fa fe fi ga ge go ha he hi ho ka ke ki " \
    "la le li lo ma me mi mo na ne ni no pa pe pi po ra re ri ro sa se si so ta te ti to va ve " \
    "vi wa we ya st tr pl ng er in on an en", syllable, " ")
  words = 20000
  for (r = 1; r <= words; r++)
    for (j = 0; j < 1 + int(rand() * 4); j++) vocabulary[r] = vocabulary[r] syllable[1 + int(rand() * n)]
  print ".INDEX"
  print "Generated help of " topics " topics: start with ~T0~."
  for (t = 0; t < topics; t++) {
    print ".T" t
    lines = 120 + int(rand() * 25)
    for (l = 0; l < lines; l++) {
      line = rand() < 0.1 ? "See ~T" int(rand() * topics) "~ for" : ""
      limit = 50 + int(rand() * 15)
      for (w = word(); length(line) + length(w) + 1 <= limit; w = word())
        line = line (line == "" ? "" : " ") w
      print line
    }
  }
}'
