#!/usr/bin/env bash
# The README's cmd.exe examples (its ```bat block), run as written in a
# .bat file by wine's cmd.exe with this build's devhost.exe, after
# `devhost.exe demo out` and with two frames in shot\: each line exits 0,
# and every file the lines report written is there and is a PNG.
#
# Usage: readme_cmd_test.sh README.md WINE-RUN DEVHOST.EXE
set -euo pipefail
readme=$1
wine_run=$(realpath "$2")
devhost=$(realpath "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/devhost-readme-cmd.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$devhost" "$(dirname "$devhost")/VXE_Bevel_Emboss.CDX" "$work/"

lines=$(awk '/^```/ { inside = ($0 == "```bat"); next }
             inside && /^devhost\.exe / { print }' "$readme")
count=$(printf '%s\n' "$lines" | grep -c . || true)
if [ "$count" -lt 3 ]; then
  echo "readme: $readme has $count devhost.exe lines in bat blocks, not 3 or more" >&2
  exit 1
fi

{
  printf '@echo off\r\n'
  printf 'devhost.exe demo out\r\n'
  printf 'if errorlevel 1 exit /b 1\r\n'
  printf 'mkdir shot\r\n'
  printf 'copy /y out\\demo-layer.png shot\\f.0001.png >nul\r\n'
  printf 'copy /y out\\demo-layer.png shot\\f.0002.png >nul\r\n'
  printf '%s\n' "$lines" | while IFS= read -r line; do
    printf 'echo ^> %s\r\n' "${line//%/%%}"
    printf '%s\r\n' "$line"
    printf 'if errorlevel 1 exit /b 1\r\n'
  done
} >"$work/examples.bat"

status=0
(cd "$work" && "$wine_run" cmd /c examples.bat) >"$work/out.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "readme: a cmd.exe example failed (exit $status):" >&2
  cat "$work/out.txt" >&2
  exit 1
fi

# "wrote PATH (" and "-> PATH" name what was written, with Windows slashes.
written=$(sed -n -e 's/^wrote \([^ ]*\) (.*/\1/p' -e 's/.* -> \(.*\)$/\1/p' \
  "$work/out.txt" | tr -d '\r' | tr '\\' /)
checked=0
for file in $written; do
  if ! head -c 8 "$work/$file" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'; then
    echo "readme: $file, reported written, is not a PNG in $work" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
  checked=$((checked + 1))
done
if [ "$checked" -lt "$count" ]; then
  echo "readme: $count examples reported only $checked files written" >&2
  cat "$work/out.txt" >&2
  exit 1
fi
echo "readme: $count cmd.exe examples ran; $checked files written are PNGs"
