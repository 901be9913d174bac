#!/usr/bin/python3
"""Makes the page one self-contained HTML file (make page).

  make_page.py ENGINE.js OUT.html

Every stylesheet and script that index.html names beside it (<link
rel="stylesheet" href="X"> and <script src="X">) is put into the page
itself, read from devhost/page/; bevel_engine.js is the module built by the
wasm preset (ENGINE.js, the WebAssembly inside it as base64). The page then
opens from a file with nothing else, and devhost serve hands out the same
file. The output depends on the inputs alone, so that a fresh build can be
compared with the copy in docs/.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def inline(html, engine):
    def script(match):
        name = match.group(1)
        text = engine if name == "bevel_engine.js" else read(os.path.join(HERE, name))
        if "</script" in text.lower():
            raise SystemExit("make_page: %s holds </script, which would end "
                             "its element early" % name)
        return "<script>/* %s */\n%s\n</script>" % (name, text)

    def style(match):
        name = match.group(1)
        text = read(os.path.join(HERE, name))
        if "</style" in text.lower():
            raise SystemExit("make_page: %s holds </style" % name)
        return "<style>/* %s */\n%s\n</style>" % (name, text)

    # A script or stylesheet beside index.html that it does not name would
    # be left out of the page unnoticed.
    named = set(re.findall(r'<script src="([A-Za-z0-9_.-]+)"></script>', html) +
                re.findall(r'<link rel="stylesheet" href="([A-Za-z0-9_.-]+)">', html))
    unnamed = sorted(f for f in os.listdir(HERE)
                     if f.endswith((".js", ".css")) and f not in named)
    if unnamed:
        raise SystemExit("make_page: index.html does not name %s" %
                         ", ".join(unnamed))
    html = re.sub(r'<script src="([A-Za-z0-9_.-]+)"></script>', script, html)
    html = re.sub(r'<link rel="stylesheet" href="([A-Za-z0-9_.-]+)">', style, html)
    left = re.search(r'<script src=|<link rel="stylesheet"', html)
    if left:
        raise SystemExit("make_page: index.html names a file it cannot take in: %s"
                         % html[left.start():left.start() + 80])
    return html


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: make_page.py ENGINE.js OUT.html")
    engine_path, out = sys.argv[1:]
    page = inline(read(os.path.join(HERE, "index.html")), read(engine_path))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    # Written whole, then moved into place.
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
