#!/bin/sh
# Crash soak of the indexer: runs leximill over a small corpus, /UPDATE and /OVERWRITE (a new
# database) in turn, and ends it at a random moment, again and again:
# - kills: SIGKILL, or every fourth time SIGINT. Afterwards the installed database must be
#   exactly the one before the run (or, when the end came after the installation, a whole new
#   one), it must read end to end (db_check), the listing must have stayed as it was unless the
#   database changed (with SIGINT: exactly when it changed), and the next run must succeed;
# - overlaps (every third time): a second run is started at a random moment of the first, which
#   is stopped meanwhile (SIGSTOP). While the first holds the core name, the second must end
#   with the lock message and exit code 1, having changed no file of the core name; the first
#   then goes on and must succeed.
#   sh tests/indexer/soak.sh [BUILD_DIR]      SOAK_KILLS=n sets the number of rounds (default 50)
set -u
BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${SOAK_KILLS:-50}
BIN=$BUILD/leximill
CHECK=$BUILD/db_check
[ -x "$BIN" ] && [ -x "$CHECK" ] || { echo "soak: build $BIN and $CHECK first"; exit 2; }

WORK=$(mktemp -d /tmp/lexi_soak_XXXXXX)
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/c/docs/a" "$WORK/c/docs/b" "$WORK/tmp"
export LEXIDRIVES="C=$WORK/c" TMPDIR="$WORK/tmp"
cd "$WORK/c" || exit 2

fail() { echo "soak: FAILED at round $1: $2"; exit 1; }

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
echo "soak: a run takes about $span ms; $ROUNDS rounds follow"

# Every file of the core name: its name, size and a checksum of its bytes.
snapshot() {
  for f in IDX.*; do
    [ -e "$f" ] && echo "$f $(wc -c < "$f") $(cksum < "$f")"
  done
}

# The database and listing must be whole and of the run's generation when the database changed.
check_installed() {  # round mode
  "$CHECK" IDX.ISA >check.log 2>&1 || fail "$1" "database: $(cat check.log)"
  cmp -s IDX.ISA before.isa && return 1
  old=$("$CHECK" before.isa | cut -d' ' -f2)
  new=$(cut -d' ' -f2 check.log)
  if [ "$2" = /UPDATE ]; then
    [ "$old" != "$new" ] || fail "$1" "database changed but kept generation $old"
  else
    [ "$new" = 0 ] || fail "$1" "a new database with generation $new"
  fi
  return 0
}

i=1
replaced=0
interrupts=0
overlaps=0
refused=0
while [ "$i" -le "$ROUNDS" ]; do
  digit=$((i % 10))
  find docs -name "d*$digit.txt" -exec touch {} +
  cp IDX.ISA before.isa
  # The listing is replaced by a rename: a new listing is a new file (its text may be the same).
  listing=$(stat -c %i IDX.PRN)
  mode=/UPDATE
  [ $((i % 2)) -eq 0 ] && mode=/OVERWRITE
  # A new database reads every document: its run is given twice the span.
  factor=1
  [ "$mode" = /OVERWRITE ] && factor=2
  # Most ends come while the run works (it rereads a tenth of the documents, the timed one a
  # third); some after it ended.
  delay=$(awk -v s="$i" -v span="$span" -v f="$factor" \
    'BEGIN { srand(s * 7919); printf "%.3f", rand() * span * f * 0.8 / 1000 }')
  "$BIN" /FIDX $mode </dev/null >run.log 2>&1 &
  pid=$!
  sleep "$delay"

  if [ $((i % 3)) -eq 0 ]; then
    # An overlap: the first run stands still while a second one tries the same core name.
    overlaps=$((overlaps + 1))
    kill -STOP "$pid" 2>/dev/null
    # The stop takes effect a moment later: wait until the run stands still (or has ended).
    while :; do
      state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)
      case "$state" in T | t | Z | "") break ;; esac
      sleep 0.001
    done
    holder=$(cat IDX.LCK 2>/dev/null)
    snapshot > before.files
    "$BIN" /FIDX /UPDATE </dev/null >second.log 2>&1
    second=$?
    if [ "$second" -eq 1 ] && grep -q 'C:\\IDX is being indexed by another run' second.log; then
      refused=$((refused + 1))
      snapshot > after.files
      cmp -s before.files after.files ||
        fail "$i" "the refused run changed files: $(diff before.files after.files | tr '\n' ' ')"
    elif [ "$second" -eq 0 ] && grep -q ': Done' second.log; then
      [ "$holder" != "$pid" ] || fail "$i" "a second run went on while the first held the lock"
    else
      fail "$i" "second run: exit $second, $(tail -2 second.log | tr '\n' ' ')"
    fi
    kill -CONT "$pid" 2>/dev/null
    wait "$pid"
    first=$?
    [ "$first" -eq 0 ] || fail "$i" "the first run of an overlap: exit $first, $(tail -2 run.log)"
    "$CHECK" IDX.ISA >check.log 2>&1 || fail "$i" "after the overlap: $(cat check.log)"
  else
    sig=KILL
    [ $((i % 4)) -eq 1 ] && sig=INT
    kill -"$sig" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if check_installed "$i" "$mode"; then
      replaced=$((replaced + 1))
      # After SIGINT the listing goes with the database (the signal waits between the two
      # renames); after SIGKILL it may still be the old one, killed between them.
      if [ "$sig" = INT ] && [ "$(stat -c %i IDX.PRN)" = "$listing" ]; then
        fail "$i" "the database was installed without its listing"
      fi
    else
      [ "$(stat -c %i IDX.PRN)" = "$listing" ] || fail "$i" "the listing changed without the database"
    fi
    [ "$sig" = INT ] && interrupts=$((interrupts + 1))
  fi

  cp IDX.ISA before.isa
  "$BIN" /FIDX /UPDATE </dev/null >run.log 2>&1 || fail "$i" "next run: $(tail -3 run.log)"
  grep -q ': Done' run.log || fail "$i" "next run did not end with Done"
  "$CHECK" IDX.ISA >check.log 2>&1 || fail "$i" "after the next run: $(cat check.log)"
  for f in IDX.ISF IDX.IS2 IDX.PRW IDX.LCK; do
    [ -e "$f" ] && fail "$i" "$f left after a finished run"
  done
  [ $((i % 50)) -eq 0 ] && echo "soak: $i rounds"
  i=$((i + 1))
done
kills=$((ROUNDS - overlaps))
echo "soak: passed: $kills kills ($interrupts by SIGINT, $replaced after the installation)," \
  "$overlaps overlapping runs ($refused refused while the first held the core name)," \
  "every database whole"
