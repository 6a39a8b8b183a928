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
from marionette import Firefox  # noqa: E402
from page_checks import FIRST_FRAME, PageChecks  # noqa: E402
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


class WebDriverPage(PageChecks, unittest.TestCase):
    def setUp(self):
        self.xserver = XServer()
        self.addCleanup(self.xserver.close)
        driver, needs = ENGINES[ENGINE]
        browser = getattr(page_checks.ARGS,
                          needs[0][0].lstrip("-").replace("-", "_"))
        self.driver = driver(browser, self.xserver, WIDTH, HEIGHT)
        self.addCleanup(self.driver.close)
        self.focused = False

    def js(self, script, *args):
        return self.driver.execute(script, *args)

    def navigate(self, url):
        self.driver.navigate(url)
        if not self.focused:
            self.xserver.focus(self.driver.pid)
            self.focused = True

    def press(self, key):
        self.xserver.key(key.xdotool)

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
