#!/usr/bin/env python3
"""The page in WebKit (WebKitGTK's MiniBrowser, Debian's
webkit2gtk-driver), driven through WebKitWebDriver on a private X server,
every key a real X key event: the checks of every engine
(page_checks.py), and reload and zoom by the browser's own keys while the
viewer runs."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_checks  # noqa: E402
from real_keys import HEIGHT, WIDTH, RealKeys  # noqa: E402
from webkit import WebKit  # noqa: E402


class WebKitPage(RealKeys, unittest.TestCase):
    def start(self, xserver):
        return WebKit(page_checks.ARGS.webkit_driver, xserver, WIDTH, HEIGHT)


def main():
    rest = page_checks.main(
        "browser.webkit",
        {"--webkit-driver": "WebKitWebDriver (the webkit2gtk-driver package)",
         "--xvfb": "Xvfb (the xvfb package)",
         "--xdotool": "xdotool (the xdotool package)"},
        ["--webkit-driver", "--xvfb", "--xdotool"])
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
