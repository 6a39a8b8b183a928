#!/usr/bin/env python3
"""The page in Chromium (Debian's chromium, headless), driven through its
DevTools protocol: the checks of every engine (page_checks.py) with keys
as DevTools dispatches them, and what only DevTools reaches: the screen
as shown scaled on the display, keys sent before the first frame, touch,
the accessibility tree, copying, and what the page says when it cannot
run."""

import json
import pathlib
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_checks  # noqa: E402
from devtools import Browser, read_ppm  # noqa: E402
from lifetime import remove_folder  # noqa: E402
from page_checks import DOWN, PageChecks, letter, references  # noqa: E402

# Viewport of exactly 4:3: the canvas fills it, each of its 350 rows about
# 1.37 device rows tall.
WIDTH, HEIGHT = 640, 480

# Counts from before the page's own script runs: when each frame was put
# on the canvas and each key pressed, and the timers asked for.
EARLY_PROBE = """
window.early = {puts: [], keys: [], timers: []};
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    early.puts.push(performance.now());
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame',
                      'requestIdleCallback']) {
    const original = window[name];
    window[name] = function (...args) {
      early.timers.push(name);
      return original.apply(this, args);
    };
  }
  addEventListener('keydown', () => early.keys.push(performance.now()), true);
})();
"""


class Chromium(PageChecks, unittest.TestCase):
    def setUp(self):
        self.start(WIDTH, HEIGHT)

    def start(self, width, height, flags=()):
        self.browser = Browser(page_checks.ARGS.chromium, width, height,
                               flags=flags)
        self.addCleanup(self.browser.close)

    def js(self, script, *args):
        return self.browser.evaluate(
            f"(async function () {{ {script} }})"
            f".apply(null, {json.dumps(list(args))})")

    def navigate(self, url):
        self.browser.page("Page.navigate", url=url)

    def press(self, key):
        self.browser.key(**key.cdp)

    def shortcut_passes(self, key):
        """Trusted key events, as the keyboard sends them: headless
        chromium has no browser window to act on them itself."""
        self.kept()
        self.press(key)
        self.settle()
        kept = self.kept()
        self.assertEqual(len(kept), 1, kept)
        return not kept[0][1]

    def screenshot(self):
        return self.browser.screenshot()

    def assert_shows(self, reference, width=WIDTH, height=HEIGHT):
        """Every pixel of the 640x350 screen, sampled at the centre of the
        block it is scaled to, is the reference's."""
        want = read_ppm(reference)
        shot = self.screenshot()
        self.assertEqual((shot.width, shot.height), (width, height))
        sx, sy = width / want.width, height / want.height
        wrong = []
        for y in range(want.height):
            row = int((y + 0.5) * sy)
            for x in range(want.width):
                got = shot.at(int((x + 0.5) * sx), row)
                if got != want.at(x, y):
                    wrong.append((x, y, got, want.at(x, y)))
        self.assertEqual(wrong[:5], [], f"{len(wrong)} pixels differ from "
                         f"{reference.name}")

    def metrics(self, width, height, mobile=False):
        self.browser.page("Emulation.setDeviceMetricsOverride", width=width,
                          height=height, deviceScaleFactor=1, mobile=mobile)

    def box(self, selector):
        return json.loads(self.js(
            f"return JSON.stringify(document.querySelector('{selector}')"
            ".getBoundingClientRect())"))

    # -- The screen on the display -------------------------------------

    def test_the_screen_pixel_for_pixel_on_the_display(self):
        reference = references(["0050"])
        self.addCleanup(remove_folder, reference)
        self.open_page()
        self.assert_shows(reference / "0.ppm")
        self.key_and_frame(DOWN, True)
        self.assert_shows(reference / "1.ppm")

    def test_the_screen_is_a_centred_4_3_area_with_black_around_it(self):
        for width, height in [(1000, 750), (640, 600), (800, 480)]:
            with self.subTest(f"{width}x{height}"):
                self.metrics(width, height)
                self.open_page()
                box = self.box("#screen")
                self.assertAlmostEqual(box["width"] / box["height"], 4 / 3,
                                       places=2)
                self.assertTrue(box["width"] == width or
                                box["height"] == height)
                self.assertAlmostEqual(box["x"], (width - box["width"]) / 2,
                                       places=0)
                self.assertAlmostEqual(box["y"], (height - box["height"]) / 2,
                                       places=0)
                self.assertEqual(self.js(
                    "return getComputedStyle(document.getElementById("
                    "'screen')).imageRendering"), "pixelated")
        shot = self.screenshot()
        left, top = int(box["x"]), int(box["y"])
        outside = {shot.at(x, y) for y in range(0, shot.height, 3)
                   for x in range(0, shot.width, 3)
                   if not (left <= x < left + box["width"] and
                           top <= y < top + box["height"])}
        self.assertEqual(outside, {(0, 0, 0)})

    def test_a_screen_smaller_than_its_pixels_drops_none(self):
        """At 390 CSS pixels on a device pixel ratio of 1 the screen has
        0.61 device pixels for each of its own. Each lit pixel must still
        light one of the device pixels its area falls on, which scaling
        to the nearest pixel, by dropping two columns in five, does not."""
        reference = references([])
        self.addCleanup(remove_folder, reference)
        want = read_ppm(reference / "0.ppm")
        self.metrics(390, 700)
        self.open_page()
        box = self.box("#screen")
        self.assertEqual(box["width"], 390)
        shot = self.screenshot()
        sx, sy = box["width"] / want.width, box["height"] / want.height
        lost = []
        for y in range(want.height):
            top = box["y"] + y * sy
            rows = range(int(top), int(top + sy - 1e-9) + 1)
            for x in range(want.width):
                if want.at(x, y) == (0, 0, 0):
                    continue
                left = box["x"] + x * sx
                columns = range(int(left), int(left + sx - 1e-9) + 1)
                if not any(max(shot.at(c, r)) > 0 for r in rows
                           for c in columns):
                    lost.append((x, y))
        self.assertEqual(lost[:5], [], f"{len(lost)} lit pixels lost")

    # -- Keys before the first frame -------------------------------------

    def test_keys_sent_before_the_first_frame_all_act_in_order(self):
        keys = [DOWN, DOWN, letter("d"), DOWN]
        reference = references(["0050", "0050", "64", "0050"])
        self.addCleanup(remove_folder, reference)
        self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                          source=EARLY_PROBE)
        # A slow processor: the page takes long enough to start that the
        # keys come while it does.
        self.browser.page("Emulation.setCPUThrottlingRate", rate=20)
        self.navigate(self.url())
        # Keys go to the document once it has a body to take them.
        self.wait_for("return !!window.early && !!document.body")
        for key in keys:
            self.press(key)
        self.browser.page("Emulation.setCPUThrottlingRate", rate=1)
        self.wait_for("return window.early && early.puts.length > 0")
        self.settle()
        early = self.js("return early")
        self.assertEqual(len(early["keys"]), len(keys))
        self.assertLess(early["keys"][0], early["puts"][0],
                        "no key came before the first frame")
        self.assert_canvas(reference / f"{len(keys)}.ppm")

    # -- Touch -------------------------------------------------------------

    def touch(self, kind, points, at=None):
        """A touch event, at a time of the page's clock given in seconds
        (since the epoch, as DevTools counts), so that a swipe's speed is
        what the test says whatever the machine's load."""
        event = dict(type=kind, touchPoints=[dict(x=x, y=y)
                                             for x, y in points])
        if at is not None:
            event["timestamp"] = at
        self.browser.page("Input.dispatchTouchEvent", **event)

    def tap(self, x, y):
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def tap_element(self, selector):
        box = self.box(selector)
        self.tap(box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)

    def swipe(self, rows, steps, pause):
        """A finger moved over the screen, up (rows > 0) or down by this
        many row heights and half a row more, in steps `pause` seconds
        apart."""
        box = self.box("#screen")
        row_height = box["height"] / 25
        x = box["x"] + box["width"] / 2
        y = box["y"] + box["height"] * (0.8 if rows > 0 else 0.2)
        rows += 0.5 if rows > 0 else -0.5
        start = time.time()
        self.touch("touchStart", [(x, y)], start)
        for step in range(1, steps + 1):
            self.touch("touchMove",
                       [(x, y - rows * row_height * step / steps)],
                       start + step * pause)
        self.touch("touchEnd", [], start + (steps + 1) * pause)

    def phone(self):
        """A phone held upright, touch only."""
        self.metrics(390, 844, mobile=True)
        self.browser.page("Emulation.setTouchEmulationEnabled", enabled=True,
                          maxTouchPoints=5)
        self.open_page()

    def test_a_phone_reads_the_whole_letter_and_quits_by_touch(self):
        steps = [
            ("the Down cap", lambda: self.tap_element(
                "#keys [data-code=ArrowDown]"), ["0050"]),
            ("the Down page cap", lambda: self.tap_element(
                "#keys [data-code=KeyD]"), ["64"]),
            ("the Up cap", lambda: self.tap_element(
                "#keys [data-code=ArrowUp]"), ["0048"]),
            ("a slow swipe up of 5 rows", lambda: self.swipe(5, 10, 0.06), ["0050"] * 5),
            ("a slow swipe down of 2 rows", lambda: self.swipe(-2, 6, 0.06), ["0048"] * 2),
            ("a fling up of 2 rows", lambda: self.swipe(2, 2, 0.005), ["0050", "0050", "64"]),
            ("a fling down of 2 rows", lambda: self.swipe(-2, 2, 0.005), ["0048", "0048", "75"]),
            ("a tap on <End>", lambda: self.tap_legend(24), ["65"]),
            ("a tap on <Up page>", lambda: self.tap_legend(33), ["75"]),
            ("a tap on <Home>", lambda: self.tap_legend(15), ["68"]),
            ("the End cap", lambda: self.tap_element(
                "#keys [data-code=KeyE]"), ["65"]),
            ("a tap between words", lambda: self.tap_legend(11), []),
            ("a tap on the letter", lambda: self.tap_cell(10, 40), []),
        ]
        codes = [code for _, _, step in steps for code in step]
        reference = references(codes + ["71"])
        self.addCleanup(remove_folder, reference)
        self.phone()
        # Upright: the screen takes the width, the key caps are under it.
        screen, caps = self.box("#screen"), self.box("#keys")
        self.assertEqual(screen["width"], 390)
        self.assertGreaterEqual(caps["y"], screen["y"] + screen["height"])
        self.assertLessEqual(caps["y"] + caps["height"], 844)
        done = 0
        for name, gesture, step in steps:
            with self.subTest(name):
                puts = self.js("return probe.puts")
                gesture()
                done += len(step)
                self.settle()
                if step:
                    self.wait_for(f"return probe.puts > {puts}")
                self.assert_canvas(reference / f"{done}.ppm")
        # Nothing of this was a key the keyboard pressed.
        self.assertEqual(self.kept(), [])
        self.tap_legend(6)
        self.wait_for("return !document.getElementById('ended').hidden")

    def test_a_phone_held_sideways_has_its_key_caps_beside_the_screen(self):
        self.metrics(844, 390, mobile=True)
        self.browser.page("Emulation.setTouchEmulationEnabled", enabled=True,
                          maxTouchPoints=5)
        self.open_page()
        screen, caps = self.box("#screen"), self.box("#keys")
        # The screen takes the whole height, the caps the side, and both
        # are in the window.
        self.assertEqual(screen["height"], 390)
        self.assertGreaterEqual(caps["x"], screen["x"] + screen["width"])
        self.assertLessEqual(caps["x"] + caps["width"], 844)
        self.assertLessEqual(caps["y"] + caps["height"], 390)
        self.tap_element("#keys [data-code=KeyE]")
        self.wait_for("return document.querySelector('[role=status]')"
                      ".textContent.includes('120 - 137')")

    def tap_cell(self, row, col):
        box = self.box("#screen")
        self.tap(box["x"] + (col - 0.5) * box["width"] / 80,
                 box["y"] + (row - 0.5) * box["height"] / 25)

    def tap_legend(self, col):
        self.tap_cell(23, col)

    def test_pinching_still_zooms_the_page(self):
        """Swipes are the page's, pinches the browser's. (Headless
        chromium pinches only as a touchpad does, past touch-action; that
        the page asks for touch-action pinch-zoom is read off its style.)"""
        self.phone()
        self.assertEqual(self.js(
            "return getComputedStyle(document.getElementById('display'))"
            ".touchAction"), "pinch-zoom")
        box = self.box("#screen")
        self.browser.page("Input.synthesizePinchGesture",
                          x=box["x"] + box["width"] / 2,
                          y=box["y"] + box["height"] / 2, scaleFactor=2,
                          gestureSourceType="mouse")
        self.wait_for("return visualViewport.scale > 1.5")

    # -- Reading, copying, screen readers ----------------------------------

    def accessibility_text(self):
        """The accessibility tree: the names of its text, and of its live
        regions the text within, each with runs of blanks as one."""
        nodes = self.browser.page("Accessibility.getFullAXTree")["nodes"]
        by_id = {node["nodeId"]: node for node in nodes}

        def name(node):
            return " ".join(str(node.get("name", {}).get("value", ""))
                            .split())

        def text_within(node):
            if node.get("role", {}).get("value") in ("StaticText",
                                                     "InlineTextBox"):
                return name(node) if node["role"]["value"] == "StaticText" \
                    else ""
            return " ".join(filter(None, (text_within(by_id[child])
                                          for child in node.get("childIds",
                                                                [])
                                          if child in by_id)))
        texts = {name(n) for n in nodes if not n.get("ignored") and
                 n.get("role", {}).get("value") == "StaticText"}
        live = [text_within(n) for n in nodes if not n.get("ignored") and
                n.get("role", {}).get("value") == "status"]
        headings = [text_within(n) for n in nodes if not n.get("ignored") and
                    n.get("role", {}).get("value") == "heading"]
        return texts, live, headings

    def test_a_screen_reader_reads_the_letter_and_hears_the_lines(self):
        reference = references(["64", "0050"])
        self.addCleanup(remove_folder, reference)
        self.open_page()
        self.browser.page("Accessibility.enable")
        for number, lines in [(0, "Lines 1 - 18"), (1, "Lines 18 - 35"),
                              (2, "Lines 19 - 36")]:
            with self.subTest(lines):
                if number:
                    self.key_and_frame([letter("d"), DOWN][number - 1], True)
                rows = (reference / f"{number}.txt").read_text().split("\n")
                texts, live, headings = self.accessibility_text()
                for row in rows[2:20]:
                    line = " ".join(row[3:77].split())
                    if line:
                        self.assertIn(line, texts)
                self.assertEqual(live, [lines])
                self.assertEqual(headings, ["ZELVORAND TEXT VIEWER"])
                self.assertIn("<Quit> <Home> <End> <Up page> <Down page>",
                              texts)
                # The frame's lines are pictures, not text.
                self.assertFalse(any("═" in t or "║" in t for t in texts))
        self.assertEqual(self.js(
            "return document.getElementById('screen')"
            ".getAttribute('aria-hidden')"), "true")

    def test_selecting_the_window_and_copying_gives_its_lines(self):
        reference = references([])
        self.addCleanup(remove_folder, reference)
        self.browser.call("Browser.grantPermissions",
                          permissions=["clipboardReadWrite",
                                       "clipboardSanitizedWrite"])
        self.open_page()
        box = self.box("#screen")

        def cell(row, col):
            return (box["x"] + (col - 0.5) * box["width"] / 80,
                    box["y"] + (row - 0.5) * box["height"] / 25)

        def mouse(kind, point, buttons):
            self.browser.page("Input.dispatchMouseEvent", type=kind,
                              x=point[0], y=point[1], button="left",
                              buttons=buttons, clickCount=1)
        start, end = cell(3, 4), cell(20, 77)
        start = (start[0] - box["width"] / 160, start[1])
        end = (end[0] + box["width"] / 160, end[1])
        mouse("mouseMoved", start, 0)
        mouse("mousePressed", start, 1)
        for step in range(1, 11):
            mouse("mouseMoved", (start[0] + (end[0] - start[0]) * step / 10,
                                 start[1] + (end[1] - start[1]) * step / 10),
                  1)
        mouse("mouseReleased", end, 0)
        self.browser.page("Input.dispatchKeyEvent", type="keyDown", key="c",
                          code="KeyC", windowsVirtualKeyCode=67, modifiers=2,
                          commands=["copy"])
        self.browser.page("Input.dispatchKeyEvent", type="keyUp", key="c",
                          code="KeyC", windowsVirtualKeyCode=67, modifiers=2)
        copied = self.js("return await navigator.clipboard.readText()")
        rows = (reference / "0.txt").read_text().split("\n")
        want = [row[3:77] for row in rows[2:20]]
        self.assertEqual([line.rstrip() for line in copied.split("\n")],
                         [line.rstrip() for line in want])
        # Find in the page finds the letter's words.
        self.js("getSelection().removeAllRanges()")
        self.assertTrue(self.js("return window.find('Dear reader')"))

    # -- Nothing silent ----------------------------------------------------

    def test_with_scripts_off_the_page_says_so(self):
        self.browser.page("Emulation.setScriptExecutionDisabled", value=True)
        self.navigate(self.url())
        self.wait_for("return document.readyState === 'complete'")
        self.assertIn("scripts are off", " ".join(self.js(
            "return document.body.innerText").split()))

    def test_without_webassembly_the_page_says_so(self):
        # As in a browser that has none, or has it turned off.
        self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                          source="delete window.WebAssembly;")
        self.navigate(self.url())
        self.wait_for("return !document.getElementById('failure').hidden")
        self.assertIn("WebAssembly", self.js(
            "return document.getElementById('failure').innerText"))

    # -- Waiting -----------------------------------------------------------

    def test_waiting_for_a_key_runs_nothing(self):
        self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                          source=EARLY_PROBE)
        self.open_page()
        timers = self.js("return early.timers.length")
        for key in [DOWN, letter("x"), letter("d")]:
            self.key_and_frame(key, key.code != "KeyX")
        time.sleep(0.5)
        self.assertEqual(self.js("return early.timers.length"), timers,
                         self.js("return early.timers"))


def main():
    rest = page_checks.main(
        "browser.chromium",
        {"--chromium": "chromium (the chromium package)"},
        ["--chromium"])
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
