#!/bin/sh
# Crash soak of the indexer: runs leximill over a small corpus, /UPDATE and /OVERWRITE (a new
# database) in turn, and kills it with SIGKILL at a random moment, again and again. After every kill the installed database must be exactly
# the one before the run (or, when the kill came after the installation, a whole new one), it
# must read end to end (db_check), and the next run must succeed.
#   sh tests/indexer/soak.sh [BUILD_DIR]      SOAK_LOOPS=n sets the number of kills (default 60)
set -u
BUILD=$(cd "${1:-build}" && pwd)
LOOPS=${SOAK_LOOPS:-60}
BIN=$BUILD/leximill
CHECK=$BUILD/db_check
[ -x "$BIN" ] && [ -x "$CHECK" ] || { echo "soak: build $BIN and $CHECK first"; exit 2; }

WORK=$(mktemp -d /tmp/lexi_soak_XXXXXX)
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/c/docs/a" "$WORK/c/docs/b" "$WORK/tmp"
export LEXIDRIVES="C=$WORK/c" TMPDIR="$WORK/tmp"
cd "$WORK/c" || exit 2

fail() { echo "soak: FAILED at loop $1: $2"; exit 1; }

# 200 documents of 200 words drawn from a vocabulary of 5000, in two directories.
awk 'BEGIN {
  srand(7);
  for (d = 0; d < 200; d++) {
    f = sprintf("docs/%s/d%03d.txt", d % 2 ? "a" : "b", d);
    for (l = 0; l < 20; l++) {
      line = "";
      for (w = 0; w < 10; w++) {
        n = int(rand() * 5000); word = "";
        do { word = word sprintf("%c", 97 + n % 26); n = int(n / 26) } while (n > 0);
        line = line " w" word;
      }
      printf "%s\r\n", line > f;
    }
    close(f);
  }
}'
printf 'C:\\DOCS\\*.TXT /S Corpus document\r\n' > IDX.CTL

"$BIN" /FIDX </dev/null >run.log 2>&1 || fail 0 "first run: $(tail -1 run.log)"
"$CHECK" IDX.ISA >/dev/null || fail 0 "first database: $("$CHECK" IDX.ISA)"

# How long a run takes that rereads a third of the documents, in milliseconds.
start=$(date +%s%N)
find docs -name 'd*[036].txt' -exec touch {} +
"$BIN" /FIDX /UPDATE </dev/null >run.log 2>&1 || fail 0 "timed run: $(tail -1 run.log)"
span=$(( ($(date +%s%N) - start) / 1000000 + 20 ))
echo "soak: a run takes about $span ms; $LOOPS kills follow"

i=1
replaced=0
while [ "$i" -le "$LOOPS" ]; do
  digit=$((i % 10))
  find docs -name "d*$digit.txt" -exec touch {} +
  cp IDX.ISA before.isa
  mode=/UPDATE
  [ $((i % 2)) -eq 0 ] && mode=/OVERWRITE
  "$BIN" /FIDX $mode </dev/null >run.log 2>&1 &
  pid=$!
  # A new database reads every document: its run is given twice the span.
  factor=1
  [ "$mode" = /OVERWRITE ] && factor=2
  delay=$(awk -v s="$i" -v span="$span" -v f="$factor" \
    'BEGIN { srand(s * 7919); printf "%.3f", rand() * span * f / 1000 }')
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  "$CHECK" IDX.ISA >check.log 2>&1 || fail "$i" "after the kill: $(cat check.log)"
  if ! cmp -s IDX.ISA before.isa; then
    # Only a finished installation may change it: a whole database (checked above), of the
    # run's generation, which /UPDATE flips and a new database sets to 0.
    old=$("$CHECK" before.isa | cut -d' ' -f2)
    new=$(cut -d' ' -f2 check.log)
    if [ "$mode" = /UPDATE ]; then
      [ "$old" != "$new" ] || fail "$i" "database changed but kept generation $old"
    else
      [ "$new" = 0 ] || fail "$i" "a new database with generation $new"
    fi
    replaced=$((replaced + 1))
  fi

  cp IDX.ISA before.isa
  "$BIN" /FIDX /UPDATE </dev/null >run.log 2>&1 || fail "$i" "next run: $(tail -3 run.log)"
  grep -q ': Done' run.log || fail "$i" "next run did not end with Done"
  "$CHECK" IDX.ISA >check.log 2>&1 || fail "$i" "after the next run: $(cat check.log)"
  for f in IDX.ISF IDX.IS2; do
    [ -e "$f" ] && fail "$i" "$f left after a finished run"
  done
  [ $((i % 10)) -eq 0 ] && echo "soak: $i kills"
  i=$((i + 1))
done
echo "soak: passed: $LOOPS kills ($replaced after the installation), every database whole"
