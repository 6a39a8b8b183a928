"""One WebDriver client for the engines the tests drive through WebDriver:
the W3C commands the tests use, named once, over the transport an
engine's server speaks (Firefox's Marionette in marionette.py,
WebKitWebDriver's HTTP in webkit.py). An engine's driver starts its
browser on a display of its own (xserver.py), opens a session, and says
how a command reaches the server and how the browser ends."""

import base64
import time

# Each command: its HTTP method and its path under the session, as the
# W3C standard names them, and Marionette's name for it.
COMMANDS = {
    "navigate": ("POST", "url", "WebDriver:Navigate"),
    "execute": ("POST", "execute/sync", "WebDriver:ExecuteScript"),
    "perform actions": ("POST", "actions", "WebDriver:PerformActions"),
    "release actions": ("DELETE", "actions", "WebDriver:ReleaseActions"),
    "set window rect": ("POST", "window/rect", "WebDriver:SetWindowRect"),
    "take screenshot": ("GET", "screenshot", "WebDriver:TakeScreenshot"),
    "end session": ("DELETE", "", "WebDriver:DeleteSession"),
}


class WebDriverError(Exception):
    pass


def wait_until(ready, deadline, failure, gone=lambda: False):
    """Polls ready() until it gives a value; raises WebDriverError with the
    message `failure` at the deadline, or once gone() says the browser
    ended."""
    while True:
        try:
            value = ready()
        except (OSError, WebDriverError):
            value = None
        if value:
            return value
        if time.monotonic() > deadline or gone():
            raise WebDriverError(failure)
        time.sleep(0.1)


class WebDriver:
    """What a test asks of a browser driven through WebDriver. Engines
    supply command(name, **params), which sends one of COMMANDS and
    returns its value, and end(), which ends the browser; the program
    they started is `program`, its window's process `pid`."""

    def command(self, name, **params):
        raise NotImplementedError

    def end(self):
        raise NotImplementedError

    def navigate(self, url):
        self.command("navigate", url=url)

    def execute(self, script, *args):
        """Runs a function body in the page; a promise it returns is
        awaited."""
        return self.command("execute", script=script, args=list(args))

    def screenshot(self):
        """The page's viewport, as a PNG."""
        return base64.b64decode(self.command("take screenshot"))

    def perform(self, *sources):
        """Input sources' actions, tick by tick (the standard's
        "perform actions"), then every key and button let go."""
        self.command("perform actions", actions=list(sources))
        self.command("release actions")

    def close(self):
        try:
            self.end()
        except Exception:
            pass
        self.program.stop()
