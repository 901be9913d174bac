#!/usr/bin/python3
"""The page's module against the native devhost, byte for byte.

  byte_table_test.py DEVHOST PAGE.html WORK_DIR [CASES] [SEED]

Opens the page from its file in headless Chromium (no server) and runs a
table of random cases (CASES, default 400, from SEED) in the page's module:
layers from 1 to 600 pixels a side (one pixel, a line, a square, opaque and
partly transparent), every effect parameter over its whole range with the
ends drawn more often, the downsample ratios (one for both directions, one
each, and --scale), both sides, the composite's colours, modes, opacities
and backgrounds, the side-by-side row, and alpha from luminance. Each case's
Download PNG must be byte-identical to what `devhost composite` (or
`devhost render` for a single side) writes with the same options, and a
refusal (ten cases just past the ends) must be the command line's own
message. Every fourth case's picture as the page shows it must be the
pixels of that file, and the drafts of layers big enough to be reduced (1/2
to 1/16) the pixels of `devhost composite --scale 1/D`. Every mismatch is
listed; any fails the test.
"""

import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

from page_support import (browser, check, fail, open_page, png_file,
                          png_pixels, run_cases)

MODES = ["normal", "screen", "multiply"]


def layer_pixels(rng, width, height, kind):
    """RGBA bytes: shapes with soft and hard edges over transparency, or a
    picture with no transparency at all (for alpha from luminance)."""
    out = bytearray(width * height * 4)
    background = [rng.randrange(256) for _ in range(3)]
    opaque = kind == "opaque"
    shapes = []
    for _ in range(rng.randint(1, 4)):
        shapes.append((rng.uniform(-0.2, 1.2) * width, rng.uniform(-0.2, 1.2) * height,
                       rng.uniform(0.05, 0.7) * max(width, height) + 0.5,
                       [rng.randrange(256) for _ in range(3)],
                       rng.choice([0, 1.5, 6]), rng.choice([255, 255, 180])))
    for y in range(height):
        for x in range(width):
            colour, alpha = background, (255 if opaque else 0)
            for cx, cy, radius, fill, soft, most in shapes:
                distance = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                inside = radius - distance
                if inside <= 0:
                    continue
                a = most if soft == 0 or inside >= soft else int(most * inside / soft)
                if a > 0:
                    colour = fill
                    alpha = max(alpha, a)
            i = (y * width + x) * 4
            out[i:i + 4] = bytes(colour) + bytes([alpha])
    if kind == "clear":
        out[3::4] = bytes(width * height)
    return bytes(out)


def make_layers(rng, work):
    sizes = [(1, 1), (1, 600), (600, 1), (600, 600), (2, 3), (17, 1), (300, 200)]
    while len(sizes) < 36:
        side = rng.choice([8, 40, 120, 600])
        sizes.append((rng.randint(1, side), rng.randint(1, side)))
    layers = []
    for i, (width, height) in enumerate(sizes):
        kind = "opaque" if i % 6 == 3 else "clear" if i == 5 else "shapes"
        name = "layer%02d.png" % i
        data = png_file(width, height, layer_pixels(rng, width, height, kind))
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        layers.append({"name": name, "width": width, "height": height,
                       "data": data, "opaque": kind != "shapes"})
    return layers


def blocks_pixels(rng, width, height):
    """RGBA bytes of soft-edged blocks, made a row pattern at a time (the
    large draft layers, too many pixels to make one by one)."""
    patterns = []
    for _ in range(4):
        row = bytearray(width * 4)
        for _ in range(rng.randint(2, 6)):
            start = rng.randrange(width)
            end = min(width, start + rng.randint(width // 20, width // 4))
            colour = bytes(rng.randrange(256) for _ in range(3))
            for x in range(start, end):
                edge = min(x - start, end - 1 - x, 8)
                row[x * 4:x * 4 + 4] = colour + bytes([min(255, 40 + edge * 27)])
        patterns.append(bytes(row))
    rows = []
    band = max(1, height // 9)
    for y in range(height):
        rows.append(patterns[(y // band) % 4] if (y // band) % 3 else bytes(width * 4))
    return b"".join(rows)


def make_draft_layers(rng, work):
    """Layers past the draft's 300000 pixels: reduced 1/2, 1/4, 1/8, 1/16."""
    layers = []
    for i, (width, height, denominator) in enumerate(
            [(1000, 700, 2), (2000, 1300, 4), (3000, 2000, 8), (5000, 4000, 16)]):
        name = "draft%d.png" % i
        pixels = (layer_pixels(rng, width, height, "shapes") if denominator <= 2
                  else blocks_pixels(rng, width, height))
        data = png_file(width, height, pixels)
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        layers.append({"name": name, "width": width, "height": height,
                       "data": data, "denominator": denominator})
    return layers


def number(rng, low, high, digits):
    roll = rng.random()
    value = low if roll < 0.1 else high if roll < 0.2 else rng.uniform(low, high)
    return "%.*f" % (digits, value)


def colour(rng):
    return "#%06x" % rng.randrange(1 << 24)


def ratio(rng):
    return rng.choice(["1/1", "1/2", "1/3", "1/4", "1/8", "1/16", "2/3", "3/4", "5/7",
                       "1/5"])


def effect_settings(rng):
    settings = {}
    roll = rng.random()
    settings["angle"] = ("-32768" if roll < 0.04 else "32767.99998" if roll < 0.08
                         else rng.choice(["-180", "360", "0", "90"]) if roll < 0.25
                         else "%.3f" % rng.uniform(-720, 720))
    settings["depth"] = number(rng, 1, 20, 1)
    settings["blur"] = number(rng, 0, 50, 1)
    settings["direction"] = rng.choice(["up", "down"])
    settings["style"] = rng.choice(["emboss", "pillow-emboss"])
    roll = rng.random()
    if roll < 0.12:
        settings["downsample"] = ratio(rng)
    elif roll < 0.2:
        settings["downsample-x"] = ratio(rng)
        settings["downsample-y"] = ratio(rng)
    elif roll < 0.28:
        settings["scale"] = ratio(rng)
    # Leave some out: the defaults (the two directions' ratios go together).
    for key in list(settings):
        if key != "downsample-y" and rng.random() < 0.15:
            del settings[key]
            if key == "downsample-x":
                del settings["downsample-y"]
    return settings


def composite_settings(rng):
    settings = {
        "highlight-color": colour(rng), "shadow-color": colour(rng),
        "highlight-mode": rng.choice(MODES), "shadow-mode": rng.choice(MODES),
        "highlight-opacity": str(rng.choice([0, 100, rng.randint(0, 100)])),
        "shadow-opacity": str(rng.choice([0, 100, rng.randint(0, 100)])),
        "background": rng.choice(["checker", "none", colour(rng), "white"]),
    }
    for key in list(settings):
        if rng.random() < 0.2:
            del settings[key]
    return settings


def make_cases(rng, layers, count):
    cases = []
    for i in range(count):
        layer = rng.choice(layers)
        settings = effect_settings(rng)
        roll = rng.random()
        if roll < 0.22:
            command, view = "render", "render"
            settings["color"] = colour(rng)
            settings["show"] = rng.choice(["highlight", "shadow"])
        else:
            command = "composite"
            view = "side-by-side" if roll < 0.4 else "composite"
            settings.update(composite_settings(rng))
        if layer["opaque"] and rng.random() < 0.7 or rng.random() < 0.08:
            settings["alpha-from"] = "luminance"
        cases.append({"number": i, "layer": layer, "command": command,
                      "view": view, "settings": settings})
    # Just past the ends: refused by both, with the same message.
    for key, value in (("depth", "20.1"), ("depth", "0.9"), ("blur", "50.1"),
                       ("blur", "-0.1"), ("angle", "32768"), ("angle", "-32768.1"),
                       ("highlight-opacity", "101"), ("downsample", "0/1"),
                       ("direction", "sideways"), ("shadow-mode", "overlay")):
        cases.append({"number": len(cases), "layer": rng.choice(layers),
                      "command": "composite", "view": "composite",
                      "settings": {key: value}})
    return cases


def native(devhost, work, case, out_name):
    words = [devhost, case["command"], case["layer"]["name"], out_name]
    if case["view"] == "side-by-side":
        words.append("--side-by-side")
    for key, value in case["settings"].items():
        words += ["--" + key, value]
    run = subprocess.run(words, cwd=work, capture_output=True)
    out = os.path.join(work, out_name)
    data = None
    if run.returncode == 0:
        with open(out, "rb") as f:
            data = f.read()
        os.remove(out)
    lines = run.stderr.decode(errors="replace").splitlines()
    return {"code": run.returncode, "bytes": data,
            "error": lines[0] if lines else "", "words": words[1:]}


def shown(case):
    return "devhost " + " ".join(native_words(case))


def native_words(case):
    words = [case["command"], case["layer"]["name"], "OUT.png"]
    if case["view"] == "side-by-side":
        words.append("--side-by-side")
    for key, value in case["settings"].items():
        words += ["--" + key, "'%s'" % value if value.startswith("#") else value]
    return words


def main():
    if len(sys.argv) < 4:
        fail("usage: byte_table_test.py DEVHOST PAGE.html WORK_DIR [CASES] [SEED]")
    devhost, page, work_root = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 400
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else 28
    devhost = os.path.abspath(devhost)
    os.makedirs(work_root, exist_ok=True)
    work = tempfile.mkdtemp(prefix="page-bytes-", dir=os.path.abspath(work_root))
    rng = random.Random(seed)
    layers = make_layers(rng, work)
    drafts = make_draft_layers(rng, work)
    cases = make_cases(rng, layers, count)

    # The native outputs, several at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        expected = list(pool.map(
            lambda c: native(devhost, work, c, "out%04d.png" % c["number"]), cases))
        draft_expected = list(pool.map(
            lambda d: native(devhost, work, {
                "command": "composite", "layer": d, "view": "composite",
                "settings": {"scale": "1/%d" % d["denominator"], "blur": "7.5",
                             "direction": "up"}}, "%s-out.png" % d["name"]), drafts))

    profile = tempfile.mkdtemp(prefix="page-profile-", dir=os.path.abspath(work_root))
    driver = browser(work, profile)
    mismatches = []
    try:
        open_page(driver, page)
        import base64
        for start in range(0, len(cases), 8):
            batch = cases[start:start + 8]
            answers = run_cases(driver, [{
                "layer": base64.b64encode(c["layer"]["data"]).decode(),
                "name": c["layer"]["name"], "settings": c["settings"],
                "view": c["view"], "kind": "download"} for c in batch])
            for case, answer, want in zip(batch, answers, expected[start:start + 8]):
                if want["code"] == 0:
                    if answer.get("bytes") != want["bytes"]:
                        got = ("an error: " + answer["error"]) if "error" in answer \
                            else "%d bytes" % len(answer["bytes"])
                        mismatches.append("%s: the page gave %s, devhost %d bytes" %
                                          (shown(case), got, len(want["bytes"])))
                elif answer.get("error") != want["error"]:
                    mismatches.append("%s: devhost refused it (%s); the page gave %s" %
                                      (shown(case), want["error"],
                                       answer.get("error", "a picture")))
        # Every fourth picture as the page draws it: the pixels of the file.
        shown_cases = [(c, w) for c, w in zip(cases, expected)
                       if c["number"] % 4 == 0 and w["code"] == 0 and
                       c["view"] != "render"]
        for start in range(0, len(shown_cases), 8):
            batch = shown_cases[start:start + 8]
            answers = run_cases(driver, [{
                "layer": base64.b64encode(c["layer"]["data"]).decode(),
                "name": c["layer"]["name"], "settings": c["settings"],
                "view": c["view"], "kind": "picture", "draft": False}
                for c, _ in batch])
            for (case, want), answer in zip(batch, answers):
                width, height, rgba = png_pixels(want["bytes"])
                if (answer.get("width"), answer.get("height")) != (width, height) or \
                        answer.get("bytes") != rgba:
                    mismatches.append("%s: the picture shown is not the file's pixels" %
                                      shown(case))
        refused = sum(1 for w in expected if w["code"] != 0)
        # Drafts: the reduced render, as --scale 1/D gives it.
        answers = []
        for d in drafts:
            answers += run_cases(driver, [{
                "layer": base64.b64encode(d["data"]).decode(), "name": d["name"],
                "settings": {"blur": "7.5", "direction": "up"}, "view": "composite",
                "kind": "picture", "draft": True}])
        for d, answer, want in zip(drafts, answers, draft_expected):
            check(want["code"] == 0, "devhost composite --scale failed: " + want["error"])
            width, height, rgba = png_pixels(want["bytes"])
            if answer.get("reduced") != [1, d["denominator"]] or \
                    (answer.get("width"), answer.get("height")) != (width, height) or \
                    answer.get("bytes") != rgba:
                mismatches.append("the draft of %s (%d x %d) is not devhost composite "
                                  "--scale 1/%d" % (d["name"], d["width"], d["height"],
                                                    d["denominator"]))
    finally:
        driver.quit()
    for line in mismatches[:40]:
        print("MISMATCH: " + line, file=sys.stderr)
    check(not mismatches, "%d of %d cases differ from the native devhost" %
          (len(mismatches), len(cases) + len(drafts)))
    check(refused >= 10, "the cases past the ends were not refused")
    check(refused < len(cases) // 4,
          "%d of %d cases were refused: the table tests too little" % (refused, len(cases)))
    print("page module = native devhost: %d cases (%d refused alike), %d of them "
          "also as shown, and %d drafts, seed %d" % (len(cases), refused,
                                                     len(shown_cases), len(drafts), seed))
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
