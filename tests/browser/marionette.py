"""Firefox (Debian's firefox-esr) driven through Marionette, the WebDriver
server built into it: a TCP socket on the loopback, each message its
length in decimal, a colon, then JSON. No geckodriver is needed. Started
on a display of its own (xserver.py), so that real key events reach it."""

import json
import os
import socket
import time

from lifetime import Program, remove_folder, scratch_folder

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


class MarionetteError(Exception):
    pass


def read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


class Firefox:
    def __init__(self, firefox, xserver, width, height, timeout=30):
        self.timeout = timeout
        self.profile = scratch_folder("zelvorand-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in PREFERENCES.items():
                prefs.write(f'user_pref("{name}", {json.dumps(value)});\n')
        env = dict(xserver.environment(), MOZ_CRASHREPORTER_DISABLE="1")
        self.program = Program(
            [firefox, "--marionette", "--no-remote", "--new-instance",
             "--profile", self.profile, f"--width={width}",
             f"--height={height}", "about:blank"], env=env)
        port_file = os.path.join(self.profile, "MarionetteActivePort")
        deadline = time.monotonic() + timeout
        while not (port := read(port_file)):
            if time.monotonic() > deadline or self.program.process.poll():
                self.close()
                raise MarionetteError("firefox did not start Marionette")
            time.sleep(0.1)
        port = int(port)
        self.socket = socket.create_connection(("127.0.0.1", port),
                                               timeout=timeout)
        self._buffer = b""
        self._next_id = 0
        self._receive()  # the server's greeting
        self.call("WebDriver:NewSession",
                  capabilities={"alwaysMatch": {"acceptInsecureCerts": True}})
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
            raise MarionetteError("firefox closed Marionette's socket")
        self._buffer += chunk

    def call(self, command, **params):
        self._next_id += 1
        data = json.dumps([0, self._next_id, command, params]).encode()
        self.socket.sendall(str(len(data)).encode() + b":" + data)
        while True:
            kind, number, error, result = self._receive()
            if kind == 1 and number == self._next_id:
                if error:
                    raise MarionetteError(f"{command}: {error}")
                return result

    def navigate(self, url):
        self.call("WebDriver:Navigate", url=url)

    def execute(self, script, *args):
        """Runs a function body in the page; a promise it returns is
        awaited."""
        return self.call("WebDriver:ExecuteScript", script=script,
                         args=list(args))["value"]

    def close(self):
        try:
            self.call("Marionette:Quit")
        except Exception:
            pass
        try:
            self.socket.close()
        except Exception:
            pass
        self.program.stop()
        remove_folder(self.profile)
