"""What the page's browser tests share: the page opened from a file in
headless Chromium (tests/serve/browser_test.py's browser), PNG files made
and read without a library (devhost writes unfiltered RGBA rows), and the
module called in the page."""

import base64
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "serve"))
from browser_test import browser, check, fail, wait  # noqa: E402,F401


def png_file(width, height, rgba):
    """An 8-bit RGBA PNG of `rgba` (bytes, rows top to bottom)."""
    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xffffffff))
    row = width * 4
    raw = b"".join(b"\0" + rgba[y * row:(y + 1) * row] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def png_pixels(data):
    """(width, height, RGBA bytes) of an 8-bit RGBA PNG whose rows are all
    unfiltered or filtered Sub/Up/Average/Paeth (any PNG devhost writes)."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and colour == 6, "not 8-bit RGBA")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    row, out, previous = width * 4, bytearray(), bytearray(width * 4)
    for y in range(height):
        kind = raw[y * (row + 1)]
        line = bytearray(raw[y * (row + 1) + 1:(y + 1) * (row + 1)])
        for i in range(row if kind != 0 else 0):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else
                                      b if pb <= pc else c)) & 255
        out += line
        previous = line
    return width, height, bytes(out)


def open_page(driver, page):
    """Loads the page from its file and waits for its module."""
    driver.get("file://" + os.path.abspath(page))
    wait(driver, lambda d: d.execute_script(
        "return document.body.dataset.ready === 'true'"), "the page to start")


# Runs a list of cases in the page's module: each {layer: base64 PNG, name,
# settings, view, kind: 'download' | 'picture', draft}; answers base64 bytes
# (the PNG file, or the picture's RGBA) with the geometry, or the error.
RUN_CASES = """
const cases = arguments[0];
const engine = window.BevelEngine;
const toBase64 = (bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
};
const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
return cases.map((c) => {
  const layer = engine.loadLayer(fromBase64(c.layer), c.name);
  if (layer.error !== undefined) {
    return {error: layer.error};
  }
  if (c.kind === 'download') {
    const file = engine.downloadPng(c.settings, c.view);
    return file.error !== undefined ? file : {bytes: toBase64(file)};
  }
  const p = engine.picture(c.settings, {view: c.view, draft: c.draft});
  return p.error !== undefined ? p :
      {bytes: toBase64(new Uint8Array(p.rgba.buffer)), width: p.width,
       height: p.height, reduced: p.reduced};
});
"""


def run_cases(driver, cases):
    answers = driver.execute_script(RUN_CASES, cases)
    for answer in answers:
        if "bytes" in answer:
            answer["bytes"] = base64.b64decode(answer["bytes"])
    return answers
