#!/usr/bin/env bash
# How a new build's cost grows with the corpus: leximill indexes one tree once, twice and four
# times over (the tree under one, two and four drive letters mapped to it by LEXIDRIVES, a control
# file line "X:\*.* /S" for each), and the times, peak resident sizes and index sizes are set
# beside those of one tree. Targets: 2.2x and 4.5x the time of one tree, peak RSS under 512 MB.
#
#   bench/corpus_scale.sh [CORPUS_DIR] [LEXIMILL]
# CORPUS_DIR defaults to the Linux kernel tree under /tmp (see corpus_bench.sh).
set -euo pipefail
source "$(dirname "$0")/corpus_common.sh"
corpus_setup scale "$@"
echo "corpus: $corpus, $mb MB a copy"

letters=(K L M N)
declare -A seconds
for copies in 1 2 4; do
  c="$work/c$copies"
  mkdir -p "$c"
  : > "$c/KERN.CTL"
  drives="C=$c"
  for ((i = 0; i < copies; i++)); do
    printf '%s:\\*.* /S\r\n' "${letters[$i]}" >> "$c/KERN.CTL"
    drives="$drives;${letters[$i]}=$corpus"
  done
  t0=$(now)
  ( cd "$c" && LEXIDRIVES="$drives" /usr/bin/time -f 'maxrss_kb %M' "$leximill" /FKERN /OVERWRITE \
      > "$c/run.log" 2> "$c/run.time" )
  t1=$(now)
  s=$(elapsed "$t0" "$t1")
  seconds[$copies]=$s
  rss=$(awk '/maxrss_kb/ { printf "%.0f", $2 / 1024 }' "$c/run.time")
  size=$(stat -c %s "$c/KERN.ISA")
  printf '%d copies: %7.2f s  %5.2fx of one  peak RSS %4d MB  index %7.1f MB (%.2f of the corpus)\n' \
    "$copies" "$s" "$(awk -v a="$s" -v b="${seconds[1]}" 'BEGIN { print a / b }')" "$rss" \
    "$(awk -v b="$size" 'BEGIN { print b / 1048576 }')" \
    "$(awk -v s="$size" -v b="$bytes" -v n="$copies" 'BEGIN { print s / (b * n) }')"
  rm -f "$c"/KERN.IS*
done
