#!/usr/bin/env python3
"""The viewer in a real xterm on a private X server (Xvfb): in one that
takes no UTF-8 (xterm +u8 -en ISO8859-1, LANG=C), where the frame must
come out in xterm's own line-drawing characters, and in one that does;
and xterm's mouse wheel, which moves the view only under alternate scroll
(DECSET 1007), left as the viewer found it.

The screen is read back from xterm itself: its print-screen (Media Copy,
CSI i, sent to its pseudo-terminal from here) writes every cell, with the
line-drawing set switched in and out by SO and SI, to a printer command
that files it here.

Usage: xterm.py VIEWER WORK-FOLDER"""

import ctypes
import os
import re
import select
import signal
import subprocess
import sys
import time
from verdicts import fail, finish, passed

HERE = os.path.dirname(os.path.realpath(__file__))
# What the line-drawing characters draw, printed by xterm as their letters.
LINES = {"l": "┌", "q": "─", "k": "┐", "x": "│", "m": "└", "j": "┘",
         "t": "├", "u": "┤", "w": "┬", "v": "┴", "n": "┼", "a": "▒"}
SINGLE = str.maketrans("╔═╗║╚╝", "┌─┐│└┘")
INDICATOR = re.compile(r"Lines +(\d+) - +(\d+)")



def die_with_parent():
    ctypes.CDLL(None).prctl(1, int(signal.SIGKILL))  # PR_SET_PDEATHSIG


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(0.05)


class XServer:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 10)
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def close(self):
        self.process.kill()
        self.process.wait()


class Xterm:
    """xterm running the viewer under a script that records its terminal,
    its exit status, and what xterm says of alternate scroll afterwards."""

    def __init__(self, binary, server, work, utf8, resources=()):
        self.work = work
        self.prints = os.path.join(work, "prints")
        os.makedirs(self.prints, exist_ok=True)
        script = os.path.join(work, "run")
        with open(script, "w") as f:
            f.write(f"""#!/bin/sh
tty > {work}/tty.part && mv {work}/tty.part {work}/tty
{binary}
echo $? > {work}/status
# xterm's alternate scroll as the viewer left it (DECRQM).
stty raw -echo
printf '\\033[?1007$p'
dd bs=1 count=11 2> /dev/null > {work}/mode
stty sane
""")
        os.chmod(script, 0o755)
        environment = {"PATH": "/usr/bin:/bin", "DISPLAY": server.display,
                       "HOME": work}
        # The marks by which the test harness finds what a run left.
        environment.update({name: value for name, value in os.environ.items()
                            if name.startswith("ZELVORAND_TEST")})
        if utf8:
            environment["LANG"] = "C.UTF-8"
            options = ["-u8"]
        else:
            environment["LANG"] = "C"
            options = ["+u8", "-en", "ISO8859-1"]
        printer = (f"sh -c 'cat > {self.prints}/part.$$ && "
                   f"mv {self.prints}/part.$$ {self.prints}/print.$$'")
        self.process = subprocess.Popen(
            ["xterm", *options, "-geometry", "80x25+0+0", "-title",
             "zelvorand-e2e", "-xrm", f"XTerm*printerCommand: {printer}",
             "-xrm", "XTerm*printAttributes: 1",
             "-xrm", "XTerm*printerAutoClose: true",
             *[option for resource in resources for option in ("-xrm", resource)],
             "-e", script],
            env=environment, stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        self.display = server.display
        tty = os.path.join(work, "tty")
        if not wait_until(lambda: os.path.exists(tty), 10):
            raise RuntimeError("xterm did not start its script")
        self.tty = open(tty).read().strip()

    def screen(self):
        """The rows xterm shows now, its line-drawing characters as the
        lines they draw."""
        before = set(os.listdir(self.prints))
        with open(self.tty, "w") as terminal:
            terminal.write("\x1b[i")
        new = wait_until(lambda: set(os.listdir(self.prints)) - before
                         - {name for name in os.listdir(self.prints)
                            if name.startswith("part.")}, 5)
        if not new:
            return None
        with open(os.path.join(self.prints, new.pop()), "rb") as f:
            printed = f.read().decode("utf-8", errors="replace")
        rows = []
        for line in printed.split("\n"):
            line = re.sub(r"\x1b(\[[0-9;:]*m|#[0-9]|[()][0-9A-Z])", "", line)
            text, lines = "", False
            for c in line:
                if c == "\x0e":
                    lines = True
                elif c == "\x0f":
                    lines = False
                elif c != "\r":
                    text += LINES.get(c, c) if lines else c
            rows.append(text.rstrip())
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def lines(self):
        rows = self.screen() or []
        found = INDICATOR.search("\n".join(rows))
        return (int(found[1]), int(found[2])) if found else None

    def wait_for_lines(self, top, seconds=5):
        return wait_until(lambda: self.lines() == (top, top + 17), seconds)

    def type(self, keys):
        """Keys typed as X key events: the pointer over the window gives
        it the focus, there being no window manager."""
        self.xdotool("mousemove", "200", "150")
        self.xdotool("type", keys)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True,
                       env={"DISPLAY": self.display, "PATH": "/usr/bin:/bin"})

    def status(self, seconds=5):
        path = os.path.join(self.work, "status")
        if not wait_until(lambda: os.path.exists(path) and
                          os.path.getsize(path) > 0, seconds):
            return None
        return int(open(path).read())

    def close(self):
        self.process.kill()
        self.process.wait()


def expected_start():
    with open(os.path.join(HERE, "screens", "start.txt")) as f:
        rows = [line.rstrip("\n").rstrip() for line in f]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def compare(rows, expected, what):
    if rows == expected:
        passed(what)
        return
    for n, (got, want) in enumerate(zip(rows, expected), 1):
        if got != want:
            fail(f"{what}: row {n} is\n  {got!r}\nnot\n  {want!r}")
            return
    fail(f"{what}: {len(rows)} rows, not {len(expected)}")


def without_utf8(binary, server, work):
    term = Xterm(binary, server, os.path.join(work, "latin1"), utf8=False)
    try:
        if not term.wait_for_lines(1):
            fail(f"no UTF-8: no first frame: {term.screen()}")
            return
        # The frame in single lines, the text as it is.
        compare(term.screen(), [row.translate(SINGLE)
                                for row in expected_start()],
                "no UTF-8: the frame in xterm's line-drawing characters")
        term.type("q")
        status = term.status()
        if status != 0:
            fail(f"no UTF-8: q gave status {status}")
    finally:
        term.close()


def with_utf8(binary, server, work, scroll_on):
    """`scroll_on`: xterm started with alternate scroll on already."""
    found = "on" if scroll_on else "off"
    term = Xterm(binary, server, os.path.join(work, f"utf8-{found}"),
                 utf8=True,
                 resources=["XTerm*alternateScroll: true"] if scroll_on else [])
    try:
        if not term.wait_for_lines(1):
            fail(f"UTF-8: no first frame: {term.screen()}")
            return
        if not scroll_on:
            compare(term.screen(), expected_start(),
                    "UTF-8: the frame in double lines")
        # The wheel: under alternate scroll xterm sends arrow keys for it
        # on the alternate screen (five a notch by its default bindings).
        term.xdotool("mousemove", "200", "150")
        term.xdotool("click", "5")
        moved = wait_until(lambda: (term.lines() or (1,))[0] > 1, 5)
        if not moved:
            fail(f"alternate scroll found {found}: the wheel did not move "
                 "the view")
        else:
            top = term.lines()[0]
            term.xdotool("click", "4")
            if term.wait_for_lines(1):
                passed(f"alternate scroll found {found}: the wheel moves the "
                       f"view, {top - 1} lines a notch")
            else:
                fail(f"the wheel back up left the view at {term.lines()}")
        term.type("q")
        status = term.status()
        if status != 0:
            fail(f"UTF-8: q gave status {status}")
        mode = os.path.join(term.work, "mode")
        wait_until(lambda: os.path.exists(mode) and
                   os.path.getsize(mode) >= 11, 5)
        reply = open(mode, "rb").read() if os.path.exists(mode) else b""
        state = b"1" if scroll_on else b"2"
        if reply == b"\x1b[?1007;" + state + b"$y":
            passed(f"alternate scroll left {found}, as it was found")
        else:
            fail(f"alternate scroll found {found}, left as {reply!r}")
    finally:
        term.close()


def main():
    binary = os.path.realpath(sys.argv[1])
    work = sys.argv[2]
    server = XServer()
    try:
        without_utf8(binary, server, work)
        with_utf8(binary, server, work, scroll_on=False)
        with_utf8(binary, server, work, scroll_on=True)
    finally:
        server.close()
    finish()


if __name__ == "__main__":
    main()
