#!/usr/bin/python3
"""The page opened from a file, with no server, in headless Chromium.

  file_page_test.py DEVHOST PAGE.html WORK_DIR

The page starts on the demo layer drawn by its own module; with settings
changed through its controls, Download PNG (a browser download) is
byte-identical to `devhost composite out/demo-layer.png` with those
settings, as is what the page's Command writes when a shell runs it as it
stands, and the side-by-side row's to `--side-by-side`; a PNG chosen
with the file input becomes the layer (read by libspng in the module), and
a damaged one gets the command line's message; and the page asks nothing of
any server.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from page_support import browser, check, fail, open_page
from browser_test import downloaded, wait_full_after, drawn, sent, wait  # noqa: E402
from selenium.webdriver.common.by import By

# Settings changed through the controls, as the command line's options.
CHANGES = [("blur", "12.5"), ("angle", "33"), ("direction", "up"),
           ("highlight-color", "#ff0000"), ("shadow-mode", "normal"),
           ("shadow-opacity", "40")]


def set_control(driver, option, value):
    driver.execute_script(
        "const input = document.querySelector('[name=\"' + arguments[0] + '\"]');"
        "input.value = arguments[1];"
        "if (input.typed) { input.typed.value = arguments[1]; }"
        "input.dispatchEvent(new Event('change', {bubbles: true}));",
        option, value)


def devhost_word(path):
    return "'" + path.replace("'", "'\\''") + "'"


def composite(devhost, work, extra):
    out = os.path.join(work, "expected.png")
    words = [devhost, "composite", "out/demo-layer.png", out]
    for option, value in CHANGES:
        words += ["--" + option, value]
    run = subprocess.run(words + extra, cwd=work, capture_output=True, text=True)
    check(run.returncode == 0, "devhost composite failed: " + run.stderr)
    with open(out, "rb") as f:
        return f.read()


def main():
    if len(sys.argv) != 4:
        fail("usage: file_page_test.py DEVHOST PAGE.html WORK_DIR")
    devhost = os.path.abspath(sys.argv[1])
    page = os.path.abspath(sys.argv[2])
    os.makedirs(sys.argv[3], exist_ok=True)
    work = tempfile.mkdtemp(prefix="page-file-", dir=os.path.abspath(sys.argv[3]))
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    subprocess.run([devhost, "demo", os.path.join(work, "out")], check=True,
                   capture_output=True)
    driver = browser(downloads, os.path.join(work, "profile"))
    try:
        open_page(driver, page)
        first = wait_full_after(driver, 0, "the first picture")
        name = driver.find_element(By.ID, "layer-name").text
        check(name.startswith("out/demo-layer.png (480 x 270)"),
              "the demo layer: " + name)

        for option, value in CHANGES:
            set_control(driver, option, value)
        wait_full_after(driver, first, "the picture of the new settings")
        check(drawn(driver)[0] == sent(driver), "the newest settings drawn")
        driver.find_element(By.ID, "download").click()
        got = downloaded(downloads, "bevel.png")
        check(got == composite(devhost, work, []),
              "Download PNG differs from devhost composite with the same settings")
        # The page's Command, run by a shell as it stands (the colour's # must
        # reach devhost, not start a comment), writes the same bytes.
        driver.find_element(By.ID, "show-command").click()
        line = driver.find_element(By.ID, "command").text
        check(line.startswith("devhost composite ") and "#ff0000" in line,
              "the Command: " + line)
        run = subprocess.run(["bash", "-c", devhost_word(devhost) + line[len("devhost"):]],
                             cwd=work, capture_output=True, text=True)
        check(run.returncode == 0, "the page's Command failed: " + run.stderr)
        with open(os.path.join(work, "bevel.png"), "rb") as f:
            check(f.read() == got, "the page's Command differs from Download PNG: " + line)

        number = sent(driver)
        driver.find_element(By.CSS_SELECTOR, "[data-view=side-by-side]").click()
        wait_full_after(driver, number, "the side-by-side row")
        os.remove(os.path.join(downloads, "bevel.png"))
        driver.find_element(By.ID, "download").click()
        got = downloaded(downloads, "bevel.png")
        check(got == composite(devhost, work, ["--side-by-side"]),
              "the side-by-side Download PNG differs from composite --side-by-side")

        # Another layer from the file input, then a damaged one.
        number = sent(driver)
        driver.find_element(By.NAME, "layer").send_keys(
            os.path.join(work, "out", "demo.png"))
        wait_full_after(driver, number, "the chosen layer's picture")
        name = driver.find_element(By.ID, "layer-name").text
        check(name.startswith("demo.png"), "the chosen layer: " + name)
        with open(os.path.join(work, "out", "demo.png"), "rb") as f:
            good = f.read()
        damaged = os.path.join(work, "damaged.png")
        with open(damaged, "wb") as f:
            f.write(good[:len(good) // 3])
        cli = subprocess.run([devhost, "render", "damaged.png", "x.png"], cwd=work,
                             capture_output=True, text=True)
        check(cli.returncode == 2, "the command line refuses the damaged file")
        driver.find_element(By.NAME, "layer").send_keys(damaged)
        wait(driver, lambda d: d.find_element(By.ID, "message").is_displayed(),
             "the damaged file's message")
        message = driver.find_element(By.ID, "message").text
        check(message == cli.stderr.strip(), "the page says %r, the command line %r" %
              (message, cli.stderr.strip()))
        name = driver.find_element(By.ID, "layer-name").text
        check(name.startswith("demo.png"), "the layer before stays: " + name)

        # Nothing asked of a server: every resource the page took is its own.
        fetched = driver.execute_script(
            "return performance.getEntriesByType('resource').map((e) => e.name)"
            ".filter((n) => !n.startsWith('data:') && !n.startsWith('blob:'))")
        check(fetched == [], "the page fetched %s" % fetched)
    finally:
        driver.quit()
    shutil.rmtree(work, ignore_errors=True)
    print("file page test passed")


if __name__ == "__main__":
    main()
