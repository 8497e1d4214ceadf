#!/usr/bin/env bash
# Query benchmark of lexiseek beside its peers, in the same run: SQLite FTS5, swish++ and one-core
# ripgrep (through ../shared/peers/query_peers.sh, the same measurement for every tool: the whole
# process, hyperfine without a shell, the median of RUNS runs), on two corpora: the Linux kernel
# tree and its Documentation folder. Each lexiseek query is a whole run that writes its top 15 to
# an output file: lexiseek WORDS /FKERN /OOUT.TXT /OVERWRITE.
#
#   bench/query_bench.sh [CORPUS_DIR] [RUNS]
# CORPUS_DIR defaults to the kernel tree under /tmp (apt-get install linux-source-6.1,
# tar xf /usr/src/linux-source-6.1.tar.xz -C /tmp). WORK (default /tmp/lexiseek-bench) keeps the
# indexes between runs (REBUILD=1 builds them again); LEXIMILL and LEXISEEK name the programs
# (default build/leximill and build/lexiseek).
set -euo pipefail
corpus=$(realpath "${1:-/tmp/linux-source-6.1}")
runs=${2:-20}
work=${WORK:-/tmp/lexiseek-bench}
leximill=$(realpath "${LEXIMILL:-build/leximill}")
lexiseek=$(realpath "${LEXISEEK:-build/lexiseek}")
# LEXISEEK is also the programs' own variable of extra switches: the programs must not see it.
unset LEXISEEK
peers=$(realpath "$(dirname "$0")/../../shared/peers/query_peers.sh" 2> /dev/null ||
        echo /work/shared/peers/query_peers.sh)
mkdir -p "$work"

# Indexes `dir` into $work/NAME/c/KERN.ISA through drive K: and the control file "K:\*.* /S",
# unless it is there already.
index() {
  local name=$1 dir=$2 c="$work/$1/c"
  mkdir -p "$c"
  if [ -s "$c/KERN.ISA" ] && [ -z "${REBUILD:-}" ]; then
    echo "$name: reusing $c/KERN.ISA"
    return
  fi
  printf 'K:\\*.* /S\r\n' > "$c/KERN.CTL"
  echo "$name: indexing $dir"
  local t0 t1
  t0=$(date +%s.%N)
  ( cd "$c" && LEXIDRIVES="C=$c;K=$dir" "$leximill" /FKERN /OVERWRITE > "$c/index.log" 2>&1 )
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v n="$name" 'BEGIN { printf "%s: indexed in %.1f s\n", n, b - a }'
}

# Times every tool on one corpus; lexiseek runs in its C: root with the drives mapped.
query() {
  local name=$1 dir=$2 c="$work/$1/c"
  echo "== $name ($dir)"
  ( cd "$c" && export LEXIDRIVES="C=$c;K=$dir" &&
    SELF="$lexiseek %Q /FKERN /OOUT.TXT /OVERWRITE" bash "$peers" "$dir" "$work/$name/peers" "$runs" )
}

index kern "$corpus"
index doc "$corpus/Documentation"
query kern "$corpus"
RARE=cosmetic COMMON=number query doc "$corpus/Documentation"
