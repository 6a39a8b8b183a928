"""WebKitGTK's MiniBrowser driven through WebKitWebDriver (Debian's
webkit2gtk-driver), a W3C WebDriver server over HTTP on the loopback."""

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

from lifetime import Program
from webdriver import COMMANDS, WebDriver, WebDriverError, wait_until

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit(WebDriver):
    def __init__(self, driver, xserver, width, height, timeout=30):
        self.timeout = timeout
        port = free_port()
        self.base = f"http://127.0.0.1:{port}"
        self.program = Program([driver, f"--port={port}"],
                               env=xserver.environment())
        deadline = time.monotonic() + timeout
        try:
            wait_until(lambda: self._request("GET", "/status") or True,
                       deadline, "WebKitWebDriver did not start")
            capabilities = {"alwaysMatch": {"webkitgtk:browserOptions": {
                "binary": MINIBROWSER, "args": ["--automation"]}}}
            self.session = self._request(
                "POST", "/session", capabilities=capabilities)["sessionId"]
            self.command("set window rect", width=width, height=height)
            self.pid = wait_until(self._minibrowser, deadline,
                                  "no MiniBrowser")
        except Exception:
            self.program.stop()
            raise

    def _minibrowser(self):
        """The MiniBrowser the driver started, whose window takes keys."""
        children = subprocess.run(
            ["pgrep", "-P", str(self.program.process.pid)],
            capture_output=True, text=True).stdout.split()
        return int(children[0]) if children else None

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

    def command(self, name, **params):
        method, path, _ = COMMANDS[name]
        under = f"/session/{self.session}"
        return self._request(method, f"{under}/{path}" if path else under,
                             **params)

    def end(self):
        self.command("end session")
