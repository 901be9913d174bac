#!/usr/bin/python3
"""The page's redraw times, measured in headless Chromium.

  serve_bench.py BUILD_DIR PAGE.html [ROUNDS]     (make bench-serve)

Opens the page (one file, every picture drawn by its own WebAssembly module)
on the benchmarks' 1920 x 1080 layer (serve_bench_layer), chosen with its
file input, and moves Blur ROUNDS times each way; from the page's
performance marks, the time from the control's change to the new picture
painted: the full redraw (a control let go) and the draft (a slider being
dragged). Then the same full redraw on a 3840 x 2160 layer. Beside them:
the module's own time for the picture (the two renders and their
composition), the plug-in's native render through the entry point in the
same run (bevel_bench's render/WxH/blur:5), and the module's size.
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "serve"))
from browser_test import browser, wait  # noqa: E402

# The goals: from a control's change to the picture on the screen.
GOALS = {"full 1920x1080": 25, "draft 1920x1080": 10, "full 3840x2160": 80}


def move(driver, value, draft):
    """Sets Blur as a drag (input events) or a release (change) would."""
    return driver.execute_script(
        "const blur = document.querySelector('[name=blur]');"
        "blur.value = arguments[0]; blur.typed.value = arguments[0];"
        "blur.dispatchEvent(new Event(arguments[1] ? 'input' : 'change'));"
        "return window.devhostPage.sent;", value, draft)


def measure(driver, rounds, draft):
    start = len(driver.execute_script("return window.devhostPage.redraws"))
    for i in range(rounds):
        # Alternate values, so that every request is a new picture.
        number = move(driver, "%.1f" % (4 + (i % 2) * 2.5 + i * 0.1), draft)
        wait(driver, lambda d: d.execute_script(
            "return window.devhostPage.redraws.length") >= start + i + 1 and
            int(d.execute_script("return window.devhostPage.drawn")) >= number,
            "redraw %d" % i)
    redraws = driver.execute_script("return window.devhostPage.redraws")
    return redraws[start:]


def choose_layer(driver, path):
    number = driver.execute_script("return window.devhostPage.sent")
    driver.find_element("name", "layer").send_keys(path)
    wait(driver, lambda d: d.execute_script(
        "return window.devhostPage.drawn") > number, "the layer " + path)


def native_render_ms(build, work):
    out = os.path.join(work, "render-bench.json")
    subprocess.run(
        [os.path.join(build, "bench", "bevel_bench"),
         "--benchmark_filter=^render/(1920x1080|3840x2160)/blur:5/",
         "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true",
         "--benchmark_out=" + out, "--benchmark_out_format=json"],
        capture_output=True, text=True, check=True)
    with open(out) as f:
        report = json.load(f)
    found = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[entry["time_unit"]]
            size = re.search(r"render/(\d+x\d+)/", entry["name"]).group(1)
            found[size] = entry["real_time"] * scale
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: serve_bench.py BUILD_DIR PAGE.html [ROUNDS]")
    build = os.path.abspath(sys.argv[1])
    page = os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    work = tempfile.mkdtemp(prefix="serve-bench-")
    layers = {}
    for width, height in ((1920, 1080), (3840, 2160)):
        layers[(width, height)] = os.path.join(work, "layer-%dx%d.png" % (width, height))
        subprocess.run([os.path.join(build, "bench", "serve_bench_layer"),
                        layers[(width, height)], str(width), str(height)], check=True)
    results = {}
    driver = None
    try:
        driver = browser(work, os.path.join(work, "profile"))
        driver.get("file://" + page)
        wait(driver, lambda d: d.execute_script(
            "return document.body.dataset.ready === 'true'"), "the page")
        simd = driver.execute_script("return window.devhostPage.simd")
        choose_layer(driver, layers[(1920, 1080)])
        measure(driver, 3, False)  # warm-up
        results["full 1920x1080"] = measure(driver, rounds, False)
        results["draft 1920x1080"] = measure(driver, rounds, True)
        choose_layer(driver, layers[(3840, 2160)])
        measure(driver, 2, False)
        results["full 3840x2160"] = measure(driver, max(5, rounds // 2), False)
    finally:
        if driver is not None:
            driver.quit()
    native = native_render_ms(build, work)
    shutil.rmtree(work, ignore_errors=True)

    print("The page from a file in headless Chromium, every picture drawn by "
          "its module (%s, %.2f MB page):" %
          ("WebAssembly SIMD" if simd else "plain WebAssembly",
           os.path.getsize(page) / 1e6))
    print("%-16s %28s %14s %8s" % ("", "change to screen, median", "module", "goal"))
    for name, redraws in results.items():
        ms = [r["ms"] for r in redraws]
        module_ms = [r["renderMs"] for r in redraws]
        print("%-16s %9.1f ms (min %5.1f, max %5.1f) %8.1f ms %5d ms%s" % (
            name, statistics.median(ms), min(ms), max(ms),
            statistics.median(module_ms), GOALS[name],
            "" if statistics.median(ms) <= GOALS[name] else "  (over)"))
    print("where the time went, medians (ms): its turn, the module's call, "
          "putImageData, the frame until painted")
    for name, redraws in results.items():
        print("%-16s %6.1f %6.1f %6.1f %6.1f" % tuple(
            [name] + [statistics.median(r[key] for r in redraws)
                      for key in ("waitMs", "callMs", "putMs", "paintMs")]))
    for size, ms in sorted(native.items()):
        print("native plug-in render alone (bevel_bench render/%s/blur:5, median "
              "of 5): %.1f ms; a full picture is two renders and their "
              "composition" % (size, ms))


if __name__ == "__main__":
    main()
