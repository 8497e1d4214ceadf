#!/usr/bin/env bash
# Whole-run benchmark of leximill on a large corpus, beside baselines measured in the same run:
# `cat` of every file (the cost of reading the corpus at all) and SQLite FTS5 building a
# contentless index of the same files (detail=full keeps in-document counts as we do;
# detail=none is its leanest index). Then an /UPDATE run over the unchanged tree.
#
#   bench/corpus_bench.sh [CORPUS_DIR] [LEXIMILL]
# CORPUS_DIR defaults to the Linux kernel tree under /tmp (apt-get install linux-source-6.1,
# tar xf /usr/src/linux-source-6.1.tar.xz -C /tmp).
set -euo pipefail
source "$(dirname "$0")/corpus_common.sh"
corpus_setup corpus "$@"  # the page cache warmed once, so every contender reads from memory
files=$(find "$corpus" -type f | wc -l)
echo "corpus: $corpus, $files files, $mb MB"

t0=$(now); find "$corpus" -type f -print0 | xargs -0 cat > /dev/null; t1=$(now)
cat_s=$(elapsed "$t0" "$t1")
echo "cat: ${cat_s} s"

fts() {
  local detail=$1 db="$work/fts-$1.db"
  local t0 t1
  t0=$(now)
  sqlite3 "$db" "CREATE VIRTUAL TABLE t USING fts5(body, content='', detail=$detail);
    INSERT INTO t(rowid, body) SELECT NULL, readfile(name) FROM fsdir('$corpus')
    WHERE (mode & 61440) = 32768;"
  t1=$(now)
  elapsed "$t0" "$t1"
}
fts_full=$(fts full); echo "fts5 detail=full: ${fts_full} s"
fts_none=$(fts none); echo "fts5 detail=none: ${fts_none} s"

mkdir -p "$work/c"
printf 'K:\\*.* /S\r\n' > "$work/c/KERN.CTL"
export LEXIDRIVES="C=$work/c;K=$corpus"

# Runs leximill, stamping each output line with the time it arrived (line-buffered through
# stdbuf, so each line leaves when it is printed); prints the phase figures.
run_leximill() {
  local label=$1; shift
  local log="$work/$label.log"
  local t0 t1
  t0=$(now)
  ( cd "$work/c" && /usr/bin/time -f 'maxrss_kb %M' stdbuf -oL "$leximill" "$@" 2> "$work/$label.time" ) |
    perl -MTime::HiRes=time -ne 'printf "%.3f %s", time, $_' > "$log"
  t1=$(now)
  local total rss
  total=$(elapsed "$t0" "$t1")
  rss=$(awk '/maxrss_kb/ { printf "%.0f", $2 / 1024 }' "$work/$label.time")
  echo "leximill $label: ${total} s, peak RSS ${rss} MB"
  awk -v t0="$t0" -v t1="$t1" -v bytes="$bytes" '
    /word\/document records/ && !r { r = $1; n = $4 }
    /Unique/ && !u { u = $1 }
    /file names/ && !f { f = $1 }
    END {
      if (!r) { print "  (no phase lines)"; exit }
      printf "  reading+words  %7.2f s  %7.1f MB/s\n", r - t0, bytes / 1048576 / (r - t0)
      if (u) printf "  index build    %7.2f s  %9.0f rows/s\n", u - r, n / (u - r + 1e-9)
      if (u && f) printf "  duplicates     %7.2f s  %9.0f rows/s\n", f - u, n / (f - u + 1e-9)
      if (f) printf "  listing+install%7.2f s\n", t1 - f
    }' "$log"
  echo "$total"  > "$work/$label.total"
}
run_leximill new /FKERN /OVERWRITE
new_s=$(cat "$work/new.total")
isa_bytes=$(stat -c %s "$work/c/KERN.ISA")
echo "installed index: $(awk -v b="$isa_bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MB"
run_leximill update /FKERN /UPDATE
upd_s=$(cat "$work/update.total")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "ratios (lower is better for leximill):"
echo "  new build / cat              $(ratio "$new_s" "$cat_s")"
echo "  new build / fts5 detail=full $(ratio "$new_s" "$fts_full")"
echo "  new build / fts5 detail=none $(ratio "$new_s" "$fts_none")"
echo "  update / new build           $(ratio "$upd_s" "$new_s")"
echo "  index size / corpus size     $(ratio "$isa_bytes" "$bytes")"
