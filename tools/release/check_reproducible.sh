#!/usr/bin/env bash
# The release archives are the same bytes wherever and whenever they are
# built: two clean clones of the last commit, in folders of different names
# and depths, each build and pack what is shipped (release.sh
# --shipped-only), one after the other; the two dist/ folders must be equal
# byte for byte. The Windows libraries (build/windows/deps/install, made by
# make windows-deps) are copied into both rather than built twice.
#
# Usage: tools/release/check_reproducible.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
deps=$root/build/windows/deps/install
if [ ! -f "$deps/.libspng-built" ] || [ ! -f "$deps/.freetype-built" ]; then
  echo "reproducible: no Windows libraries in $deps: run make windows-deps" >&2
  exit 1
fi
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "reproducible: note: checks the last commit; the changes in the work" \
       "tree that are not committed are not in it" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bevel-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
clones=("$work/one/pixvale" "$work/second/clone/of/the/sources")
started=$(date +%s)
for clone in "${clones[@]}"; do
  git clone --quiet --no-hardlinks "$root" "$clone"
  mkdir -p "$clone/build/windows/deps"
  cp -a "$deps" "$clone/build/windows/deps/install"
  if ! (cd "$clone" && JOBS=${JOBS:-$(nproc)} \
          bash tools/release/release.sh --shipped-only) >"$clone.log" 2>&1; then
    echo "reproducible: the release build in $clone failed:" >&2
    tail -n 40 "$clone.log" >&2
    exit 1
  fi
done

one=${clones[0]}/dist
two=${clones[1]}/dist
names=$(cd "$one" && ls)
if [ "$names" != "$(cd "$two" && ls)" ]; then
  echo "reproducible: the two builds wrote different files:" \
       "$(cd "$one" && ls | tr '\n' ' ')/ $(cd "$two" && ls | tr '\n' ' ')" >&2
  exit 1
fi
different=()
for name in $names; do
  cmp -s "$one/$name" "$two/$name" || different+=("$name")
done
if [ ${#different[@]} -gt 0 ]; then
  echo "reproducible: the two builds differ in: ${different[*]}" >&2
  # Which packed files differ, from each folder's SHA256SUMS.
  for clone in "${clones[@]}"; do
    echo "  $clone:" >&2
    cat "$clone"/build/dist-stage/*/SHA256SUMS | sed 's/^/    /' >&2
  done
  exit 1
fi
echo "reproducible: two clean builds in different folders gave the same" \
     "bytes ($(echo $names | tr ' ' ','); $(($(date +%s) - started)) s)"
(cd "$one" && cat SHA256SUMS)
