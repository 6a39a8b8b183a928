"""A private X server (Xvfb) for the browsers that need a display, and
real key events into it through XTEST (xdotool): keys that reach the
browser as a keyboard's do, its own shortcuts and menus included."""

import os
import select
import subprocess
import time

from lifetime import Program


class XServer:
    def __init__(self, width=1280, height=1024, timeout=20):
        ready, announce = os.pipe()
        self.program = Program(
            ["Xvfb", "-displayfd", str(announce), "-screen", "0",
             f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(announce,))
        os.close(announce)
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([ready], [], [], left)[0]:
                self.program.stop()
                raise RuntimeError("Xvfb did not start")
            chunk = os.read(ready, 16)
            if not chunk:
                self.program.stop()
                raise RuntimeError("Xvfb ended at start")
            number += chunk
        os.close(ready)
        self.display = f":{number.decode().strip()}"

    def environment(self):
        return dict(os.environ, DISPLAY=self.display)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment(),
                              check=True, capture_output=True, text=True,
                              timeout=20).stdout

    def focus(self, pid, timeout=20):
        """Gives the keyboard to the biggest visible window of a process."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                windows = self.xdotool("search", "--onlyvisible", "--pid",
                                       str(pid)).split()
            except subprocess.CalledProcessError:
                windows = []
            if windows:
                def area(window):
                    geometry = self.xdotool("getwindowgeometry", "--shell",
                                            window)
                    fields = dict(line.split("=") for line in
                                  geometry.split())
                    return int(fields["WIDTH"]) * int(fields["HEIGHT"])
                window = max(windows, key=area)
                self.xdotool("windowfocus", "--sync", window)
                return window
            time.sleep(0.1)
        raise RuntimeError(f"no window of process {pid}")

    def key(self, *keys):
        """Presses and releases each key (xdotool names: Down, alt+F9)."""
        self.xdotool("key", "--delay", "20", *keys)

    def close(self):
        self.program.stop()
