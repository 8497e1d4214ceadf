#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing: the one
# place the package list lives (make, make check, make demo and .ci/run all call it).
# As root it runs apt-get; otherwise it prints the one command to run and stops with 1.
set -euo pipefail
packages=(build-essential cmake liblmdb-dev lmdb-utils libgtest-dev libgmock-dev
          libbenchmark-dev tmux)
if ! command -v dpkg-query > /dev/null; then
  exit 0  # not Debian: CMake names whatever is missing
fi
need=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'install ok installed' || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${need[*]}" >&2
  echo "Install them with:  sudo apt-get update && sudo apt-get install -y ${need[*]}" >&2
  exit 1
fi
echo "Installing ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${need[@]}"
