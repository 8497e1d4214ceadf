# Sourced by the whole-run benchmarks: `corpus_setup NAME [CORPUS_DIR] [LEXIMILL]` sets corpus,
# leximill, a work directory removed at exit, the corpus's bytes and MB, and reads the corpus
# once into the page cache; now and elapsed time the runs.
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

corpus_setup() {
  corpus=$(realpath "${2:-/tmp/linux-source-6.1}")
  leximill=$(realpath "${3:-build/leximill}")
  work=$(mktemp -d "/tmp/lexi-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
  find "$corpus" -type f -print0 | xargs -0 cat > /dev/null
}
