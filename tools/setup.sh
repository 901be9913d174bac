#!/usr/bin/env bash
# Installs what the builds and tests need from Debian's packages. As root it
# runs apt-get; as anyone else it prints the line to run and fails if
# something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-multilib clang-format
  libgtest-dev googletest libbenchmark-dev
  libspng-dev libcli11-dev pkg-config
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run first: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y "${missing[@]}"
