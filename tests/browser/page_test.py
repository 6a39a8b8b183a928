#!/usr/bin/env python3
"""The page in a real browser: Debian's chromium, headless, driven through
its DevTools protocol. Each screen the page shows is compared, pixel for
pixel, with the raster the native page_reference tool makes of the same
viewer state; real key events move it, PgDn ends it, and while it waits
for a key no timer or animation frame runs."""

import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from devtools import Browser, read_ppm  # noqa: E402

ARGS = None

# Counts what the page does, from before its own script runs: frames put
# on the canvas, timers and animation frames asked for, and the key
# presses kept from the browser.
PROBE = """
window.probe = {frames: 0, timers: [], prevented: []};
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    probe.frames++;
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame',
                      'requestIdleCallback']) {
    const original = window[name];
    window[name] = function (...args) {
      probe.timers.push(name);
      return original.apply(this, args);
    };
  }
  const prevent = Event.prototype.preventDefault;
  Event.prototype.preventDefault = function () {
    if (this.type === 'keydown') probe.prevented.push(this.code);
    return prevent.call(this);
  };
})();
"""

# Viewport of exactly 4:3: the canvas fills it, each of its 350 rows about
# 1.37 device rows tall.
WIDTH, HEIGHT = 640, 480

DOWN = dict(key="ArrowDown", code="ArrowDown", virtual_key=40)

# Each step: a real key press, and the PC key code the viewer should get
# for it (what page_reference is given), or None when the page must let
# the key pass and change nothing.
STEPS = [
    ("Down", DOWN, "0050"),
    ("Up", dict(key="ArrowUp", code="ArrowUp", virtual_key=38), "0048"),
    ("d", dict(key="d", code="KeyD", virtual_key=68, text="d"), "64"),
    ("d again", dict(key="d", code="KeyD", virtual_key=68, text="d"), "64"),
    ("u", dict(key="u", code="KeyU", virtual_key=85, text="u"), "75"),
    ("e", dict(key="e", code="KeyE", virtual_key=69, text="e"), "65"),
    ("Down at the end", DOWN, "0050"),
    ("h", dict(key="h", code="KeyH", virtual_key=72, text="h"), "68"),
    ("Alt+F9", dict(key="F9", code="F9", virtual_key=120, modifiers=1),
     "0070"),
    ("F10", dict(key="F10", code="F10", virtual_key=121), "0044"),
    ("Ctrl+F8", dict(key="F8", code="F8", virtual_key=119, modifiers=2),
     "0065"),
    ("Shift+F2", dict(key="F2", code="F2", virtual_key=113, modifiers=8),
     "0055"),
    ("Alt+F1", dict(key="F1", code="F1", virtual_key=112, modifiers=1),
     "0068"),
    ("F10 again", dict(key="F10", code="F10", virtual_key=121), "0044"),
    ("Ctrl+End", dict(key="End", code="End", virtual_key=35, modifiers=2),
     "0075"),
    ("Home changes nothing", dict(key="Home", code="Home", virtual_key=36),
     "0047"),
    ("x changes nothing", dict(key="x", code="KeyX", virtual_key=88,
                               text="x"), "78"),
    ("Page Up changes nothing",
     dict(key="PageUp", code="PageUp", virtual_key=33), "0049"),
]
END = ("Page Down", dict(key="PageDown", code="PageDown", virtual_key=34),
       "0051")
# Keys that give no PC code: left to the browser, no frame drawn.
PASSED_ON = [
    ("Shift alone", dict(key="Shift", code="ShiftLeft", virtual_key=16,
                         modifiers=8)),
    ("Ctrl+Up", dict(key="ArrowUp", code="ArrowUp", virtual_key=38,
                     modifiers=2)),
    ("Alt+Down", dict(key="ArrowDown", code="ArrowDown", virtual_key=40,
                      modifiers=1)),
]


def references(keys):
    """The native rasters: 0.ppm, 1.ppm, ... and end.ppm."""
    folder = tempfile.mkdtemp(prefix="zelvorand-reference-")
    subprocess.run([ARGS.reference, folder, *keys], check=True)
    return pathlib.Path(folder)


class Page(unittest.TestCase):
    def setUp(self):
        self.browser = Browser(ARGS.chromium, WIDTH, HEIGHT)
        self.addCleanup(self.browser.close)
        self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                          source=PROBE)

    def open_page(self):
        url = pathlib.Path(ARGS.page).resolve().as_uri()
        self.browser.page("Page.navigate", url=url)
        self.browser.wait_for("window.probe && probe.frames >= 1")

    def press(self, keys):
        frames = self.browser.evaluate("probe.frames")
        self.browser.key(**keys)
        self.browser.wait_for(f"probe.frames > {frames}")

    def assert_shows(self, reference):
        """Every pixel of the 640x350 screen, sampled at the centre of the
        block it is scaled to, is the reference's."""
        want = read_ppm(reference)
        shot = self.browser.screenshot()
        self.assertEqual((shot.width, shot.height), (WIDTH, HEIGHT))
        sx, sy = WIDTH / want.width, HEIGHT / want.height
        wrong = []
        for y in range(want.height):
            row = int((y + 0.5) * sy)
            for x in range(want.width):
                got = shot.at(int((x + 0.5) * sx), row)
                if got != want.at(x, y):
                    wrong.append((x, y, got, want.at(x, y)))
        self.assertEqual(wrong[:5], [], f"{len(wrong)} pixels differ from "
                         f"{reference.name}")

    def test_every_screen_pixel_for_pixel_then_page_down_ends_it(self):
        reference = references([pc for _, _, pc in STEPS] + [END[2]])
        self.open_page()
        self.assert_shows(reference / "0.ppm")
        timers_at_start = self.browser.evaluate("probe.timers.length")
        for number, (name, keys, _) in enumerate(STEPS, start=1):
            with self.subTest(name):
                self.press(keys)
                self.assert_shows(reference / f"{number}.ppm")
        # The viewer took every one of these keys from the browser.
        self.assertEqual(self.browser.evaluate("probe.prevented.length"),
                         len(STEPS))
        # Waiting, and each key, ran no timer and asked for no frame.
        self.assertEqual(
            self.browser.evaluate("probe.timers.length"), timers_at_start,
            self.browser.evaluate("probe.timers"))

        self.browser.key(**END[1])
        self.browser.wait_for(
            "!document.getElementById('ended').hidden")
        self.assertIn("ended", self.browser.evaluate(
            "document.getElementById('ended').textContent"))
        # The cleared text screen, under the message.
        self.assertTrue(
            self.canvas_pixels() == read_ppm(reference / "end.ppm").rgb,
            "the canvas is not the screen the viewer ended on")
        # Keys go to the browser again once the viewer has ended.
        prevented = self.browser.evaluate("probe.prevented.length")
        self.browser.key(**DOWN)
        self.assertEqual(self.browser.evaluate("probe.prevented.length"),
                         prevented)

        # Enter on the focused button starts it again.
        self.browser.key(key="Enter", code="Enter", virtual_key=13, text="\r")
        self.browser.wait_for("window.probe && probe.frames >= 1 && "
                              "document.getElementById('ended').hidden")
        self.assert_shows(reference / "0.ppm")

    def canvas_pixels(self):
        data = self.browser.evaluate("""(() => {
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
            const rgb = [];
            for (let i = 0; i < d.data.length; i += 4)
              rgb.push(d.data[i], d.data[i + 1], d.data[i + 2]);
            return rgb;
        })()""")
        return bytes(data)

    def test_keys_without_a_pc_code_are_left_to_the_browser(self):
        reference = references(["0050"])
        self.open_page()
        frames = self.browser.evaluate("probe.frames")
        for name, keys in PASSED_ON:
            with self.subTest(name):
                self.browser.key(**keys)
        self.assertEqual(self.browser.evaluate("probe.prevented"), [])
        # A key the viewer takes still comes through, and it is the first
        # thing drawn since the start.
        self.press(DOWN)
        self.assertEqual(self.browser.evaluate("probe.frames"), frames + 1)
        self.assert_shows(reference / "1.ppm")

    def test_the_screen_is_a_centred_4_3_area_with_black_around_it(self):
        for width, height in [(1000, 750), (640, 600), (800, 480)]:
            with self.subTest(f"{width}x{height}"):
                self.browser.page("Emulation.setDeviceMetricsOverride",
                                  width=width, height=height,
                                  deviceScaleFactor=1, mobile=False)
                self.open_page()
                box = self.browser.evaluate(
                    "JSON.stringify(document.getElementById('screen')"
                    ".getBoundingClientRect())")
                box = json.loads(box)
                self.assertAlmostEqual(box["width"] / box["height"], 4 / 3,
                                       places=2)
                self.assertTrue(box["width"] == width or
                                box["height"] == height)
                self.assertAlmostEqual(box["x"], (width - box["width"]) / 2,
                                       places=0)
                self.assertAlmostEqual(box["y"], (height - box["height"]) / 2,
                                       places=0)
                self.assertEqual(self.browser.evaluate(
                    "getComputedStyle(document.getElementById('screen'))"
                    ".imageRendering"), "pixelated")
        shot = self.browser.screenshot()
        left = int(box["x"])
        top = int(box["y"])
        outside = {shot.at(x, y) for y in range(0, shot.height, 3)
                   for x in range(0, shot.width, 3)
                   if not (left <= x < left + box["width"] and
                           top <= y < top + box["height"])}
        self.assertEqual(outside, {(0, 0, 0)})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--reference", required=True)
    ARGS, rest = parser.parse_known_args()
    # Without the page the browser would only wait out every step's
    # timeout; say so at once.
    if not pathlib.Path(ARGS.page).is_file():
        sys.exit(f"no page at {ARGS.page}: build it with make web")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
