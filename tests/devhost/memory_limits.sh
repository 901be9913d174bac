#!/usr/bin/env bash
# devhost under `ulimit -v` at limits from far too little to enough, on a
# 6000 x 6000 layer: every run ends with exit 0 (and the output), or with
# exit 1 or 2, one line naming what could not be allocated and no output;
# never a crash, an internal error or exit 3. Needs a devhost built without
# sanitizers (theirs reserve far more address space than any limit here).
#
#   tests/devhost/memory_limits.sh DEVHOST
set -euo pipefail
devhost=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A grey and alpha PNG with an opaque block in the middle.
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
w = h = 6000
empty = b"\0" + b"\0\0" * w
block = b"\0" + b"\0\0" * (w // 4) + b"\x80\xff" * (w // 2) + b"\0\0" * (w - w // 4 - w // 2)
raw = b"".join(block if h // 4 <= y < 3 * h // 4 else empty for y in range(h))
ihdr = struct.pack(">IIBBBBB", w, h, 8, 4, 0, 0, 0)
with open("large.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
PY

failures=0
done_runs=0
refused_runs=0
for mb in 20 50 100 150 200 300 400 450 500 800; do
  rm -f out.png
  set +e
  bash -c "ulimit -v $((mb * 1024)); exec \"$devhost\" render large.png out.png" \
    >stdout.txt 2>stderr.txt
  status=$?
  set -e
  # Failures only: the notes and warnings beside them aside.
  lines=$(grep -Evc '^(note|warning): ' stderr.txt || true)
  case $status in
    0)
      if [ ! -f out.png ] || [ "$lines" -ne 0 ]; then
        echo "at $mb MB: exit 0 without the output, or with a report" >&2
        failures=$((failures + 1))
      fi
      done_runs=$((done_runs + 1))
      ;;
    1 | 2)
      if [ -e out.png ] || [ "$lines" -ne 1 ] ||
        ! grep -q '^devhost: \(large.png: .*\(not enough memory\|Not enough memory\)\|not enough memory to start$\)' stderr.txt; then
        echo "at $mb MB: exit $status, but: $(cat stderr.txt)" >&2
        failures=$((failures + 1))
      fi
      refused_runs=$((refused_runs + 1))
      ;;
    *)
      echo "at $mb MB: exit $status: $(cat stderr.txt)" >&2
      failures=$((failures + 1))
      ;;
  esac
  if ls -a | grep -q '\.tmp$'; then
    echo "at $mb MB: a temporary file was left behind" >&2
    failures=$((failures + 1))
  fi
done
# A batch with the large layer between two small ones, at limits where the
# large one cannot be rendered: it fails alone, with its one line, and the
# small ones are written; the summary comes, with exit 1.
cp large.png b.png
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
w = h = 40
raw = b"".join(b"\0" + b"\0\0" * 10 + b"\x80\xff" * 20 + b"\0\0" * 10 for y in range(h))
ihdr = struct.pack(">IIBBBBB", w, h, 8, 4, 0, 0, 0)
for name in ("a.png", "c.png"):
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
PY
for mb in 100 200 300; do
  for jobs in 1 3; do
    rm -rf batch-out
    set +e
    bash -c "ulimit -v $((mb * 1024)); exec \"$devhost\" batch a.png b.png c.png --out-dir batch-out --jobs $jobs" \
      >stdout.txt 2>stderr.txt
    status=$?
    set -e
    written=$(ls batch-out 2>/dev/null | tr '\n' ' ')
    if [ "$status" -ne 1 ] || [ "$written" != "a.png c.png " ] ||
      [ "$(wc -l <stderr.txt)" -ne 1 ] ||
      ! grep -q '^devhost: b.png: .*\(not enough memory\|Not enough memory\)' stderr.txt ||
      ! grep -q '^batch: 2 written' stdout.txt; then
      echo "batch at $mb MB, $jobs jobs: exit $status, wrote '$written': $(cat stderr.txt)" >&2
      failures=$((failures + 1))
    fi
  done
done

# Fifteen layers of 4000 x 4000 under a limit that holds a few of them at
# once but not one a core: at the default jobs each file waits for the
# memory its header says it needs, and with --jobs 8 the files that fail
# for memory are tried again with fewer at once; every file is written.
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
w = h = 4000
empty = b"\0" + b"\0\0" * w
block = b"\0" + b"\0\0" * (w // 4) + b"\x80\xff" * (w // 2) + b"\0\0" * (w - w // 4 - w // 2)
raw = b"".join(block if h // 4 <= y < 3 * h // 4 else empty for y in range(h))
ihdr = struct.pack(">IIBBBBB", w, h, 8, 4, 0, 0, 0)
import os
os.makedirs("many", exist_ok=True)
data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
        chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
for i in range(15):
    with open("many/f%02d.png" % i, "wb") as f:
        f.write(data)
PY
for jobs in "" "--jobs 8"; do
  rm -rf many-out
  set +e
  bash -c "ulimit -v 1500000; exec \"$devhost\" batch many --out-dir many-out $jobs" \
    >stdout.txt 2>stderr.txt
  status=$?
  set -e
  if [ "$status" -ne 0 ] || [ "$(ls many-out 2>/dev/null | wc -l)" -ne 15 ] ||
    [ -s stderr.txt ]; then
    echo "15 large layers at 1.5 GB ${jobs:-at the default jobs}: exit $status, $(ls many-out 2>/dev/null | wc -l) written: $(head -3 stderr.txt)" >&2
    failures=$((failures + 1))
  fi
done

# The limits run from too little to enough: both outcomes are seen.
if [ "$done_runs" -eq 0 ] || [ "$refused_runs" -eq 0 ]; then
  echo "expected refusals at the low limits and a render at the high ones" >&2
  failures=$((failures + 1))
fi
echo "memory limits: $done_runs rendered, $refused_runs refused with a message, $failures failures"
[ "$failures" -eq 0 ]
