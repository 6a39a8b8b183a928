"""What the Firefox and WebKit suites share: the browser on a private X
server, every key a real X key event to its window, and the browser's own
shortcuts acted on for real."""

from page_checks import FIRST_FRAME, PageChecks
from xserver import XServer

WIDTH, HEIGHT = 900, 700


class RealKeys(PageChecks):
    """Mixed into an engine's TestCase, which supplies start(xserver)
    returning a driver with navigate, execute, pid and close."""

    def setUp(self):
        self.xserver = XServer()
        self.addCleanup(self.xserver.close)
        self.driver = self.start(self.xserver)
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
