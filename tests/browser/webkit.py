"""WebKitGTK's MiniBrowser driven through WebKitWebDriver (Debian's
webkit2gtk-driver), a W3C WebDriver server over HTTP on the loopback, on a
display of its own (xserver.py), so that real key events reach it."""

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

from lifetime import Program

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class WebDriverError(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit:
    def __init__(self, driver, xserver, width, height, timeout=30):
        self.timeout = timeout
        port = free_port()
        self.base = f"http://127.0.0.1:{port}"
        self.program = Program([driver, f"--port={port}"],
                               env=xserver.environment())
        deadline = time.monotonic() + timeout
        while True:
            try:
                self._request("GET", "/status")
                break
            except (OSError, WebDriverError):
                if time.monotonic() > deadline:
                    self.program.stop()
                    raise WebDriverError("WebKitWebDriver did not start")
                time.sleep(0.1)
        capabilities = {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": MINIBROWSER, "args": ["--automation"]}}}
        self.session = self._request(
            "POST", "/session", capabilities=capabilities)["sessionId"]
        self._request("POST", f"/session/{self.session}/window/rect",
                      width=width, height=height)
        self.pid = self._minibrowser(deadline)

    def _minibrowser(self, deadline):
        """The MiniBrowser the driver started, whose window takes keys."""
        while time.monotonic() < deadline:
            children = subprocess.run(
                ["pgrep", "-P", str(self.program.process.pid)],
                capture_output=True, text=True).stdout.split()
            if children:
                return int(children[0])
            time.sleep(0.1)
        raise WebDriverError("no MiniBrowser")

    def _request(self, method, path, **body):
        data = json.dumps(body).encode() if method == "POST" else None
        request = urllib.request.Request(
            self.base + path, data=data, method=method,
            headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=self.timeout) as r:
                answer = json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as error:
            raise WebDriverError(f"{path}: {error.read()[:500]}") from None
        return answer.get("value", answer)

    def navigate(self, url):
        self._request("POST", f"/session/{self.session}/url", url=url)

    def execute(self, script, *args):
        """Runs a function body in the page; a promise it returns is
        awaited."""
        return self._request("POST", f"/session/{self.session}/execute/sync",
                             script=script, args=list(args))

    def close(self):
        try:
            self._request("DELETE", f"/session/{self.session}")
        except Exception:
            pass
        self.program.stop()
