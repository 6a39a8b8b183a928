#!/usr/bin/env python3
"""The page in Chromium (Debian's chromium, headless), driven through its
DevTools protocol: the checks of every engine (page_checks.py) with keys
and the mouse as DevTools dispatches them, and what only DevTools
reaches: the screen as shown scaled on the display at every size, keys
and touches before the first frame, touch with fingers of its own, the
key caps in every window, a trackpad, the accessibility tree and the
live region, forced colours, copying, what the page's policy refuses,
and what the page says when it cannot run."""

import json
import pathlib
import re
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
# on the canvas, each key pressed and each touch made, the timers asked
# for, and what the page's policy refused.
EARLY_PROBE = """
window.early = {puts: [], keys: [], touches: [], timers: [], refused: []};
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
  for (const kind of ['touchstart', 'touchmove', 'touchend']) {
    addEventListener(kind, () => early.touches.push(performance.now()), true);
  }
  addEventListener('securitypolicyviolation',
                   e => early.refused.push(e.effectiveDirective));
})();
"""

# The fingers whose touches have ended, as the page heard of it: DevTools
# hands moves on at the page's next frame, and the end after them.
TOUCH_PROBE = """
window.lifted = [];
for (const kind of ['touchend', 'touchcancel']) {
  addEventListener(kind, e => lifted.push(
      ...Array.from(e.changedTouches, t => t.identifier)), true);
}
"""

# Holds the program back from starting until the test lets it (letStart):
# its WebAssembly is compiled only then.
HOLD_START = """
const held = new Promise(resolve => window.letStart = resolve);
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate =
    (...args) => held.then(() => instantiate.apply(WebAssembly, args));
"""

# Each change of the live region's text, and when it came, from now on;
# and when the last key came.
LIVE_PROBE = """
window.told = [];
const live = document.querySelector('[role=status]');
new MutationObserver(changes => {
  for (const change of changes) {
    told.push([live.textContent, performance.now()]);
  }
}).observe(live, {characterData: true, childList: true, subtree: true});
addEventListener('keydown', () => window.lastKey = performance.now(), true);
"""

# Quick keys: each dispatched in a turn of the event loop of its own, as
# a keyboard's come, one straight after the other.
BURST = """
const channel = new MessageChannel();
for (let i = 0; i < arguments[0]; ++i) {
  dispatchEvent(new KeyboardEvent('keydown', {
      code: 'ArrowDown', key: 'ArrowDown', bubbles: true, cancelable: true}));
  await new Promise(resolve => {
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  });
}
"""


class Chromium(PageChecks, unittest.TestCase):
    def setUp(self):
        self.start(WIDTH, HEIGHT)

    def start(self, width, height, flags=()):
        self.browser = Browser(page_checks.ARGS.chromium, width, height,
                               flags=flags)
        self.addCleanup(self.browser.close)
        self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                          source=TOUCH_PROBE)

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

    def metrics(self, width, height, mobile=False):
        self.browser.page("Emulation.setDeviceMetricsOverride", width=width,
                          height=height, deviceScaleFactor=1, mobile=mobile)

    # -- The mouse, as DevTools dispatches it ----------------------------

    def mouse(self, kind, x, y, buttons=0, count=1, **more):
        self.browser.page("Input.dispatchMouseEvent", type=kind, x=x, y=y,
                          button="left" if kind != "mouseMoved" or buttons
                          else "none", buttons=buttons, clickCount=count,
                          **more)

    def mouse_move(self, x, y):
        self.mouse("mouseMoved", x, y)

    def click(self, x, y, count=1):
        self.mouse("mouseMoved", x, y)
        for n in range(1, count + 1):
            self.mouse("mousePressed", x, y, 1, n)
            self.mouse("mouseReleased", x, y, 0, n)

    def drag(self, start, end, steps=10):
        self.mouse("mouseMoved", *start)
        self.mouse("mousePressed", *start, 1)
        for step in range(1, steps + 1):
            self.mouse("mouseMoved",
                       start[0] + (end[0] - start[0]) * step / steps,
                       start[1] + (end[1] - start[1]) * step / steps, 1)
        self.mouse("mouseReleased", *end)

    def wheel_notch(self, x, y, down, ctrl=False):
        """A notch's worth of pixels: what a wheel gives on some systems
        (DevTools has no wheel of its own)."""
        self.mouse("mouseWheel", x, y, deltaX=0, deltaY=100 if down else -100,
                   modifiers=2 if ctrl else 0)

    def assert_zoomed(self, width, wheels):
        """The wheel with Ctrl reached the page, which left it to the
        browser. (Headless chromium zooms on no wheel.)"""
        wheels = self.wait_for("return wheels.length && wheels")
        self.assertEqual({tuple(wheel[2:]) for wheel in wheels},
                         {(True, False)})

    def leave_and_come_back(self):
        """Headless chromium has no bars of its own: Tab from the screen
        leaves it for the page's end, and Shift+Tab comes back."""
        self.press(page_checks.TAB)
        self.wait_for("return document.activeElement !== "
                      "document.getElementById('display')")
        self.press(page_checks.SHIFT_TAB)
        self.wait_for("return document.activeElement === "
                      "document.getElementById('display')")
        self.assertEqual(self.kept(), [["Tab", False], ["Tab", False]])

    # -- The screen on the display -------------------------------------

    def test_the_screen_pixel_for_pixel_on_the_display(self):
        reference = references(["0050"])
        self.addCleanup(remove_folder, reference)
        self.open_page()
        self.assertEqual(self.box("#screen"), dict(
            x=0, y=0, width=WIDTH, height=HEIGHT, left=0, top=0,
            right=WIDTH, bottom=HEIGHT))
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
        """At every width below 640 device pixels the screen has fewer
        device pixels than pixels of its own (0.61 for each at 390, a
        quarter at 160). Each lit pixel must still light one of the device
        pixels its area falls on, which scaling to the nearest pixel, by
        dropping columns and rows, does not."""
        reference = references([])
        self.addCleanup(remove_folder, reference)
        want = read_ppm(reference / "0.ppm")
        self.open_page()
        for width, scale in [(639, 1), (600, 1), (520, 1), (480, 1),
                             (390, 1), (345, 1), (340, 1), (320, 1),
                             (300, 1), (260, 1), (200, 1), (160, 1),
                             (300, 2), (213, 3)]:
            with self.subTest(f"{width} CSS pixels, {scale} device pixels "
                              "each"):
                self.browser.page("Emulation.setDeviceMetricsOverride",
                                  width=width, height=width, mobile=False,
                                  deviceScaleFactor=scale)
                self.wait_for("return document.getElementById('screen')"
                              f".getBoundingClientRect().width === {width}")
                self.js("await new Promise(r => requestAnimationFrame(r))")
                box = self.box("#screen")
                self.assertEqual(box["width"], width)
                lost = self.lost_pixels(want, self.screenshot(), box, scale)
                self.assertEqual(lost[:5], [], f"{len(lost)} lit pixels lost")

    def lost_pixels(self, want, shot, box, scale):
        """The lit pixels of the reference that light none of the device
        pixels of the screenshot their area falls on."""
        sx = box["width"] * scale / want.width
        sy = box["height"] * scale / want.height
        lost = []
        for y in range(want.height):
            top = box["y"] * scale + y * sy
            rows = range(int(top), int(top + sy - 1e-9) + 1)
            for x in range(want.width):
                if want.at(x, y) == (0, 0, 0):
                    continue
                left = box["x"] * scale + x * sx
                columns = range(int(left), int(left + sx - 1e-9) + 1)
                if not any(max(shot.at(c, r)) > 0 for r in rows
                           for c in columns):
                    lost.append((x, y))
        return lost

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
        """A touch event with the fingers that are down after it, each
        (x, y, id), at a time of the page's clock given in seconds (since
        the epoch, as DevTools counts), so that a swipe's speed is what the
        test says whatever the machine's load."""
        event = dict(type=kind, touchPoints=[dict(x=x, y=y, id=finger)
                                             for x, y, finger in points])
        if at is not None:
            event["timestamp"] = at
        self.browser.page("Input.dispatchTouchEvent", **event)

    # A finger that rests where it is while the test's finger moves, put
    # down first: (x, y). It slides a little once down, as a resting
    # finger does, so that where it lies nothing takes it for a tap.
    # DevTools lifts every finger at a touchEnd, the resting one first.
    resting = None
    fingers = 0  # the test's fingers so far, each with an id of its own

    def finger_down(self, x, y, at=None):
        self.fingers += 2
        finger = 100 + self.fingers
        rest = []
        if self.resting:
            rest = [(*self.resting, finger + 1)]
            self.touch("touchStart", rest, at)
            rest = [(self.resting[0] + 12, self.resting[1] + 12, finger + 1)]
            self.touch("touchMove", rest, at)
        self.touch("touchStart", [*rest, (x, y, finger)], at)
        return finger, rest

    def finger_up(self, finger, at=None):
        """Every finger lifted, once the page has heard of the test's."""
        self.touch("touchEnd", [], at)
        self.wait_for(f"return lifted.includes({finger})")

    def tap(self, x, y):
        self.finger_up(self.finger_down(x, y)[0])

    def tap_element(self, selector):
        box = self.box(selector)
        self.tap(box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)

    def swipe(self, *segments, start=None):
        """A finger moved over the screen, through segments each (rows,
        steps, pause): up (rows > 0) or down by that many row heights, in
        steps `pause` seconds apart. The first goes half a row further, so
        that it passes its rows whatever their rounding. It starts at
        `start` of the screen's height from its top (by default near the
        end it moves away from)."""
        box = self.box("#screen")
        row_height = box["height"] / 25
        x = box["x"] + box["width"] / 2
        first = segments[0][0]
        if start is None:
            start = 0.8 if first > 0 else 0.2
        y = box["y"] + box["height"] * start
        at = time.time()
        finger, rest = self.finger_down(x, y, at)
        for number, (rows, steps, pause) in enumerate(segments):
            if number == 0:
                rows += 0.5 if rows > 0 else -0.5
            for step in range(steps):
                y -= rows * row_height / steps
                at += pause
                self.touch("touchMove", [*rest, (x, y, finger)], at)
        self.finger_up(finger, at + segments[-1][2])

    def phone(self, width=390, height=844):
        """A phone, touch only: held upright unless it is wider than
        high."""
        self.metrics(width, height, mobile=True)
        self.browser.page("Emulation.setTouchEmulationEnabled", enabled=True,
                          maxTouchPoints=5)
        self.open_page()

    def canvas_size(self):
        return tuple(self.js("const c = document.getElementById('screen');"
                             "return [c.width, c.height]"))

    def test_a_phone_reads_the_whole_letter_and_quits_by_touch(self):
        steps = [
            ("the Down cap", lambda: self.tap_element(
                "#keys [data-code=ArrowDown]"), ["0050"]),
            ("the Down page cap", lambda: self.tap_element(
                "#keys [data-code=KeyD]"), ["64"]),
            ("the Up cap", lambda: self.tap_element(
                "#keys [data-code=ArrowUp]"), ["0048"]),
            ("a slow swipe up of 5 rows",
             lambda: self.swipe((5, 10, 0.06)), ["0050"] * 5),
            ("a slow swipe down of 2 rows",
             lambda: self.swipe((-2, 6, 0.06)), ["0048"] * 2),
            # Its lines taken back, then a page.
            ("a flick up of 2 rows", lambda: self.swipe((2, 2, 0.005)),
             ["0050", "0050", "0048", "0048", "64"]),
            ("a flick down of 2 rows", lambda: self.swipe((-2, 2, 0.005)),
             ["0048", "0048", "0050", "0050", "75"]),
            ("a tap on <End>", lambda: self.tap_legend(24), ["65"]),
            ("a tap on <Up page>", lambda: self.tap_legend(33), ["75"]),
            ("a tap on <Home>", lambda: self.tap_legend(15), ["68"]),
            ("the End cap", lambda: self.tap_element(
                "#keys [data-code=KeyE]"), ["65"]),
            ("a tap between words", lambda: self.tap_legend(11), []),
            ("a tap on the letter", lambda: self.tap_cell(10, 40), []),
        ]
        codes = [code for _, _, step in steps for code in step]
        self.phone()
        # Upright: the screen takes the width, the key caps are under it.
        screen, caps = self.box("#screen"), self.box("#keys")
        self.assertEqual(screen["width"], 390)
        self.assertGreaterEqual(caps["y"], screen["y"] + screen["height"])
        self.assertLessEqual(caps["y"] + caps["height"], 844)
        # The canvas has the display's pixels, fewer than the screen's:
        # each frame is the screen reduced.
        self.assertEqual(self.canvas_size(), (390, 292))
        reference = references(codes + ["71"], self.canvas_size())
        self.addCleanup(remove_folder, reference)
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
        self.assert_canvas(reference / "end.ppm")

    def test_a_flick_moves_a_page_from_where_the_finger_started(self):
        """However far the finger went first, and whichever way, and at
        either end of the letter, where a line key moves nothing."""
        up_to_110 = ["65"] + ["0048"] * 10
        up_to_115 = ["65"] + ["0048"] * 5
        cases = [
            # name, keys to start from, the finger's way, the page's key
            ("over 8 rows, from lines 1 - 18", [], [(8, 2, 0.005)], "64"),
            ("over 8 rows down, from lines 103 - 120", ["65"],
             [(-8, 2, 0.005)], "75"),
            ("19 rows slowly up to the end, then 4 quickly, from 110",
             up_to_110, [(19, 19, 0.06), (4, 2, 0.005)], "64"),
            ("8 rows slowly up to the end, then 6 quickly back, from 115",
             up_to_115, [(8, 8, 0.06), (-6, 2, 0.005)], "75"),
        ]
        for name, keys, way, page in cases:
            with self.subTest(name):
                self.phone()
                size = self.canvas_size()
                reference = references(keys + [page], size)
                self.addCleanup(remove_folder, reference)
                for code in keys:
                    key = {"65": letter("e"), "0048": page_checks.UP}[code]
                    self.key_and_frame(key, True)
                self.assert_canvas(reference / f"{len(keys)}.ppm")
                puts = self.js("return probe.puts")
                self.swipe(*way, start=0.95 if way[0][0] > 0 else 0.05)
                self.wait_for(f"return probe.puts > {puts}")
                self.settle()
                self.assert_canvas(reference / f"{len(keys) + 1}.ppm")

    def test_a_finger_resting_off_the_screen_leaves_its_gestures_alone(self):
        """A finger on the black border or on a key cap is not on the
        screen: swipes, flicks and taps there work as they do alone."""
        gestures = [
            (lambda: self.swipe((3, 6, 0.06)), ["0050"] * 3),
            (lambda: self.swipe((2, 2, 0.005)),
             ["0050", "0050", "0048", "0048", "64"]),
            (lambda: self.tap_legend(24), ["65"]),
        ]
        for where, point in [
                ("the border", lambda: (2, 2)),
                ("the Up cap",
                 lambda: self.middle("#keys [data-code=ArrowUp]"))]:
            with self.subTest(where):
                self.phone()
                codes = [code for _, step in gestures for code in step]
                reference = references(codes, self.canvas_size())
                self.addCleanup(remove_folder, reference)
                self.resting = point()
                self.addCleanup(setattr, self, "resting", None)
                done = 0
                for gesture, step in gestures:
                    puts = self.js("return probe.puts")
                    gesture()
                    done += len(step)
                    self.wait_for(f"return probe.puts > {puts}")
                    self.settle()
                    self.assert_canvas(reference / f"{done}.ppm")
                self.resting = None

    def middle(self, selector):
        box = self.box(selector)
        return box["x"] + box["width"] / 2, box["y"] + box["height"] / 2

    def test_a_gesture_while_the_page_starts_breaks_nothing(self):
        """A swipe, a tap on the screen and a tap on a key cap before the
        first frame do nothing, and the viewer starts as it would."""
        reference = references(["0050"] * 2)
        self.addCleanup(remove_folder, reference)
        for script in (EARLY_PROBE, HOLD_START):
            self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                              source=script)
        self.metrics(900, 900, mobile=True)
        self.browser.page("Emulation.setTouchEmulationEnabled", enabled=True,
                          maxTouchPoints=5)
        self.navigate(self.url())
        # The page's own script has run and holds its listeners.
        self.wait_for("return !!window.zelvorandPage")
        self.swipe((3, 6, 0.01))
        self.tap_cell(23, 24)
        self.tap_element("#keys [data-code=ArrowDown]")
        self.settle()
        self.assertEqual(self.js("return early.puts"), [])
        self.assertGreater(len(self.js("return early.touches")), 6)
        self.js("letStart()")
        self.wait_for(page_checks.FIRST_FRAME)
        self.settle()
        self.assertTrue(self.js(
            "return document.getElementById('failure').hidden"),
            self.js("return document.getElementById('failure').innerText"))
        self.js(page_checks.PROBE)
        self.assert_canvas(reference / "0.ppm")
        # And it runs: a swipe now moves the letter.
        self.swipe((2, 4, 0.06))
        self.wait_for("return probe.puts > 0")
        self.settle()
        self.assert_canvas(reference / "2.ppm")

    def test_the_key_caps_lie_whole_in_the_window_at_every_size(self):
        """Down to 320x480, either way up, and square: each cap inside the
        window, beside the screen or under it, never over it."""
        sizes = [(w, h) for w in range(320, 1100, 64)
                 for h in range(320, 1100, 64)] + [
                     (568, 320), (320, 568), (480, 320), (320, 480),
                     (844, 390), (390, 844), (640, 360), (360, 640)]
        self.phone()
        for width, height in sizes:
            with self.subTest(f"{width}x{height}"):
                self.metrics(width, height, mobile=True)
                self.wait_for(f"return innerWidth === {width} && "
                              f"innerHeight === {height}")
                self.js("await new Promise(r => requestAnimationFrame(r))")
                screen = self.box("#screen")
                caps = json.loads(self.js(
                    "return JSON.stringify([...document.querySelectorAll("
                    "'#keys button')].map(b => b.getBoundingClientRect()))"))
                self.assertEqual(len(caps), 7)
                for cap in caps:
                    self.assertGreaterEqual(cap["left"], 0, cap)
                    self.assertGreaterEqual(cap["top"], 0, cap)
                    self.assertLessEqual(cap["right"], width, cap)
                    self.assertLessEqual(cap["bottom"], height, cap)
                    apart = (cap["left"] >= screen["right"] or
                             cap["top"] >= screen["bottom"])
                    self.assertTrue(apart, (cap, screen))
                    self.assertGreaterEqual(cap["height"], 24, cap)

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

    def tap_cell(self, row, col):
        box = self.box("#screen")
        self.tap(box["x"] + (col - 0.5) * box["width"] / 80,
                 box["y"] + (row - 0.5) * box["height"] / 25)

    def tap_legend(self, col):
        self.tap_cell(23, col)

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

    def named(self):
        """Each node of the accessibility tree that a screen reader meets,
        as its role and its name."""
        nodes = self.browser.page("Accessibility.getFullAXTree")["nodes"]
        return [(node.get("role", {}).get("value"),
                 str(node.get("name", {}).get("value", "")))
                for node in nodes if not node.get("ignored")]

    def wait_for_status(self, lines):
        self.wait_for("return document.querySelector('[role=status]')"
                      ".textContent.split(/ +/).join(' ').trim() === "
                      f"'{lines}'")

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
                self.wait_for_status(lines)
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

    def test_the_live_region_tells_once_where_a_burst_of_keys_ended(self):
        """50 quick Down keys: one announcement, of where they ended,
        within half a second of the last; the screen's own text follows
        every key."""
        self.open_page()
        self.browser.page("Accessibility.enable")
        self.js(LIVE_PROBE)
        self.js(BURST, 50)
        self.wait_for_status("Lines 51 - 68")
        self.settle()
        told = self.js("return told")
        self.assertEqual([" ".join(text.split()) for text, _ in told],
                         ["Lines 51 - 68"], told)
        self.assertLess(told[0][1] - self.js("return lastKey"), 500)
        self.assertEqual(self.accessibility_text()[1], ["Lines 51 - 68"])
        # A key on its own is told too.
        self.js(BURST, 1)
        self.wait_for_status("Lines 52 - 69")

    def test_nothing_read_aloud_is_only_blanks(self):
        """Blank rows and blank lines of the letter are not read out as
        "blank": no text in the reading order is only blanks."""
        self.open_page()
        self.browser.page("Accessibility.enable")
        for keys in [[], [letter("e")], [letter("u")]]:
            for key in keys:
                self.key_and_frame(key, True)
            with self.subTest(f"after {[key.code for key in keys]}"):
                blank = [(role, name) for role, name in self.named()
                         if role in ("StaticText", "InlineTextBox") and
                         not name.strip()]
                self.assertEqual(blank, [])
                self.assertEqual(self.js(
                    "const walk = document.createTreeWalker("
                    "document.getElementById('text'), NodeFilter.SHOW_TEXT);"
                    "const blank = [];"
                    "while (walk.nextNode()) {"
                    "  const node = walk.currentNode;"
                    "  if (!node.parentElement.closest('[aria-hidden]') &&"
                    "      !/\\S/.test(node.data) && node.data) "
                    "    blank.push(node.data.length);"
                    "}"
                    "return blank"), [])

    def test_after_quit_the_page_holds_its_message_and_its_button(self):
        """Nothing of the viewer is left to read or to press: no key
        caps, no text of the screen, no screen to focus."""
        for where, start in [("a desktop", self.open_page),
                             ("a phone", self.phone)]:
            with self.subTest(where):
                start()
                self.browser.page("Accessibility.enable")
                self.press(page_checks.PAGE_DOWN)
                self.wait_for(
                    "return !document.getElementById('ended').hidden")
                named = {(role, name) for role, name in self.named()
                         if name and role not in ("RootWebArea",
                                                  "InlineTextBox")}
                self.assertEqual(named, {
                    ("StaticText", "The viewer has ended."),
                    ("button", "Start it again"),
                    ("StaticText", "Start it again")})
                self.assertEqual(self.js(
                    "return [...document.querySelectorAll('#keys button')]"
                    ".filter(b => b.getClientRects().length).length"), 0)
                self.assertEqual(self.js(
                    "return document.getElementById('display').tabIndex"),
                    -1)

    def test_the_screen_takes_the_focus_and_says_what_the_keys_do(self):
        """The screen is in the focus order, its ring shows round its
        picture, and readers hear that the keys go to the viewer while it
        has the focus, and Tab and F6 to the browser."""
        self.open_page()
        self.browser.page("Accessibility.enable")
        nodes = self.browser.page("Accessibility.getFullAXTree")["nodes"]
        screen = [node for node in nodes
                  if node.get("name", {}).get("value") ==
                  "The viewer's screen"]
        self.assertEqual(len(screen), 1)
        properties = {p["name"]: p["value"].get("value")
                      for p in screen[0].get("properties", [])}
        self.assertTrue(properties.get("focusable"), properties)
        description = " ".join(
            screen[0].get("description", {}).get("value", "").split())
        self.assertIn("the keys go to the viewer", description)
        self.assertIn("Tab and F6 go on to the browser", description)
        before = self.screenshot()
        self.press(page_checks.TAB)
        self.wait_for("return document.activeElement.id === 'display'")
        self.js("await new Promise(r => requestAnimationFrame(r))")
        after = self.screenshot()
        box = self.box("#screen")
        # The ring: the screen's edge, black before, light now.
        edge = [(int(box["x"]) + x, int(box["y"]) + 1)
                for x in range(10, int(box["width"]) - 10, 10)]
        self.assertEqual({before.at(x, y) for x, y in edge}, {(0, 0, 0)})
        self.assertTrue(all(min(after.at(x, y)) > 128 for x, y in edge),
                        {after.at(x, y) for x, y in edge})

    def test_a_high_contrast_theme_leaves_the_screen_as_it_is(self):
        """Forced colours change nothing of the picture, and the text over
        it stays transparent, with no plates behind it."""
        reference = references([])
        self.addCleanup(remove_folder, reference)
        self.open_page()
        plain = self.screenshot()
        self.browser.page("Emulation.setEmulatedMedia", features=[
            {"name": "forced-colors", "value": "active"}])
        self.wait_for("return matchMedia('(forced-colors: active)').matches")
        self.js("await new Promise(r => requestAnimationFrame(r))")
        forced = self.screenshot()
        changed = sum(1 for i in range(0, len(plain.rgb), 3)
                      if plain.rgb[i:i + 3] != forced.rgb[i:i + 3])
        self.assertEqual(changed, 0, f"{changed} pixels changed")
        self.assert_shows(reference / "0.ppm")
        self.assertEqual(self.js(
            "return getComputedStyle(document.getElementById('text')).color"),
            "rgba(0, 0, 0, 0)")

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
        """In one sentence, and nothing else: no key caps, even on a touch
        screen."""
        self.metrics(390, 844, mobile=True)
        self.browser.page("Emulation.setTouchEmulationEnabled", enabled=True,
                          maxTouchPoints=5)
        self.browser.page("Emulation.setScriptExecutionDisabled", value=True)
        self.navigate(self.url())
        self.wait_for("return document.readyState === 'complete'")
        text = self.js("return document.body.innerText").strip()
        self.assertNotIn("\n", text)
        self.assertIn("scripts are off", text)
        self.assertEqual(re.findall(r"[.!?:;](?= |$)", text), [":", "."],
                         text)
        self.browser.page("Accessibility.enable")
        named = {(role, name) for role, name in self.named()
                 if name and role not in ("RootWebArea", "InlineTextBox")}
        self.assertEqual(named, {("StaticText", text)})
        self.assertEqual(self.js(
            "return getComputedStyle(document.getElementById('keys'))"
            ".display"), "none")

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
        """Keys ask for no timer but the one that tells the live region
        where they ended; once it has, nothing runs."""
        self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                          source=EARLY_PROBE)
        self.open_page()
        timers = self.js("return early.timers.length")
        for key in [DOWN, letter("x"), letter("d")]:
            self.key_and_frame(key, key.code != "KeyX")
        self.wait_for_status("Lines 19 - 36")
        asked = self.js(f"return early.timers.slice({timers})")
        self.assertLessEqual(len(asked), 3, asked)
        self.assertEqual(set(asked), {"setTimeout"})
        timers = self.js("return early.timers.length")
        time.sleep(0.5)
        self.assertEqual(self.js("return early.timers.length"), timers,
                         self.js("return early.timers"))

    def test_nothing_the_page_does_is_refused_by_its_policy(self):
        self.browser.page("Page.addScriptToEvaluateOnNewDocument",
                          source=EARLY_PROBE)
        self.phone()
        self.key_and_frame(DOWN, True)
        self.swipe((2, 4, 0.06))
        self.tap_legend(24)
        self.wait_for_status("Lines 120 - 137")
        self.assertEqual(self.js("return early.refused"), [])

    def test_a_trackpad_moves_a_line_for_each_rows_height(self):
        """Small steps of scroll, as a trackpad gives them: a line for each
        row's height, and as many back."""
        reference = references(["0050"] * 3)
        self.addCleanup(remove_folder, reference)
        self.open_page()
        x, y = self.cell_point(12, 40)
        row_height = self.box("#screen")["height"] / 25
        for rows, shown in [(3, "3.ppm"), (-3, "0.ppm")]:
            with self.subTest(f"{rows} rows"):
                for _ in range(12):
                    self.mouse("mouseWheel", x, y, deltaX=0,
                               deltaY=rows * row_height / 12)
                self.settle()
                self.assert_canvas(reference / shown)


def main():
    rest = page_checks.main(
        "browser.chromium",
        {"--chromium": "chromium (the chromium package)"},
        ["--chromium"])
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
