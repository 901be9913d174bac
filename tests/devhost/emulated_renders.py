#!/usr/bin/env python3
"""The kernels' choice in the 64-bit release build on emulated processors.

Runs the golden renders (golden_renders.txt) through the release devhost
under qemu-x86_64 -cpu Nehalem (SSE4.2, no AVX), SandyBridge (AVX, no AVX2)
and Haswell (AVX2), each of which must give exactly the recorded checksums,
and asks bevel_bench under each model which kernel forms the dispatcher
allows: the AVX2 form on Haswell alone. A wrong cpuid or xgetbv bit, or an
AVX2 instruction reached without AVX2 (an illegal instruction), fails here
on any machine. The three models run at once.

  tests/devhost/emulated_renders.py DEVHOST BEVEL_BENCH [WORK_DIR]

The fixture layers are made here as fixture_layers.cpp makes them (the
same std::mt19937 draws), the demo layer by devhost demo itself.
"""
import concurrent.futures
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

MODELS = {"Nehalem": False, "SandyBridge": False, "Haswell": True}
HERE = pathlib.Path(__file__).resolve().parent


class Mt19937:
    """std::mt19937: 32-bit Mersenne Twister, seeded as the C++ one."""

    def __init__(self, seed):
        self.state = [seed & 0xFFFFFFFF]
        for i in range(1, 624):
            previous = self.state[-1]
            self.state.append(
                (1812433253 * (previous ^ (previous >> 30)) + i) & 0xFFFFFFFF)
        self.index = 624

    def __call__(self):
        if self.index == 624:
            s = self.state
            for i in range(624):
                y = (s[i] & 0x80000000) | (s[(i + 1) % 624] & 0x7FFFFFFF)
                s[i] = s[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        return y ^ (y >> 18)


def byte(draw):
    return draw() >> 24


# A layer: (width, height, [(alpha, red, green, blue)] row by row).
def blobs():
    draw = Mt19937(11)
    pixels = []
    for y in range(48):
        for x in range(64):
            red, green, blue = byte(draw), byte(draw), byte(draw)
            alpha = 0
            dx, dy = 4 * x + 2 - 80, 4 * y + 2 - 88
            d2 = dx * dx + dy * dy
            inner, outer = 40 * 40, 56 * 56
            if d2 <= inner:
                alpha = 255
            elif d2 < outer:
                alpha = 255 * (outer - d2) // (outer - inner)
            if 36 <= x < 58 and 10 <= y < 40:
                alpha = 70 if x == 36 else 140 if x == 37 else 200
            pixels.append((alpha, red, green, blue))
    return 64, 48, pixels


def random_layer(width, height, seed, alpha=None):
    draw = Mt19937(seed)
    pixels = []
    for _ in range(width * height):
        a = byte(draw) if alpha is None else alpha
        pixels.append((a, byte(draw), byte(draw), byte(draw)))
    return width, height, pixels


LAYERS = {
    "blobs": blobs,
    "noise": lambda: random_layer(24, 20, 7),
    "edge": lambda: random_layer(30, 20, 3, alpha=255),
    "dot": lambda: (1, 1, [(255, 200, 100, 50)]),
}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body))


def encode_png(layer):
    width, height, pixels = layer
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for a, r, g, b in pixels[y * width:(y + 1) * width]:
            rows += bytes((r, g, b, a))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


def decode_rgba8(data):
    """The RGBA bytes of an 8-bit RGBA PNG without interlace, as devhost
    writes them."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, bytearray(), None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    if header is None or header[2:5] != (8, 6, 0) or header[6] != 0:
        raise ValueError(f"not an 8-bit RGBA PNG without interlace: {header}")
    width, height = header[0], header[1]
    raw, stride = zlib.decompress(bytes(idat)), 4 * width
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            upper_left = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = (left if pa <= pb and pa <= pc else
                             up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 255
            elif kind != 0:
                raise ValueError(f"filter {kind}")
        out += line
        previous = line
    return bytes(out)


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for b in data:
        value = ((value ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


def golden_cases():
    cases = []
    for line in (HERE / "golden_renders.txt").read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, layer, checksum, options = (f.strip() for f in line.split("|"))
        cases.append((name, layer, checksum, options.split()))
    return cases


def emulated(model, argv, **kwargs):
    return subprocess.run(["qemu-x86_64", "-cpu", model] + argv,
                          capture_output=True, text=True, **kwargs)


def check_model(model, devhost, bench, work, inputs, cases):
    """The failures under one model, as lines of text."""
    failures = []
    listed = emulated(model, [bench, "--benchmark_list_tests",
                              "--benchmark_filter=^job/"])
    forms = {line.split("/")[1] for line in listed.stdout.splitlines()
             if line.startswith("job/")}
    if listed.returncode != 0 or not {"plain", "sse2"} <= forms:
        failures.append(f"{model}: bevel_bench lists the forms "
                        f"{sorted(forms)} (exit {listed.returncode})")
    elif ("avx2" in forms) != MODELS[model]:
        failures.append(f"{model}: the dispatcher allows {sorted(forms)}, "
                        f"AVX2 {'expected' if MODELS[model] else 'not expected'}")
    for name, layer, checksum, options in cases:
        output = work / f"{model}-{name}.png"
        run = emulated(model, [devhost, "render", str(inputs[layer]),
                               str(output)] + options)
        if run.returncode != 0:
            failures.append(f"{model} {name}: devhost exit {run.returncode} "
                            f"({'illegal instruction' if run.returncode == -4 else run.stderr.strip()})")
            continue
        got = fnv1a64(decode_rgba8(output.read_bytes()))
        if got != checksum:
            failures.append(f"{model} {name}: checksum {got}, recorded {checksum}")
    return failures


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: emulated_renders.py DEVHOST BEVEL_BENCH [WORK_DIR]")
    devhost = os.path.realpath(sys.argv[1])
    bench = os.path.realpath(sys.argv[2])
    if shutil.which("qemu-x86_64") is None:
        sys.exit("emulated renders: no qemu-x86_64 (the qemu-user package, tools/setup.sh)")
    owned = len(sys.argv) == 3
    work = pathlib.Path(tempfile.mkdtemp() if owned else sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    try:
        cases = golden_cases()
        inputs = {}
        for name, make in LAYERS.items():
            inputs[name] = work / f"{name}-layer.png"
            inputs[name].write_bytes(encode_png(make()))
        demo = subprocess.run([devhost, "demo", str(work)], capture_output=True,
                              text=True)
        if demo.returncode != 0:
            sys.exit(f"emulated renders: devhost demo: {demo.stderr.strip()}")
        inputs["demo"] = work / "demo-layer.png"
        missing = {layer for _, layer, _, _ in cases} - inputs.keys()
        if missing:
            sys.exit(f"emulated renders: no fixture layer {sorted(missing)}")
        with concurrent.futures.ThreadPoolExecutor(len(MODELS)) as pool:
            results = list(pool.map(
                lambda model: check_model(model, devhost, bench, work, inputs,
                                          cases), MODELS))
    finally:
        if owned:
            shutil.rmtree(work, ignore_errors=True)
    failures = [line for result in results for line in result]
    for line in failures:
        print(line, file=sys.stderr)
    print(f"emulated processors ({', '.join(MODELS)}): {len(cases)} golden "
          f"renders and the kernels' forms each, {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
