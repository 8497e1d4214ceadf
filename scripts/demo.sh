#!/usr/bin/env bash
# The main job on real documents every Debian machine has: index /usr/share/common-licenses
# through a drive L: mapped to it, then search the index for a word and show the ranked files
# (in the result menu when this runs in a terminal, as lines otherwise). Writes only in build/.
#   scripts/demo.sh [BUILD_DIR] [WORD...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
words=("$@")
[ ${#words[@]} -gt 0 ] || words=(warranty)
demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo/c" "$demo/tmp"
# C: is a private folder under build/demo, so nothing the programs make lands elsewhere; the
# temporary directory (probe files, the searcher's tables) is there too.
export LEXIDRIVES="C=$demo/c;L=/usr/share/common-licenses"
export TMPDIR=$demo/tmp
unset LEXISEEK VEXLO
printf 'L:\\*.* /S Common licence\r\n' > "$demo/c/LICENSES.CTL"
cd "$demo/c"
echo "== leximill /FLICENSES (control file $demo/c/LICENSES.CTL: L:\\*.* /S)"
"$build/leximill" /FLICENSES /OVERWRITE /-I
echo
if [ -t 0 ] && [ -t 1 ]; then
  # The result menu: Enter opens a file in browsit (found beside lexiseek), Esc ends.
  echo "== lexiseek ${words[*]} /FLICENSES"
  "$build/lexiseek" "${words[@]}" /FLICENSES /-I
else
  echo "== lexiseek ${words[*]} /FLICENSES /-VIEW"
  "$build/lexiseek" "${words[@]}" /FLICENSES /-I /-VIEW
fi
