#!/usr/bin/python3
"""devhost serve in a real browser: headless Chromium driven by Selenium.

  browser_test.py DEVHOST WORK_DIR [SCREENSHOT.png]
                  [--server-command "PROGRAM [ARGS...]"]

With --server-command, the server is started as that command (split as a
shell would) followed by `serve LAYER --port 0`, e.g. devhost.exe under
wine, and stopped with SIGINT (wine turns it into the console's Ctrl-C; it
passes no SIGTERM on to a Windows program); DEVHOST still runs the rest.

Starts `devhost serve --port 0` on a layer, loads the page, and checks that
its controls are what `devhost info --json` declares, that moving Blur (by
dragging) and Angle (by keys) redraws the picture (a draft while dragging,
the full render on release) with the layer kept still, that the address
keeps the settings, that "Download PNG" gives the bytes `devhost composite`
writes for the command the page shows (and for the page's settings file,
and for the PNG's own settings), and that a damaged file dropped on the
picture gets the command line's message while the server goes on.
"""

import base64
import hashlib
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

TIMEOUT = 60


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def check(condition, what):
    if not condition:
        fail(what)


def start_server(command, layer, cwd):
    """Starts COMMAND (devhost's path, or a list of words) serve LAYER."""
    if isinstance(command, str):
        command = [command]
    server = subprocess.Popen(
        command + ["serve", layer, "--port", "0"], cwd=cwd,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = server.stdout.readline().strip()
    check(line.startswith("serving http://127.0.0.1:") and line.endswith("/"),
          "serve printed %r" % line)
    return server, line[len("serving "):]


def browser(download_dir, profile):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1400,900",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {
        "download.default_directory": download_dir,
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
        "behavior": "allow", "downloadPath": download_dir})
    return driver


def wait(driver, condition, what):
    try:
        return WebDriverWait(driver, TIMEOUT, poll_frequency=0.05).until(
            lambda d: condition(d))
    except Exception:
        fail("timed out waiting for " + what + "; message: " +
             driver.execute_script(
                 "return document.getElementById('message').textContent"))


def drawn(driver):
    return driver.execute_script(
        "const c = document.getElementById('picture');"
        "return [Number(c.dataset.drawn || 0), c.dataset.draft];")


def sent(driver):
    """The number of render requests the page has made so far."""
    return driver.execute_script("return window.devhostPage.sent;")


def picture_digest(driver):
    return driver.execute_script(
        "return document.getElementById('picture').toDataURL();")


def layer_corner(driver):
    """Where the layer's top-left corner is on the screen."""
    return driver.execute_script(
        "const p = window.devhostPage.picture;"
        "const c = document.getElementById('picture');"
        "const r = c.getBoundingClientRect();"
        "const unit = r.width / p.width;"
        "return [r.left + p.layerX * unit, r.top + p.layerY * unit];")


def wait_full_after(driver, number, what):
    """Waits for a full (not draft) picture newer than request `number`."""
    wait(driver, lambda d: drawn(d)[0] > number and drawn(d)[1] == "false",
         what)
    return drawn(driver)[0]


def check_controls(driver, info):
    for entry in info["parameters"] + info["composite"]:
        option = entry["option"]
        found = driver.find_elements(By.NAME, option)
        if option in ("color", "show"):
            check(not found, "the composite page has no --%s control" % option)
            continue
        check(len(found) == 1, "one control named %s" % option)
        control = found[0]
        value = control.get_attribute("value")
        kind = entry["kind"]
        if kind == "slider":
            check(float(control.get_attribute("min")) == entry["slider-min"] and
                  float(control.get_attribute("max")) == entry["slider-max"],
                  "%s's range" % option)
            check(float(control.get_attribute("step")) ==
                  10 ** -entry["precision"], "%s's step" % option)
            check(float(value) == entry["default"], "%s's default" % option)
        elif kind in ("angle", "percent"):
            check(float(value) == entry["default"], "%s's default" % option)
        elif kind == "color":
            check(value == entry["default"], "%s's default" % option)
        else:
            words = [o.get_attribute("value")
                     for o in control.find_elements(By.TAG_NAME, "option")]
            check(words[:len(entry["choices"])] == entry["choices"],
                  "%s's choices %s" % (option, words))
            check(value == entry["default"], "%s's default" % option)


def run_page_command(driver, devhost, out_dir):
    driver.find_element(By.ID, "show-command").click()
    line = driver.find_element(By.ID, "command").text
    words = shlex.split(line)
    check(words[:2] == ["devhost", "composite"], "the command: " + line)
    words[0] = devhost
    result = subprocess.run(words, cwd=out_dir, capture_output=True,
                            text=True)
    check(result.returncode == 0, "the page's command failed: " +
          result.stderr)
    with open(os.path.join(out_dir, words[3]), "rb") as f:
        return line, f.read()


def downloaded(download_dir, name):
    path = os.path.join(download_dir, name)
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            with open(path, "rb") as f:
                data = f.read()
            if data:
                return data
        time.sleep(0.05)
    fail("no download of " + name)


def drop_file(driver, name, data):
    driver.execute_script(
        "const bytes = Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0));"
        "const transfer = new DataTransfer();"
        "transfer.items.add(new File([bytes], arguments[0], {type: 'image/png'}));"
        "const frame = document.getElementById('stage-frame');"
        "for (const kind of ['dragover', 'drop']) {"
        "  frame.dispatchEvent(new DragEvent(kind, {dataTransfer: transfer,"
        "                                            bubbles: true, cancelable: true}));"
        "}", name, base64.b64encode(data).decode())


def main():
    args = sys.argv[1:]
    server_command = None
    if "--server-command" in args:
        at = args.index("--server-command")
        server_command = shlex.split(args[at + 1])
        del args[at:at + 2]
    devhost = os.path.abspath(args[0])
    work = os.path.abspath(args[1])
    screenshot = args[2] if len(args) > 2 else None
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    layers = os.path.join(work, "layers")
    downloads = os.path.join(work, "downloads")
    commands = os.path.join(work, "commands")
    for folder in (layers, downloads, commands):
        os.makedirs(folder)
    subprocess.run([devhost, "demo", layers], check=True, capture_output=True)
    layer = os.path.join(layers, "demo-layer.png")
    info = json.loads(subprocess.run([devhost, "info", "--json"], check=True,
                                     capture_output=True, text=True).stdout)

    server, address = start_server(server_command or [devhost], layer, work)
    profile = tempfile.mkdtemp(prefix="serve-browser-", dir=work)
    driver = None
    try:
        driver = browser(downloads, profile)
        driver.get(address)
        wait(driver, lambda d: d.execute_script(
            "return document.body.dataset.ready === 'true'"), "the page")
        check_controls(driver, info)
        first = wait_full_after(driver, 0, "the first picture")
        before = picture_digest(driver)
        corner = layer_corner(driver)

        # Blur dragged: drafts while the slider is held, the full render on
        # release, and the layer where it was.
        blur = driver.find_element(By.NAME, "blur")
        actions = ActionChains(driver)
        actions.click_and_hold(blur).move_by_offset(20, 0).perform()
        wait(driver, lambda d: drawn(d)[1] == "true" and drawn(d)[0] > first,
             "a draft while Blur is dragged")
        dragged = sent(driver)
        ActionChains(driver).move_by_offset(25, 0).release().perform()
        after_blur = wait_full_after(driver, dragged,
                                     "the full render after Blur")
        blur_value = float(blur.get_attribute("value"))
        check(blur_value > 5, "Blur moved (%s)" % blur_value)
        check(picture_digest(driver) != before, "the picture changed with Blur")
        moved = layer_corner(driver)
        check(abs(moved[0] - corner[0]) < 1 and abs(moved[1] - corner[1]) < 1,
              "the layer stays still while Blur grows (%s, then %s)" %
              (corner, moved))

        # Angle by keys.
        angle = driver.find_element(By.NAME, "angle")
        shown = picture_digest(driver)
        angle.send_keys(Keys.HOME)
        wait_full_after(driver, after_blur, "the full render after Angle")
        check(float(angle.get_attribute("value")) == -180, "Angle moved")
        check(picture_digest(driver) != shown, "the picture changed with Angle")

        # The address keeps the settings: a bookmark opens the same ones.
        url = driver.current_url
        check("blur=" in url and "angle=-180" in url, "the address: " + url)

        # Download PNG against devhost composite run as the page says.
        driver.find_element(By.ID, "download").click()
        png = downloaded(downloads, "bevel.png")
        line, expected = run_page_command(driver, devhost, commands)
        check(png == expected, "Download PNG differs from `%s` (%s, %s)" % (
            line, hashlib.sha256(png).hexdigest(),
            hashlib.sha256(expected).hexdigest()))

        # The page's settings file, and the PNG's own settings, give the
        # same bytes through the command line.
        driver.find_element(By.ID, "download-settings").click()
        downloaded(downloads, "bevel-settings.json")
        for how in (["--settings", os.path.join(downloads,
                                                "bevel-settings.json")],
                    ["--settings-from", os.path.join(downloads, "bevel.png")]):
            out = os.path.join(commands, "from-file.png")
            subprocess.run([devhost, "composite", layer, out] + how,
                           check=True, capture_output=True)
            with open(out, "rb") as f:
                check(f.read() == png, "composite %s differs from the "
                      "page's Download PNG" % how[0])

        driver.get("about:blank")
        driver.get(url)
        wait(driver, lambda d: d.execute_script(
            "return document.body.dataset.ready === 'true'"), "the bookmark")
        wait_full_after(driver, 0, "the bookmark's picture")
        check(float(driver.find_element(By.NAME, "blur").get_attribute(
            "value")) == blur_value, "the bookmark's Blur")
        # The bookmark's settings give the same bytes again.
        os.remove(os.path.join(downloads, "bevel.png"))
        driver.find_element(By.ID, "download").click()
        check(downloaded(downloads, "bevel.png") == expected,
              "the bookmark's Download PNG")

        # A damaged file dropped on the picture: the command line's message.
        with open(os.path.join(layers, "demo.png"), "rb") as f:
            good = f.read()
        damaged = good[:len(good) // 2]
        with open(os.path.join(commands, "damaged.png"), "wb") as f:
            f.write(damaged)
        cli = subprocess.run([devhost, "render", "damaged.png", "x.png"],
                             cwd=commands, capture_output=True, text=True)
        check(cli.returncode == 2, "the CLI refuses the damaged file")
        drop_file(driver, "damaged.png", damaged)
        wait(driver, lambda d: d.find_element(By.ID, "message").is_displayed(),
             "the damaged file's message")
        message = driver.find_element(By.ID, "message").text
        check(message == cli.stderr.strip(),
              "the page says %r, the command line %r" % (message,
                                                         cli.stderr.strip()))
        check(server.poll() is None, "the server goes on")

        # A good file through the file input replaces the layer.
        number = sent(driver)
        driver.find_element(By.NAME, "layer").send_keys(
            os.path.join(layers, "demo.png"))
        wait_full_after(driver, number, "the new layer's picture")
        check(not driver.find_element(By.ID, "message").is_displayed(),
              "the message goes once a picture is drawn")
        name = driver.find_element(By.ID, "layer-name").text
        check(name.startswith("demo.png"), "the layer's name: " + name)

        if screenshot:
            driver.get(address + "#blur=8.0&angle=135&direction=up")
            wait(driver, lambda d: d.execute_script(
                "return document.body.dataset.ready === 'true'"), "the page")
            # The first layer again, for the picture the README shows.
            driver.find_element(By.NAME, "layer").send_keys(layer)
            wait(driver, lambda d: d.find_element(
                By.ID, "layer-name").text.startswith("demo-layer.png"),
                "the demo layer")
            wait_full_after(driver, sent(driver) - 1, "the screenshot's picture")
            driver.find_element(By.ID, "show-command").click()
            driver.save_screenshot(screenshot)
    finally:
        if driver is not None:
            driver.quit()
        server.send_signal(signal.SIGINT if server_command else signal.SIGTERM)
        try:
            code = server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            fail("devhost serve did not stop on the signal")
        errors = server.stderr.read()
    check(code == 0, "devhost serve ended with %d: %s" % (code, errors))
    check(errors == "", "devhost serve reported: " + errors)
    print("browser test passed")


if __name__ == "__main__":
    main()
