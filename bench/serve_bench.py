#!/usr/bin/python3
"""The page's redraw times, measured in headless Chromium.

  serve_bench.py BUILD_DIR [ROUNDS]     (make bench-serve)

On the benchmarks' 1920 x 1080 layer (serve_bench_layer), moves Blur on the
page ROUNDS times each way and reports, from the page's performance marks,
the time from the control's change to the new picture painted: the full
render (a control let go) and the draft (a slider being dragged). Beside
them: the server's time for the two plug-in renders and the composition
(its X-Render-Milliseconds), and the plug-in's render through the entry
point (bevel_bench's render/1920x1080/blur:5) in the same run.
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "serve"))
from browser_test import browser, start_server, wait  # noqa: E402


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


def plugin_render_ms(build, work):
    out = os.path.join(work, "render-bench.json")
    subprocess.run(
        [os.path.join(build, "bench", "bevel_bench"),
         "--benchmark_filter=^render/1920x1080/blur:5/",
         "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true",
         "--benchmark_out=" + out, "--benchmark_out_format=json"],
        capture_output=True, text=True, check=True)
    with open(out) as f:
        report = json.load(f)
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[entry["time_unit"]]
            return entry["real_time"] * scale
    return float("nan")


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    devhost = os.path.join(build, "devhost", "devhost")
    work = tempfile.mkdtemp(prefix="serve-bench-")
    layer = os.path.join(work, "layer-1920x1080.png")
    subprocess.run([os.path.join(build, "bench", "serve_bench_layer"), layer],
                   check=True)
    server, address = start_server(devhost, layer, work)
    driver = None
    try:
        driver = browser(work, os.path.join(work, "profile"))
        driver.get(address)
        wait(driver, lambda d: d.execute_script(
            "return document.body.dataset.ready === 'true'"), "the page")
        wait(driver, lambda d: d.execute_script(
            "return window.devhostPage.drawn") >= 1, "the first picture")
        measure(driver, 3, False)  # warm-up
        full = measure(driver, rounds, False)
        draft = measure(driver, rounds, True)
    finally:
        if driver is not None:
            driver.quit()
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=30)
    plugin = plugin_render_ms(build, work)
    shutil.rmtree(work, ignore_errors=True)

    def line(name, redraws):
        ms = [r["ms"] for r in redraws]
        server_ms = [r["serverMs"] for r in redraws]
        print("%-6s redraw in the browser: median %6.1f ms (min %6.1f, max "
              "%6.1f); on the server: median %6.1f ms" % (
                  name, statistics.median(ms), min(ms), max(ms),
                  statistics.median(server_ms)))

    print("devhost serve, 1920 x 1080 benchmark layer, Blur about 5, %d "
          "redraws each:" % rounds)
    line("full", full)
    line("draft", draft)
    print("plug-in render alone (bevel_bench render/1920x1080/blur:5, "
          "median of 5): %.1f ms; the server's full picture is two renders "
          "and their composition" % plugin)


if __name__ == "__main__":
    main()
