#!/usr/bin/env bash
# make release: builds the Windows and the Linux release, runs their tests,
# and packs what the tests ran into dist/:
#
#   dist/pixvale-bevel-emboss-VERSION-windows-x86.zip
#   dist/pixvale-bevel-emboss-VERSION-linux-x86_64.tar.gz
#   dist/SHA256SUMS
#
# each archive holding one folder of the same name with the plug-in, devhost,
# the page (bevel.html), INSTALL.txt, ARTISTS.md, THIRD-PARTY-NOTICES.txt,
# CHANGELOG.md and SHA256SUMS. VERSION is the project's release number
# (CMakeLists.txt).
#
# The same commit gives the same bytes in any folder at any time: the file
# times are the last commit's, the objects carry no folder names and the
# Windows files no link time (BEVEL_REPRODUCIBLE in both presets).
#
#   tools/release/release.sh                  build, test and pack
#   tools/release/release.sh --shipped-only   build only what is shipped, and
#                                             pack (no tests; the
#                                             reproducibility check)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
here=tools/release
jobs=${JOBS:-$(nproc)}
shipped_only=false
case "${1:-}" in
  "") ;;
  --shipped-only) shipped_only=true ;;
  *) echo "usage: tools/release/release.sh [--shipped-only]" >&2; exit 2 ;;
esac

if ! epoch=$(git log -1 --format=%ct 2>/dev/null) || [ -z "$epoch" ]; then
  echo "release: not a git checkout with a commit; the release's time is" \
       "its last commit's" >&2
  exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: note: the work tree has changes that are not committed;" \
       "the archives hold them, but another clone of this commit would not" >&2
fi
export SOURCE_DATE_EPOCH=$epoch TZ=UTC LC_ALL=C

bash tools/setup.sh
JOBS=$jobs bash tools/build-spng-mingw.sh
JOBS=$jobs bash tools/build-freetype-mingw.sh

# The shipped targets: the plug-in, devhost, and the plug-in's copy beside
# devhost, which devhost's tests load.
shipped=(VXE_Bevel_Emboss devhost devhost_plugin)
for preset in windows linux-dist; do
  cmake --preset "$preset" >/dev/null
  if $shipped_only; then
    cmake --build --preset "$preset" -j "$jobs" --target "${shipped[@]}"
  else
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" --repeat after-timeout:2
  fi
done

version=$(cat build/windows/generated/release.txt)
if [ "$version" != "$(cat build/linux-dist/generated/release.txt)" ]; then
  echo "release: the two builds give different release numbers" >&2
  exit 1
fi
bash "$here/check_changelog.sh" CHANGELOG.md "$version"

stage=build/dist-stage
rm -rf "$stage"
mkdir -p "$stage" dist
name=pixvale-bevel-emboss-$version
windows=$stage/$name-windows-x86
linux=$stage/$name-linux-x86_64
mkdir -p "$windows" "$linux"

# What the windows tests ran: the library in build/windows/host (the
# plug-in's tests load that one; devhost's copy beside devhost.exe is
# checked to be the same bytes below).
cp build/windows/host/VXE_Bevel_Emboss.CDX build/windows/devhost/devhost.exe \
   "$windows/"
cmp build/windows/host/VXE_Bevel_Emboss.CDX \
    build/windows/devhost/VXE_Bevel_Emboss.CDX
cp build/linux-dist/host/VXE_Bevel_Emboss.so build/linux-dist/devhost/devhost \
   "$linux/"
cmp build/linux-dist/host/VXE_Bevel_Emboss.so \
    build/linux-dist/devhost/VXE_Bevel_Emboss.so

for folder in "$windows" "$linux"; do
  for text in INSTALL.txt CHANGELOG.md; do
    sed "s/@VERSION@/$version/g" "$text" >"$folder/$text"
  done
  cp docs/artists.md "$folder/ARTISTS.md"
  # The page, as devhost serve carries it (make test-page holds it to a fresh
  # make page); it carries the same libraries as devhost, whose notices
  # cover it.
  cp docs/bevel.html "$folder/bevel.html"
done

python3 "$here/notices.py" write --build-dir build/windows \
  --map build/windows/host/VXE_Bevel_Emboss.map \
  --map build/windows/devhost/devhost.map \
  -o "$windows/THIRD-PARTY-NOTICES.txt"
python3 "$here/notices.py" write --build-dir build/linux-dist \
  --map build/linux-dist/host/VXE_Bevel_Emboss.map \
  --map build/linux-dist/devhost/devhost.map \
  -o "$linux/THIRD-PARTY-NOTICES.txt"

# The zip's text files with Windows line ends, for Notepad.
for text in INSTALL.txt CHANGELOG.md ARTISTS.md THIRD-PARTY-NOTICES.txt; do
  sed -i 's/$/\r/' "$windows/$text"
done

python3 "$here/pack.py" "$windows" "dist/$name-windows-x86.zip" "$epoch"
python3 "$here/pack.py" "$linux" "dist/$name-linux-x86_64.tar.gz" "$epoch"
(cd dist && sha256sum "$name-windows-x86.zip" "$name-linux-x86_64.tar.gz" \
   >SHA256SUMS.partial && mv SHA256SUMS.partial SHA256SUMS)

# What was packed, checked as a user would: each folder's sums, and the
# notices against what the binaries link.
for folder in "$windows" "$linux"; do
  (cd "$folder" && sha256sum --quiet -c SHA256SUMS)
done
python3 "$here/notices.py" check --build-dir build/windows \
  --map build/windows/host/VXE_Bevel_Emboss.map \
  --map build/windows/devhost/devhost.map \
  --notices "$windows/THIRD-PARTY-NOTICES.txt"
python3 "$here/notices.py" check --build-dir build/linux-dist \
  --map build/linux-dist/host/VXE_Bevel_Emboss.map \
  --map build/linux-dist/devhost/devhost.map \
  --notices "$linux/THIRD-PARTY-NOTICES.txt"

# The zip's library is, byte for byte, the one the windows tests loaded.
python3 - "dist/$name-windows-x86.zip" "$name-windows-x86/VXE_Bevel_Emboss.CDX" \
  build/windows/host/VXE_Bevel_Emboss.CDX <<'CHECK'
import sys, zipfile
archive, member, tested = sys.argv[1:]
with zipfile.ZipFile(archive) as z, open(tested, "rb") as f:
    if z.read(member) != f.read():
        sys.exit(f"release: {member} in {archive} is not {tested}")
CHECK

echo "release $version:"
python3 - dist "$name-windows-x86.zip" "$name-linux-x86_64.tar.gz" <<'LIST'
import os, sys, tarfile, zipfile
folder, *archives = sys.argv[1:]
for archive in archives:
    path = os.path.join(folder, archive)
    print(f"{path}  {os.path.getsize(path)} bytes")
    if archive.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            members = [(i.filename, i.file_size) for i in z.infolist()]
    else:
        with tarfile.open(path) as t:
            members = [(m.name, m.size) for m in t.getmembers() if m.isfile()]
    for member, size in members:
        print(f"  {size:>10}  {member}")
LIST
cat dist/SHA256SUMS
