"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe
(JSON messages ending in a NUL byte, commands on fd 3, answers on fd 4), and
the PNG and PPM reading the browser tests and benchmarks need. Standard
library only."""

import base64
import json
import os
import select
import time
import zlib

from lifetime import Program, remove_folder, scratch_folder


class BrowserError(Exception):
    pass


class Browser:
    """Headless Chromium with one page of the given viewport size."""

    def __init__(self, chromium, width, height, timeout=30, flags=()):
        self.timeout = timeout
        self.profile = scratch_folder("zelvorand-chromium-")
        commands_read, self._commands = os.pipe()
        self._answers, answers_write = os.pipe()

        def wire_pipes():
            # Through fresh descriptors, in case either end is 3 or 4.
            commands, answers = os.dup(commands_read), os.dup(answers_write)
            os.dup2(commands, 3)
            os.dup2(answers, 4)

        flags = [
            "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-quic", "--mute-audio",
            "--hide-scrollbars", "--force-device-scale-factor=1",
            f"--user-data-dir={self.profile}", "--remote-debugging-pipe",
            f"--window-size={width},{height}", *flags,
        ]
        # Chromium will not start as root with its sandbox on; nobody else
        # needs it off.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        # Its lock's socket goes in its TMPDIR.
        self.program = Program(
            [chromium, *flags, "about:blank"], setup=wire_pipes,
            relative_tmpdir=True,
            pass_fds=(3, 4, commands_read, answers_write))
        os.close(commands_read)
        os.close(answers_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")
        self.session = self.call("Target.attachToTarget",
                                 targetId=target["targetId"],
                                 flatten=True)["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")
        self.page("Emulation.setDeviceMetricsOverride", width=width,
                  height=height, deviceScaleFactor=1, mobile=False)

    def close(self):
        if self.program is None:
            return
        try:
            self.call("Browser.close")
        except (BrowserError, OSError):
            pass
        self.program.stop(grace=10)
        os.close(self._commands)
        os.close(self._answers)
        remove_folder(self.profile)
        self.program = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._commands, data):]

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("no answer from chromium")
            ready, _, _ = select.select([self._answers], [], [], left)
            if ready:
                chunk = os.read(self._answers, 1 << 20)
                if not chunk:
                    raise BrowserError("chromium closed its pipe")
                self._buffer += chunk
        message, _, self._buffer = self._buffer.partition(b"\0")
        return json.loads(message)

    def call(self, method, session=None, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self._send(message)
        deadline = time.monotonic() + self.timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise BrowserError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def evaluate(self, expression):
        result = self.page("Runtime.evaluate", expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=None):
        """Polls a page expression until it is true; returns its value."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.01)
        raise BrowserError(f"timed out waiting for {expression}")

    def key(self, key, code, virtual_key, modifiers=0, text=None):
        """One real key press (down, then up), as the keyboard sends it."""
        down = dict(type="keyDown" if text is None else "keyDown", key=key,
                    code=code, windowsVirtualKeyCode=virtual_key,
                    nativeVirtualKeyCode=virtual_key, modifiers=modifiers)
        if text is not None:
            down.update(text=text, unmodifiedText=text)
        self.page("Input.dispatchKeyEvent", **down)
        self.page("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=virtual_key,
                  nativeVirtualKeyCode=virtual_key, modifiers=modifiers)

    def screenshot(self):
        data = self.page("Page.captureScreenshot", format="png")["data"]
        return read_png(base64.b64decode(data))


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])


def read_png(data):
    """8-bit RGB or RGBA, non-interlaced: what Chromium's screenshots are."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width = int.from_bytes(body[0:4], "big")
            height = int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            assert depth == 8 and colour in (2, 6) and interlace == 0
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else (
                    up if pb <= pc else corner)
                row[i] = (row[i] + guess) & 0xFF
        rows.append(row)
        previous = row
    rgb = bytearray()
    for row in rows:
        if channels == 3:
            rgb += row
        else:
            for i in range(0, stride, 4):
                rgb += row[i:i + 3]
    return Image(width, height, bytes(rgb))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255"
    return Image(int(fields[1]), int(fields[2]), fields[4])
