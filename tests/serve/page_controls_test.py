#!/usr/bin/python3
"""The page's controls for an artist, in headless Chromium.

  page_controls_test.py DEVHOST WORK_DIR [SCREENSHOT_DIR]

Starts `devhost serve` on the demo layer and checks: each control's unit
and description are `devhost info --json`'s; the Angle's dial by mouse and
by keys, and the light drawn where it comes from; a typed value out of range
taken into it, with a note naming the control; the notes on Direction and
Style; undo, redo, Back and Forward walking the looks without leaving the
page; hold and compare (split, flip, swap); a layer without transparency
(the command line's warning, and its alpha from its luminance, whose
Download PNG must be `devhost composite --alpha-from luminance`'s bytes);
each tab's own layer; an 800 x 600 window; and the Command, with a colour
set, run through bash giving the bytes of Download PNG. With SCREENSHOT_DIR, writes serve.png and
compare.png there.
"""

import hashlib
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as common  # noqa: E402  (the page's browser helpers)

from browser_test import check, fail, wait  # noqa: E402


def script(driver, text, *args):
    return driver.execute_script(text, *args)


def ready(driver):
    wait(driver, lambda d: script(
        d, "return document.body.dataset.ready === 'true'"), "the page")


def settle(driver, what):
    """Waits until the newest request's full picture is shown."""
    wait(driver, lambda d: script(
        d, "const c = document.getElementById('picture');"
           "return Number(c.dataset.drawn || 0) === window.devhostPage.sent &&"
           "       c.dataset.draft === 'false';"), what)


def picture(driver):
    return script(driver, "return document.getElementById('picture').toDataURL();")


def value(driver, option):
    """The value a control shows (a slider's in its number box)."""
    boxes = driver.find_elements(
        By.CSS_SELECTOR, "#control-%s + input[type=number]" % option)
    element = boxes[0] if boxes else driver.find_element(By.NAME, option)
    return element.get_attribute("value")


def note(driver, option):
    box = driver.find_element(By.ID, "note-" + option)
    return box.text if box.is_displayed() else ""


def type_into(driver, element, text):
    element.click()
    element.send_keys(Keys.CONTROL, "a")
    element.send_keys(text)
    element.send_keys(Keys.ENTER)


def typed_box(driver, option):
    """The number box of a slider (the range itself carries the name)."""
    return driver.find_element(
        By.CSS_SELECTOR, "#control-%s + input[type=number]" % option)


def press(driver, *keys):
    actions = ActionChains(driver)
    for key in keys[:-1]:
        actions.key_down(key)
    actions.send_keys(keys[-1])
    for key in reversed(keys[:-1]):
        actions.key_up(key)
    actions.perform()


def check_descriptions(driver, info):
    for entry in info["parameters"] + info["composite"] + info["layer"]:
        option = entry["option"]
        if option in ("color", "show"):
            continue
        about = driver.find_element(By.ID, "about-" + option)
        check(about.get_attribute("textContent") == entry["description"],
              "%s's description" % option)
        caption = driver.find_element(
            By.CSS_SELECTOR, "label[for=control-%s]" % option)
        text = caption.get_attribute("textContent")
        if "unit" in entry:
            check(entry["unit"] in text, "%s's unit in %r" % (option, text))
        if entry["kind"] == "slider":
            digits = entry["precision"]
            span = "%.*f to %.*f" % (digits, entry["min"], digits, entry["max"])
            check(span in text, "%s's range in %r" % (option, text))
        elif entry["kind"] == "percent":
            check("%d to %d %%" % (entry["min"], entry["max"]) in text,
                  "%s's range in %r" % (option, text))
        check(text.startswith(entry["name"]), "%s's label %r" % (option, text))


def sun_direction(driver):
    """Where the dial's sun stands from its centre, in degrees ccw from
    the right."""
    x, y = script(driver,
                  "const s = document.querySelector('.dial-sun');"
                  "return [s.cx.baseVal.value - 38, 38 - s.cy.baseVal.value];")
    return math.degrees(math.atan2(y, x))


def check_dial(driver):
    dial = driver.find_element(By.CSS_SELECTOR, ".dial")
    angle = driver.find_element(By.NAME, "angle")
    check(abs(sun_direction(driver) - 120) < 0.5, "the sun at the default 120")
    check("upper left" in dial.get_attribute("aria-valuetext"),
          "120 is light from the upper left")
    # Dragged from the right round to the top: drafts on the way, 90 on
    # release.
    before = script(driver, "return window.devhostPage.sent;")
    size = dial.size["width"]
    actions = ActionChains(driver)
    actions.move_to_element_with_offset(dial, size // 2 - 4, 0)
    actions.click_and_hold()
    actions.move_to_element_with_offset(dial, size // 3, -size // 3)
    actions.move_to_element_with_offset(dial, 0, -(size // 2 - 4))
    actions.release().perform()
    settle(driver, "the picture after the dial's drag")
    # The pointer lands on whole pixels: within a degree or two of the top.
    top = int(angle.get_attribute("value"))
    check(abs(top - 90) <= 2, "the dial dragged to the top: %d" % top)
    check(abs(sun_direction(driver) - top) < 0.5, "the sun drawn at the top")
    drafts = script(driver,
                    "return window.devhostPage.sent;") - before
    check(drafts >= 3, "the drag asked for drafts and the render (%d)" % drafts)
    check("angle=%d" % top in driver.current_url,
          "the address: " + driver.current_url)
    # By keys on the dial.
    script(driver, "arguments[0].focus();", dial)
    for keys, expected in (([Keys.END], "180"), ([Keys.ARROW_UP], "181"),
                           ([Keys.PAGE_UP], "196"), ([Keys.ARROW_LEFT], "195"),
                           ([Keys.SHIFT, Keys.ARROW_DOWN], "180"),
                           ([Keys.ARROW_RIGHT], "181"), ([Keys.PAGE_DOWN], "166"),
                           ([Keys.HOME], "-180")):
        press(driver, *keys)
        check(angle.get_attribute("value") == expected,
              "%s on the dial gives %s, not %s" % (
                  keys, expected, angle.get_attribute("value")))
    settle(driver, "the picture after the dial's keys")
    check(abs(abs(sun_direction(driver)) - 180) < 0.5, "the sun at the left")
    check(dial.get_attribute("aria-valuenow") == "-180", "the dial's value")


def check_clamping(driver, info):
    depth = next(e for e in info["parameters"] if e["option"] == "depth")
    type_into(driver, typed_box(driver, "depth"), "99")
    settle(driver, "the picture after Depth typed")
    check(value(driver, "depth") == "%.1f" % depth["max"], "Depth clamped")
    said = note(driver, "depth")
    check(said.startswith("Depth:") and "99" in said and "20.0" in said,
          "the note names the control: %r" % said)
    check(not driver.find_element(By.ID, "message").is_displayed(),
          "a clamped value is no error")
    type_into(driver, typed_box(driver, "depth"), "-4")
    check(value(driver, "depth") == "%.1f" % depth["min"], "Depth clamped up")
    type_into(driver, typed_box(driver, "depth"), "7.5")
    check(note(driver, "depth") == "", "a value in range leaves no note")
    type_into(driver, driver.find_element(By.NAME, "angle"), "40000")
    check(value(driver, "angle") == "32767", "Angle kept in the host's range")
    check(note(driver, "angle").startswith("Angle:"), "the Angle's note")
    type_into(driver, typed_box(driver, "highlight-opacity"), "150")
    check(value(driver, "highlight-opacity") == "100", "opacity clamped")
    check(note(driver, "highlight-opacity").startswith("Highlight opacity:"),
          "the opacity's note")
    settle(driver, "the picture after the typed values")


def choose(driver, option, word):
    script(driver,
           "const s = document.getElementsByName(arguments[0])[0] ||"
           "          document.getElementById(arguments[0]);"
           "s.value = arguments[1];"
           "s.dispatchEvent(new Event('change', {bubbles: true}));",
           option, word)


def check_notes(driver):
    check("pressed in" in note(driver, "direction"), "the note on Down")
    choose(driver, "direction", "up")
    check(note(driver, "direction") == "", "no note on Up")
    choose(driver, "style", "pillow-emboss")
    check("Pillow Emboss turns the light round" in note(driver, "style"),
          "the note on Pillow Emboss")
    choose(driver, "style", "emboss")
    check(note(driver, "style") == "", "no note on Emboss")
    settle(driver, "the picture after the notes")


def check_history(driver, address):
    """Looks L0, L1, L2 by settled changes; undo, redo, Back, Forward."""
    driver.get(address)
    ready(driver)
    settle(driver, "the first look")
    looks = [(driver.current_url, picture(driver))]
    type_into(driver, typed_box(driver, "blur"), "12")
    settle(driver, "look 1")
    looks.append((driver.current_url, picture(driver)))
    choose(driver, "direction", "up")
    settle(driver, "look 2")
    looks.append((driver.current_url, picture(driver)))
    check(len({url for url, _ in looks}) == 3, "three addresses: %s" % looks)
    body = driver.find_element(By.TAG_NAME, "body")

    def at(i, what):
        wait(driver, lambda d: d.current_url == looks[i][0], what)
        settle(driver, what + ": its picture")
        check(picture(driver) == looks[i][1], what + ": the look's picture")

    body.click()
    press(driver, Keys.CONTROL, "z")
    at(1, "Ctrl+Z")
    check(value(driver, "direction") == "down" and value(driver, "blur") == "12.0",
          "undo put Direction back")
    press(driver, Keys.CONTROL, "z")
    at(0, "Ctrl+Z again")
    press(driver, Keys.CONTROL, "z")  # the first look: stays on the page
    at(0, "Ctrl+Z at the first look")
    press(driver, Keys.CONTROL, Keys.SHIFT, "z")
    at(1, "Ctrl+Shift+Z")
    press(driver, Keys.CONTROL, "y")
    at(2, "Ctrl+Y")
    press(driver, Keys.CONTROL, "y")  # nothing newer
    at(2, "Ctrl+Y at the newest look")
    driver.back()
    at(1, "Back")
    driver.back()
    at(0, "Back again")
    driver.forward()
    at(1, "Forward")
    check(script(driver, "return document.body.dataset.ready") == "true",
          "the page was never left")
    # A change after an undo drops the looks after it.
    choose(driver, "style", "pillow-emboss")
    settle(driver, "a new look after undo")
    newest = driver.current_url
    press(driver, Keys.CONTROL, "y")
    check(driver.current_url == newest, "no redo past a new look")
    # Two values typed one after the other are two looks.
    type_into(driver, typed_box(driver, "depth"), "6")
    type_into(driver, typed_box(driver, "depth"), "7")
    settle(driver, "two typed values")
    press(driver, Keys.CONTROL, "z")
    wait(driver, lambda d: value(d, "depth") == "6.0", "undo of a typed value")
    press(driver, Keys.CONTROL, "y")
    wait(driver, lambda d: value(d, "depth") == "7.0", "redo of a typed value")
    settle(driver, "the typed value again")
    # A run of presses on the dial is one look; a press after a pause is
    # another.
    dial = driver.find_element(By.CSS_SELECTOR, ".dial")
    script(driver, "arguments[0].focus();", dial)
    before = value(driver, "angle")
    for _ in range(5):
        press(driver, Keys.ARROW_UP)
    check(value(driver, "angle") == str(int(before) + 5), "five steps")
    time.sleep(1)
    press(driver, Keys.ARROW_UP)
    settle(driver, "the steps' picture")
    press(driver, Keys.CONTROL, "z")
    wait(driver, lambda d: value(d, "angle") == str(int(before) + 5),
         "undo of the press after the pause")
    press(driver, Keys.CONTROL, "z")
    wait(driver, lambda d: value(d, "angle") == before,
         "undo of the run of five presses at once")
    press(driver, Keys.CONTROL, "y")
    wait(driver, lambda d: value(d, "angle") == str(int(before) + 5), "redo")
    settle(driver, "the picture after redo")
    newest = driver.current_url
    # While the Depth box is being typed in, Ctrl+Z is the box's own.
    box = typed_box(driver, "depth")
    box.click()
    box.send_keys("9")
    press(driver, Keys.CONTROL, "z")
    check(driver.current_url == newest, "Ctrl+Z in a box being typed in")


def check_compare(driver, address, layer, screenshot_dir):
    driver.get(address + "#blur=8.0&angle=135")
    ready(driver)
    # The layer by its own name (the server names the one it was started
    # with by its path).
    number = script(driver, "return window.devhostPage.sent;")
    driver.find_element(By.NAME, "layer").send_keys(layer)
    common.wait_full_after(driver, number, "the layer for look A")
    settle(driver, "look A")
    a_picture = picture(driver)
    a_url = driver.current_url
    driver.find_element(By.ID, "pin").click()
    choose(driver, "direction", "up")
    type_into(driver, typed_box(driver, "depth"), "12")
    settle(driver, "look B")
    b_picture = picture(driver)
    b_url = driver.current_url
    check(b_picture != a_picture, "B differs from A")

    def held():
        return script(driver, "const c = document.getElementById('picture-a');"
                              "return c ? c.toDataURL() : null;")

    def shown(element_id):
        return script(driver,
                      "const c = document.getElementById(arguments[0]);"
                      "if (!c || c.hidden || getComputedStyle(c).visibility === 'hidden')"
                      "  return 0;"
                      "const r = c.getBoundingClientRect();"
                      "const clip = getComputedStyle(c).clipPath;"
                      "const m = /inset\\(([-\\d.]+)px ([-\\d.]+)px ([-\\d.]+)px ([-\\d.]+)px\\)/"
                      "          .exec(clip.replace(/inset\\(0px\\)/, 'inset(0px 0px 0px 0px)'));"
                      "const cut = m ? Number(m[2]) + Number(m[4]) : 0;"
                      "return Math.max(0, r.width - cut);", element_id)

    check(held() == a_picture, "A holds A's picture")
    # Split: A left of the line, B right of it, together the stage.
    stage = driver.find_element(By.ID, "stage").size["width"]
    a_width, b_width = shown("picture-a"), shown("picture")
    check(a_width > 0.3 * stage and b_width > 0.3 * stage,
          "split shows both (%s, %s of %s)" % (a_width, b_width, stage))
    line = driver.find_element(By.ID, "split-line")
    check(line.is_displayed(), "the split line")
    if screenshot_dir:
        script(driver, "document.activeElement.blur();")
        driver.save_screenshot(os.path.join(screenshot_dir, "compare.png"))
    ActionChains(driver).click_and_hold(line).move_by_offset(
        -stage // 4, 0).release().perform()
    check(shown("picture-a") < a_width - stage / 8, "the line dragged left")
    dragged = shown("picture-a")
    line.send_keys(Keys.ARROW_RIGHT)
    check(shown("picture-a") > dragged + 1, "the line moved right by a key")
    # Another view: B alone, A again in A's view.
    driver.find_element(By.CSS_SELECTOR, "[data-view=highlight]").click()
    settle(driver, "the highlight with A held")
    check(shown("picture-a") == 0 and shown("picture") > 0,
          "A, held in the composite, is not laid beside the highlight")
    driver.find_element(By.CSS_SELECTOR, "[data-view=composite]").click()
    settle(driver, "the composite again with A held")
    check(shown("picture-a") > 0, "A shown again in its view")
    # Flip.
    driver.find_element(By.CSS_SELECTOR, "[data-compare=a]").click()
    check(shown("picture") == 0 and shown("picture-a") > 0, "A alone")
    driver.find_element(By.CSS_SELECTOR, "[data-compare=b]").click()
    check(shown("picture-a") == 0 and shown("picture") > 0, "B alone")
    driver.find_element(By.TAG_NAME, "body").click()
    driver.find_element(By.TAG_NAME, "body").send_keys("f")
    check(shown("picture") == 0 and shown("picture-a") > 0, "F flips to A")
    # Swap: A's look is the controls', B is held.
    driver.find_element(By.ID, "swap").click()
    wait(driver, lambda d: d.current_url == a_url, "the address after Swap")
    settle(driver, "A drawn after Swap")
    check(value(driver, "depth") == "5.0" and
          value(driver, "direction") == "down", "A's settings after Swap")
    check(picture(driver) == a_picture, "A's picture after Swap")
    check(held() == b_picture, "B held after Swap")
    # Back after a swap: B's look again.
    driver.back()
    wait(driver, lambda d: d.current_url == b_url, "Back after Swap")
    driver.find_element(By.ID, "unpin").click()
    check(script(driver, "return document.getElementById('picture-a')") is None,
          "Unpin lets A go")


def check_opaque(driver, address, devhost, layers, downloads, commands):
    """demo.png is opaque: the command line's warning, and luminance, whose
    Download PNG is the bytes of `devhost composite --alpha-from
    luminance`."""
    cli = subprocess.run([devhost, "render", "demo.png",
                          os.path.join(commands, "opaque.png")],
                         cwd=layers, capture_output=True, text=True)
    check(cli.returncode == 0, "render of the opaque layer: " + cli.stderr)
    warning = next(line for line in cli.stderr.splitlines()
                   if line.startswith("warning:"))
    # From the defaults, so that luminance is the one setting changed.
    driver.get(address)
    ready(driver)
    settle(driver, "the defaults before the opaque layer")
    choice = driver.find_element(By.ID, "alpha-from-box")
    check(not choice.is_displayed(), "no alpha choice for a layer with alpha")
    number = script(driver, "return window.devhostPage.sent;")
    driver.find_element(By.NAME, "layer").send_keys(
        os.path.join(layers, "demo.png"))
    common.wait_full_after(driver, number, "the opaque layer's picture")
    shown = driver.find_element(By.ID, "layer-warning")
    check(shown.is_displayed() and shown.text == warning,
          "the page warns %r, the command line %r" % (shown.text, warning))
    check(choice.is_displayed(), "the alpha choice for an opaque layer")
    names = [o.text for o in choice.find_elements(By.TAG_NAME, "option")]
    check(names == ["the layer", "its luminance"], "the choice: %s" % names)
    choose(driver, "alpha-from", "luminance")
    check(not shown.is_displayed(), "no warning with the alpha from luminance")
    check("alpha-from=luminance" in driver.current_url, "the address")
    settle(driver, "the picture from luminance")
    driver.find_element(By.ID, "show-command").click()
    line = driver.find_element(By.ID, "command").text
    check("--alpha-from luminance" in line, "the command: " + line)
    driver.find_element(By.ID, "show-command").click()
    # The luminance's bytes, made in the page, against the command line's.
    path = os.path.join(downloads, "bevel.png")
    if os.path.exists(path):
        os.remove(path)
    driver.find_element(By.ID, "download").click()
    png = common.downloaded(downloads, "bevel.png")
    made = os.path.join(commands, "luminance.png")
    cli = subprocess.run([devhost, "composite", "demo.png", made,
                          "--alpha-from", "luminance"],
                         cwd=layers, capture_output=True, text=True)
    check(cli.returncode == 0, "composite --alpha-from luminance: " + cli.stderr)
    with open(made, "rb") as f:
        wanted = f.read()
    check(png == wanted,
          "Download PNG from luminance differs from devhost composite's "
          "(%s, %s)" % (hashlib.sha256(png).hexdigest(),
                        hashlib.sha256(wanted).hexdigest()))
    plain = os.path.join(commands, "alpha.png")
    subprocess.run([devhost, "composite", "demo.png", plain], cwd=layers,
                   check=True, capture_output=True)
    with open(plain, "rb") as f:
        check(f.read() != png, "luminance changes the composite")
    choose(driver, "alpha-from", "alpha")
    check(shown.is_displayed(), "the warning again with the layer's alpha")


def check_tabs(driver, address, layers):
    """Each tab keeps its own layer: a file opened in one leaves the other's
    layer, and the pictures it draws, as they were."""
    driver.get(address)
    ready(driver)
    settle(driver, "the first tab's picture")
    first = driver.current_window_handle
    first_name = driver.find_element(By.ID, "layer-name").text
    driver.switch_to.new_window("tab")
    driver.get(address)
    ready(driver)
    settle(driver, "the second tab's picture")
    second = driver.current_window_handle
    before = picture(driver)
    number = script(driver, "return window.devhostPage.sent;")
    driver.find_element(By.NAME, "layer").send_keys(os.path.join(layers, "small.png"))
    common.wait_full_after(driver, number, "the small layer in the second tab")
    check(driver.find_element(By.ID, "layer-name").text.startswith("small.png"),
          "the second tab's layer")
    check(picture(driver) != before, "the second tab draws its new layer")
    driver.switch_to.window(first)
    check(driver.find_element(By.ID, "layer-name").text == first_name,
          "the first tab's layer name kept")
    shown = picture(driver)
    # A new picture in the first tab is still of its own layer.
    choose(driver, "direction", "up")
    settle(driver, "the first tab's picture after a change")
    choose(driver, "direction", "down")
    settle(driver, "the first tab's picture changed back")
    check(picture(driver) == shown, "the first tab still draws its own layer")
    check(script(driver, "return window.devhostPage.layer.width;") != 24,
          "the first tab's layer is not the second's")
    driver.switch_to.window(second)
    driver.close()
    driver.switch_to.window(first)


def lines_of(driver, element_id):
    return script(driver,
                  "const tops = new Set();"
                  "let split = 0;"
                  "for (const w of document.querySelectorAll('#' + arguments[0] + ' .word')) {"
                  "  const rects = w.getClientRects();"
                  "  if (rects.length !== 1) split += 1;"
                  "  tops.add(Math.round(rects[0].top));"
                  "}"
                  "return [tops.size, split];", element_id)


def check_small_window(driver, address):
    driver.set_window_size(800, 600)
    inner = script(driver, "return [innerWidth, innerHeight];")
    # The outer size the browser gives: the page's own is a little less.
    check(inner[0] <= 800 and inner[0] > 700, "the window: %s" % inner)
    driver.get(address + "#view=side-by-side&highlight-color=%23ffd080"
               "&shadow-color=%23402000&blur=3.0&depth=12.0&direction=up")
    ready(driver)
    settle(driver, "side by side in a small window")
    check(script(driver, "const page = document.documentElement;"
                         "return page.scrollWidth <= page.clientWidth;"),
          "no sideways scrolling at 800 x 600")
    viewer = driver.find_element(By.ID, "viewer").rect
    controls = driver.find_element(By.ID, "settings").rect
    check(viewer["y"] + viewer["height"] <= controls["y"] + 1,
          "the panels stacked: the picture above the controls")
    # The tiles in two rows, each the picture's half, filling the width.
    rows = [r.rect for r in driver.find_elements(By.CSS_SELECTOR, "#stage .row")]
    check(len(rows) == 2, "side by side in two rows: %s" % rows)
    check(rows[1]["y"] >= rows[0]["y"] + rows[0]["height"], "one row under the other")
    halves = script(driver,
                    "const p = document.getElementById('picture');"
                    "const whole = p.getContext('2d').getImageData(0, 0, p.width, p.height).data;"
                    "let from = 0, same = true;"
                    "for (const id of ['row-1', 'row-2']) {"
                    "  const r = document.getElementById(id);"
                    "  const part = r.getContext('2d').getImageData(0, 0, r.width, r.height).data;"
                    "  for (let y = 0; y < r.height; y += 1)"
                    "    for (let x = 0; x < r.width * 4; x += 1)"
                    "      if (part[y * r.width * 4 + x] !== whole[(y * p.width + from) * 4 + x])"
                    "        same = false;"
                    "  from += r.width;"
                    "}"
                    "return same && from === p.width;")
    check(halves, "the rows are the picture's two halves")
    zoom = driver.find_element(By.ID, "zoom-shown").text
    # In one row, the tiles would be shown at under 40 %.
    check(zoom.endswith("%") and 50 <= int(zoom.split()[0]) <= 100,
          "side by side readable: zoom " + zoom)
    driver.find_element(By.ID, "show-command").click()
    count, split = lines_of(driver, "command")
    check(count >= 2 and split == 0,
          "the command wraps between words (%d lines, %d words cut)" % (count, split))
    driver.find_element(By.ID, "show-command").click()
    driver.set_window_size(1400, 900)


def check_zoom(driver, address, layers):
    """A small layer: Fit stays at 100 %, Fill enlarges, 200 % in squares."""
    driver.get(address)
    ready(driver)
    settle(driver, "the picture before the small layer")
    number = script(driver, "return window.devhostPage.sent;")
    driver.find_element(By.NAME, "layer").send_keys(os.path.join(layers, "small.png"))
    common.wait_full_after(driver, number, "the small layer's picture")
    zoom = driver.find_element(By.ID, "zoom-shown")
    check(zoom.text == "100 %", "Fit never enlarges: " + zoom.text)
    driver.find_element(By.CSS_SELECTOR, "[data-zoom=fill]").click()
    check(int(zoom.text.split()[0]) > 100, "Fill enlarges: " + zoom.text)
    canvas = driver.find_element(By.ID, "picture")
    driver.find_element(By.CSS_SELECTOR, "[data-zoom='2']").click()
    check(zoom.text == "200 %", "200 %: " + zoom.text)
    check("pixels" in canvas.get_attribute("class"), "200 % shows pixels")
    driver.find_element(By.CSS_SELECTOR, "[data-zoom=fit]").click()
    # A layer large enough for reduced drafts: at 200 % the full render
    # shows its pixels as squares, a draft is scaled smoothly.
    number = script(driver, "return window.devhostPage.sent;")
    driver.find_element(By.NAME, "layer").send_keys(os.path.join(layers, "large.png"))
    common.wait_full_after(driver, number, "the large layer's picture")
    driver.find_element(By.CSS_SELECTOR, "[data-zoom='2']").click()
    check("pixels" in canvas.get_attribute("class"), "the full render in squares")
    first = common.drawn(driver)[0]
    blur = driver.find_element(By.NAME, "blur")
    ActionChains(driver).click_and_hold(blur).move_by_offset(15, 0).perform()
    wait(driver, lambda d: common.drawn(d)[1] == "true" and common.drawn(d)[0] > first,
         "a draft of the large layer")
    check(script(driver, "return window.devhostPage.picture.scale;") > 1,
          "the draft is reduced")
    check("pixels" not in canvas.get_attribute("class"), "the draft scaled smoothly")
    dragged = common.sent(driver)
    ActionChains(driver).release().perform()
    common.wait_full_after(driver, dragged, "the large layer's full render")
    check("pixels" in canvas.get_attribute("class"), "the full render in squares again")
    driver.find_element(By.CSS_SELECTOR, "[data-zoom=fit]").click()


def check_command_through_bash(driver, devhost, downloads, commands):
    """A colour set: the POSIX line run by bash writes Download PNG's bytes."""
    script(driver,
           "const c = document.getElementsByName('shadow-color')[0];"
           "c.value = '#ff0000';"
           "c.dispatchEvent(new Event('change', {bubbles: true}));")
    settle(driver, "the picture with a red shadow")
    driver.find_element(By.ID, "show-command").click()
    choose(driver, "shell", "posix")
    line = driver.find_element(By.ID, "command").text
    check("--shadow-color '#ff0000'" in line, "the colour quoted: " + line)
    path = os.path.join(downloads, "bevel.png")
    if os.path.exists(path):
        os.remove(path)
    driver.find_element(By.ID, "download").click()
    png = common.downloaded(downloads, "bevel.png")
    layer_dir = os.path.join(commands, "bash")
    os.makedirs(layer_dir, exist_ok=True)
    for name in ("demo-layer.png",):
        shutil.copy(os.path.join(commands, "..", "layers", name), layer_dir)
    run = subprocess.run(
        ["bash", "-c", 'devhost() { "$DEVHOST" "$@"; }\n' + line],
        cwd=layer_dir, capture_output=True, text=True,
        env=dict(os.environ, DEVHOST=devhost))
    check(run.returncode == 0, "bash -c %r: %s" % (line, run.stderr))
    with open(os.path.join(layer_dir, "bevel.png"), "rb") as f:
        made = f.read()
    check(made == png, "`%s` through bash differs from Download PNG (%s, %s)" % (
        line, hashlib.sha256(made).hexdigest(), hashlib.sha256(png).hexdigest()))
    # The other shells' lines for the same words.
    choose(driver, "shell", "cmd")
    check("--shadow-color #ff0000" in driver.find_element(By.ID, "command").text,
          "cmd.exe takes the colour bare")
    choose(driver, "shell", "powershell")
    check("--shadow-color '#ff0000'" in driver.find_element(By.ID, "command").text,
          "PowerShell quotes the colour")
    recipe_text = driver.find_element(By.ID, "recipe").get_attribute("textContent")
    check("(PowerShell)" in recipe_text, "the recipe follows the shell")
    choose(driver, "shell", "posix")
    driver.find_element(By.ID, "show-command").click()


def layer_png(path, width, height):
    """A red rectangle with a transparent border of a sixth of each side."""
    import struct
    import zlib
    clear, red = bytes([200, 60, 40, 0]), bytes([200, 60, 40, 255])
    inside_x = range(width // 6, width - width // 6)
    line = b"".join(red if x in inside_x else clear for x in range(width))
    blank = clear * width
    rows = b"".join(
        b"\0" + (line if height // 6 <= y < height - height // 6 else blank)
        for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(
            ">I", zlib.crc32(body) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main():
    devhost = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2])
    screenshots = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    shutil.rmtree(work, ignore_errors=True)
    layers = os.path.join(work, "layers")
    downloads = os.path.join(work, "downloads")
    commands = os.path.join(work, "commands")
    for folder in (layers, downloads, commands):
        os.makedirs(folder)
    if screenshots:
        os.makedirs(screenshots, exist_ok=True)
    subprocess.run([devhost, "demo", layers], check=True, capture_output=True)
    layer_png(os.path.join(layers, "small.png"), 24, 16)
    layer_png(os.path.join(layers, "large.png"), 1000, 640)
    layer = os.path.join(layers, "demo-layer.png")
    info = json.loads(subprocess.run([devhost, "info", "--json"], check=True,
                                     capture_output=True, text=True).stdout)
    server, address = common.start_server(devhost, layer, work)
    profile = tempfile.mkdtemp(prefix="page-controls-", dir=work)
    driver = None
    try:
        driver = common.browser(downloads, profile)
        driver.get(address)
        ready(driver)
        settle(driver, "the first picture")
        check_descriptions(driver, info)
        check_dial(driver)
        check_clamping(driver, info)
        check_notes(driver)
        check_history(driver, address)
        check_compare(driver, address, layer, screenshots)
        check_command_through_bash(driver, devhost, downloads, commands)
        check_opaque(driver, address, devhost, layers, downloads, commands)
        check_tabs(driver, address, layers)
        check_small_window(driver, address)
        check_zoom(driver, address, layers)
        if screenshots:
            driver.get(address + "#blur=8.0&angle=135&direction=up")
            ready(driver)
            number = script(driver, "return window.devhostPage.sent;")
            driver.find_element(By.NAME, "layer").send_keys(layer)
            common.wait_full_after(driver, number, "the screenshot's picture")
            driver.find_element(By.ID, "show-command").click()
            driver.find_element(By.NAME, "angle").click()
            driver.save_screenshot(os.path.join(screenshots, "serve.png"))
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        try:
            code = server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            fail("devhost serve did not stop on SIGTERM")
        errors = server.stderr.read()
    check(code == 0, "devhost serve ended with %d: %s" % (code, errors))
    check(errors == "", "devhost serve reported: " + errors)
    print("page controls test passed")


if __name__ == "__main__":
    main()
