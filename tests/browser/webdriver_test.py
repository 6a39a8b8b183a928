#!/usr/bin/env python3
"""The page in the engines driven through WebDriver, Firefox (Debian's
firefox-esr, through Marionette) or WebKit (WebKitGTK's MiniBrowser,
through WebKitWebDriver), each on a private X server with every key a
real X key event to its window: the checks of every engine
(page_checks.py), and the browser's own shortcuts acted on for real
while the viewer runs. --engine says which."""

import argparse
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_checks  # noqa: E402
from devtools import read_png  # noqa: E402
from marionette import Firefox  # noqa: E402
from lifetime import remove_folder  # noqa: E402
from page_checks import FIRST_FRAME, PageChecks, references  # noqa: E402
from webkit import WebKit  # noqa: E402
from xserver import XServer  # noqa: E402

WIDTH, HEIGHT = 900, 700

XVFB = ("--xvfb", "Xvfb (the xvfb package)")
XDOTOOL = ("--xdotool", "xdotool (the xdotool package)")

# Each engine: its driver, given the browser's path, and what it needs.
ENGINES = {
    "firefox": (Firefox, [("--firefox", "firefox (the firefox-esr package)"),
                          XVFB, XDOTOOL]),
    "webkit": (WebKit, [("--webkit-driver",
                         "WebKitWebDriver (the webkit2gtk-driver package)"),
                        XVFB, XDOTOOL]),
}
ENGINE = None

# What an engine's browser cannot do, and why.
CANNOT = {
    "webkit": {
        "bars": "WebKitGTK's MiniBrowser keeps the focus in the page: Tab "
                "comes round to the screen again, and F6 is no key of its own",
        "touch": "WebKitGTK's WebDriver has no touch input: its touch "
                 "actions come to the page as the mouse's",
        "forced colours": "WebKitGTK has no forced colours",
    },
}

# Firefox's forced colours, as its high-contrast setting turns them on.
FORCED_COLOURS = {"browser.display.document_color_use": 2}


def cannot(what):
    return CANNOT.get(ENGINE, {}).get(what)


class WebDriverPage(PageChecks, unittest.TestCase):
    def setUp(self):
        self.xserver = XServer()
        self.addCleanup(self.xserver.close)
        self.start()

    def start(self, **options):
        """The engine's browser, with options for its driver."""
        driver, needs = ENGINES[ENGINE]
        browser = getattr(page_checks.ARGS,
                          needs[0][0].lstrip("-").replace("-", "_"))
        self.driver = driver(browser, self.xserver, WIDTH, HEIGHT, **options)
        self.addCleanup(self.driver.close)
        self.window = None
        self.origin = None

    def screenshot(self):
        return read_png(self.driver.screenshot())

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def navigate(self, url):
        self.driver.navigate(url)
        if self.window is None:
            self.window = self.xserver.focus(self.driver.pid)

    def press(self, key):
        self.xserver.key(key.xdotool)

    # -- The mouse, real X events at the page's points ---------------------

    def on_screen(self, x, y):
        """A point of the page on the X screen. Where the page lies in the
        window is read off a real move of the pointer, the first time."""
        if self.origin is None:
            self.js("window.pageOrigin = {at: null};"
                    "addEventListener('pointermove', e => pageOrigin.at = "
                    "[e.screenX - e.clientX, e.screenY - e.clientY], "
                    "{once: true})")
            self.xserver.xdotool("mousemove", "--window", self.window,
                                 str(WIDTH // 2), str(HEIGHT // 2))
            self.origin = self.wait_for("return pageOrigin.at")
        return str(round(self.origin[0] + x)), str(round(self.origin[1] + y))

    def mouse_move(self, x, y):
        self.xserver.xdotool("mousemove", *self.on_screen(x, y))

    def click(self, x, y, count=1):
        self.xserver.xdotool("mousemove", *self.on_screen(x, y), "click",
                             "--repeat", str(count), "--delay", "60", "1")

    def drag(self, start, end, steps=10):
        self.xserver.xdotool("mousemove", *self.on_screen(*start),
                             "mousedown", "1")
        for step in range(1, steps + 1):
            self.mouse_move(start[0] + (end[0] - start[0]) * step / steps,
                            start[1] + (end[1] - start[1]) * step / steps)
        self.xserver.xdotool("mouseup", "1")

    def wheel_notch(self, x, y, down, ctrl=False):
        button = ["click", "5" if down else "4"]
        held = (["keydown", "ctrl", *button, "keyup", "ctrl"] if ctrl
                else button)
        # WebKitGTK drops a wheel that comes with the pointer's move before
        # it has seen the pointer arrive; so the pointer moves there first
        # (from a little way off, so that it moves whatever came before), and
        # the notch comes once the page has seen it there.
        self.js("if (!window.pointer) {"
                "  window.pointer = {at: null};"
                "  addEventListener('pointermove', e => "
                "      pointer.at = [e.clientX, e.clientY]);"
                "}"
                "pointer.at = null;")
        self.mouse_move(x + 2, y)
        self.mouse_move(x, y)
        self.wait_for(
            f"return pointer.at && Math.abs(pointer.at[0] - {x}) < 2")
        self.xserver.xdotool(*held)

    def assert_zoomed(self, width, wheels):
        """The browser zoomed: the page's width in CSS pixels changed. (A
        browser may zoom without handing the page the wheel at all.)"""
        self.wait_for(f"return innerWidth !== {width}", timeout=5)
        self.assertFalse(any(kept for *_, kept in self.js("return wheels")))

    def leave_and_come_back(self):
        """Tab from the screen goes on to the browser's own bars, out of
        the page, and Shift+Tab comes back to the screen; F6 goes to the
        bars, and again back to the page. Back, the keys are the viewer's
        again."""
        screen = ("document.activeElement === "
                  "document.getElementById('display')")
        for name, there, back, comes_to, key in [
                ("Tab and Shift+Tab", page_checks.TAB, page_checks.SHIFT_TAB,
                 screen, page_checks.UP),
                ("F6 and F6", page_checks.F6, page_checks.F6, "true",
                 page_checks.DOWN)]:
            with self.subTest(name):
                if cannot("bars"):
                    self.skipTest(cannot("bars"))
                self.press(there)
                self.wait_for("return !document.hasFocus()", timeout=5)
                self.press(back)
                self.wait_for(f"return document.hasFocus() && {comes_to}",
                              timeout=5)
                self.key_and_frame(key, True)

    # -- Touch, through WebDriver's touch actions ---------------------------

    def fingers(self, *paths):
        """Fingers on the page at once, each a path of points (x, y, ms to
        get there); each touches down at its first point and lifts at its
        last. Later fingers come down once the earlier ones are down, and
        all lift together at the end."""
        sources = []
        for number, path in enumerate(paths):
            actions = [{"type": "pause", "duration": 0}] * number + [
                {"type": "pointerMove", "x": round(path[0][0]),
                 "y": round(path[0][1])},
                {"type": "pointerDown", "button": 0}]
            for x, y, ms in path[1:]:
                actions.append({"type": "pointerMove", "x": round(x),
                                "y": round(y), "duration": ms})
            sources.append(actions)
        length = max(len(actions) for actions in sources)
        self.driver.perform(*[
            {"type": "pointer", "id": f"finger {number}",
             "parameters": {"pointerType": "touch"},
             "actions": actions + [{"type": "pause", "duration": 0}] * (
                 length - len(actions)) + [{"type": "pointerUp",
                                            "button": 0}]}
            for number, actions in enumerate(sources)])

    def swipe_path(self, rows, steps, ms):
        """Up (rows > 0) or down the middle of the screen, half a row more
        than `rows`, in `steps` moves of `ms` each."""
        box = self.box("#screen")
        x = box["x"] + box["width"] / 2
        y = box["y"] + box["height"] * (0.8 if rows > 0 else 0.2)
        travel = (rows + (0.5 if rows > 0 else -0.5)) * box["height"] / 25
        return [(x, y, 0)] + [(x, y - travel * step / steps, ms)
                              for step in range(1, steps + 1)]

    def test_touch_moves_the_letter_with_a_finger_resting_elsewhere(self):
        """Swipes, a flick and a tap on a label, alone and with a second
        finger resting on the border, which is not the screen's."""
        if cannot("touch"):
            self.skipTest(cannot("touch"))
        self.open_page()
        border = (2, 2, 0)
        # The first touch brings the key caps, and the screen makes room.
        self.fingers([border])
        self.wait_for("return document.documentElement.classList"
                      ".contains('touch')")
        self.assertEqual(self.js("return probe.puts"), 0)
        steps = [
            ("a slow swipe up of 3 rows", lambda: [self.swipe_path(3, 6, 60)],
             ["0050"] * 3),
            ("a flick up of 2 rows", lambda: [self.swipe_path(2, 1, 0)],
             ["0050", "0050", "0048", "0048", "64"]),
            ("a slow swipe down of 2 rows beside a resting finger",
             lambda: [[border], self.swipe_path(-2, 4, 60)], ["0048"] * 2),
            ("a tap on <End> beside a resting finger",
             lambda: [[border], [(*self.cell_point(23, 24), 0)]], ["65"]),
        ]
        codes = [code for _, _, step in steps for code in step]
        reference = references(codes)
        self.addCleanup(remove_folder, reference)
        done = 0
        for name, paths, step in steps:
            with self.subTest(name):
                puts = self.js("return probe.puts")
                self.fingers(*paths())
                done += len(step)
                self.wait_for(f"return probe.puts > {puts}")
                self.settle()
                self.assert_canvas(reference / f"{done}.ppm")
        self.assertEqual(self.kept(), [])

    def test_a_high_contrast_theme_leaves_the_screen_as_it_is(self):
        """With forced colours the screen is its own picture, pixel for
        pixel, and the text over it stays transparent; the page around it
        takes the theme's colours."""
        if cannot("forced colours"):
            self.skipTest(cannot("forced colours"))
        reference = references([])
        self.addCleanup(remove_folder, reference)
        self.driver.close()
        self.start(preferences=FORCED_COLOURS)
        self.open_page()
        self.assertTrue(self.js(
            "return matchMedia('(forced-colors: active)').matches"))
        self.assert_shows(reference / "0.ppm")
        self.assertEqual(self.js(
            "return getComputedStyle(document.getElementById('text')).color"),
            "rgba(0, 0, 0, 0)")

    def test_reload_and_zoom_work_while_the_viewer_runs(self):
        self.open_page()
        for keys in ["F5", "ctrl+r"]:
            with self.subTest(keys):
                self.js("window.before = true")
                self.xserver.key(keys)
                self.wait_for("return !window.before")
                self.wait_for(FIRST_FRAME)
        width = self.js("return innerWidth")
        for keys, test in [("ctrl+minus", f"innerWidth > {width}"),
                           ("ctrl+0", f"innerWidth === {width}"),
                           ("ctrl+plus", f"innerWidth < {width}"),
                           ("ctrl+0", f"innerWidth === {width}")]:
            with self.subTest(keys):
                self.xserver.key(keys)
                self.wait_for(f"return {test}", timeout=5)

    def test_full_screen_and_the_developer_tools_open_while_it_runs(self):
        self.open_page()
        height = self.js("return innerHeight")
        # Full screen hides the browser's bars; again, they are back.
        self.xserver.key("F11")
        self.wait_for(f"return innerHeight > {height}", timeout=5)
        self.xserver.key("F11")
        self.wait_for(f"return innerHeight === {height}", timeout=5)
        # The developer tools open beside the page, which they shrink.
        self.xserver.key("F12")
        self.wait_for(f"return innerHeight < {height}", timeout=10)


def main():
    global ENGINE
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", choices=ENGINES, required=True)
    known, rest = parser.parse_known_args()
    ENGINE = known.engine
    needs = ENGINES[ENGINE][1]
    sys.argv[1:] = rest
    rest = page_checks.main(f"browser.{ENGINE}", dict(needs),
                            [option for option, _ in needs])
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
