"""Firefox (Debian's firefox-esr) driven through Marionette, the WebDriver
server built into it: a TCP socket on the loopback, each message its
length in decimal, a colon, then JSON. No geckodriver is needed."""

import json
import os
import socket
import time

from lifetime import Program, remove_folder, scratch_folder
from webdriver import COMMANDS, WebDriver, WebDriverError, wait_until

PREFERENCES = {
    "marionette.port": 0,  # any free port, written to MarionetteActivePort
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.newtabpage.enabled": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.tabs.warnOnClose": False,
    "browser.sessionstore.resume_from_crash": False,
    "dom.disable_open_during_load": False,
}


def read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


class Firefox(WebDriver):
    """Started with the preferences above and those given."""

    def __init__(self, firefox, xserver, width, height, timeout=30,
                 preferences=None):
        self.profile = scratch_folder("zelvorand-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in {**PREFERENCES, **(preferences or {})}.items():
                prefs.write(f'user_pref("{name}", {json.dumps(value)});\n')
        env = dict(xserver.environment(), MOZ_CRASHREPORTER_DISABLE="1")
        self.program = Program(
            [firefox, "--marionette", "--no-remote", "--new-instance",
             "--profile", self.profile, f"--width={width}",
             f"--height={height}", "about:blank"], env=env)
        port_file = os.path.join(self.profile, "MarionetteActivePort")
        self._buffer = b""
        self._next_id = 0
        try:
            port = int(wait_until(
                lambda: read(port_file), time.monotonic() + timeout,
                "firefox did not start Marionette",
                gone=lambda: self.program.process.poll() is not None))
            self.socket = socket.create_connection(("127.0.0.1", port),
                                                   timeout=timeout)
            self._receive()  # the server's greeting
            self._call("WebDriver:NewSession", capabilities={
                "alwaysMatch": {"acceptInsecureCerts": True}})
        except Exception:
            self.program.stop()
            remove_folder(self.profile)
            raise
        self.pid = self.program.process.pid

    def _receive(self):
        while b":" not in self._buffer:
            self._read()
        length, _, rest = self._buffer.partition(b":")
        while len(rest) < int(length):
            self._read()
            length, _, rest = self._buffer.partition(b":")
        self._buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def _read(self):
        chunk = self.socket.recv(1 << 20)
        if not chunk:
            raise WebDriverError("firefox closed Marionette's socket")
        self._buffer += chunk

    def _call(self, command, **params):
        self._next_id += 1
        data = json.dumps([0, self._next_id, command, params]).encode()
        self.socket.sendall(str(len(data)).encode() + b":" + data)
        while True:
            kind, number, error, result = self._receive()
            if kind == 1 and number == self._next_id:
                if error:
                    raise WebDriverError(f"{command}: {error}")
                return result

    def command(self, name, **params):
        result = self._call(COMMANDS[name][2], **params)
        return result.get("value") if isinstance(result, dict) else result

    def end(self):
        try:
            self._call("Marionette:Quit")
        finally:
            self.socket.close()

    def close(self):
        super().close()
        remove_folder(self.profile)
