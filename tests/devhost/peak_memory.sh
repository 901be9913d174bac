#!/usr/bin/env bash
# The peak resident memory of a devhost render of a 3840 x 2160 layer, as a
# figure, held to one copy of the layer: the layer, the output and the
# plug-in's job buffers (five bytes a pixel), with a tenth to spare. Then a
# 16-tile sheet of a 1000 x 1000 layer, held to the sheet itself and the
# renders of about one tile at a time (each tile is placed as it is
# rendered): the sheet's pixels with a tenth to spare, twice the peak of one
# composite of the layer, and 16 MB. Last, a PNG of 200 MB (a private chunk
# the reader drops) on standard input, held to its bytes with a tenth and
# 16 MB to spare, as a file of it is: standard input is read in blocks.
#
#   tests/devhost/peak_memory.sh DEVHOST
set -euo pipefail
devhost=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$devhost" <<'PY'
import resource, struct, subprocess, sys, zlib

def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

w, h = 3840, 2160
empty = b"\0" + b"\0\0" * w
block = b"\0" + b"\0\0" * (w // 4) + b"\x80\xff" * (w // 2) + b"\0\0" * (w - w // 4 - w // 2)
raw = b"".join(block if h // 4 <= y < 3 * h // 4 else empty for y in range(h))
ihdr = struct.pack(">IIBBBBB", w, h, 8, 4, 0, 0, 0)
with open("4k.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

subprocess.run([sys.argv[1], "render", "4k.png", "out.png"], check=True,
               stdout=subprocess.DEVNULL)
peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
ow, oh = w + 12, h + 12  # the default Blur of 5 grows each side by 6
one_copy_mb = (4 * w * h + 4 * ow * oh + 5 * (ow + 1) * (oh + 1)) / 1048576.0
print("peak memory of a %d x %d render: %.0f MB (layer, output and job "
      "buffers: %.0f MB)" % (w, h, peak_mb, one_copy_mb))
if peak_mb > 1.1 * one_copy_mb + 16:
    print("more than one copy of the layer is kept", file=sys.stderr)
    sys.exit(1)

def peak_of(arguments):
    # Each run in a child of its own: RUSAGE_CHILDREN is the largest child.
    probe = ("import resource, subprocess, sys; subprocess.run(sys.argv[1:], "
             "check=True, stdout=subprocess.DEVNULL); print(resource."
             "getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", probe, sys.argv[1]] + arguments,
                         check=True, capture_output=True, text=True).stdout
    return int(out) / 1024.0

w = h = 1000
empty = b"\0" + b"\0\0" * w
disc = [b"\0" + b"".join(b"\x80\xff" if (x - 500) ** 2 + (y - 500) ** 2 < 350 ** 2
                          else b"\0\0" for x in range(w)) for y in range(h)]
ihdr = struct.pack(">IIBBBBB", w, h, 8, 4, 0, 0, 0)
with open("1k.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(b"".join(disc), 6)) + chunk(b"IEND", b""))
composite_mb = peak_of(["composite", "1k.png", "c.png", "--blur", "16"])
blurs = ",".join(str(b) for b in range(1, 17))
sheet_mb = peak_of(["sheet", "1k.png", "s.png", "--vary", "blur=" + blurs])
with open("s.png", "rb") as f:
    sw, sh = struct.unpack(">II", f.read(24)[16:24])
sheet_pixels_mb = 4 * sw * sh / 1048576.0
print("peak memory of a 16-tile sheet of a %d x %d layer: %.0f MB (the "
      "sheet %.0f MB, one composite's peak %.0f MB)" %
      (w, h, sheet_mb, sheet_pixels_mb, composite_mb))
if sheet_mb > 1.1 * sheet_pixels_mb + 2 * composite_mb + 16:
    print("the sheet keeps more than one tile's renders", file=sys.stderr)
    sys.exit(1)

stream_bytes = 200 << 20
with open("1k.png", "rb") as f:
    small = f.read()
with open("stream.png", "wb") as f:
    f.write(small[:33] + chunk(b"prVt", b"\7" * stream_bytes) + small[33:])
probe = ("import resource, subprocess, sys; subprocess.run(sys.argv[1:], "
         "check=True, stdin=open('stream.png', 'rb'), stdout=subprocess."
         "DEVNULL); print(resource.getrusage(resource.RUSAGE_CHILDREN)."
         "ru_maxrss)")
stream_mb = int(subprocess.run(
    [sys.executable, "-c", probe, sys.argv[1], "render", "-", "r.png"],
    check=True, capture_output=True, text=True).stdout) / 1024.0
print("peak memory of a render of a %.0f MB PNG from standard input: %.0f MB"
      % (stream_bytes / 1048576.0, stream_mb))
if stream_mb > 1.1 * stream_bytes / 1048576.0 + composite_mb + 16:
    print("standard input takes more than its PNG's bytes", file=sys.stderr)
    sys.exit(1)
PY
