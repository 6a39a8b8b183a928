#!/usr/bin/env python3
"""Races and corners of the viewer's start, stops and signals, driven from the
terminal's own side. The viewer runs on a pseudo-terminal whose other end is
this script: it answers the probe (or not, or late, or cut), types, resizes,
stops, continues and signals the viewer at chosen moments, and several of
those at once. What the viewer draws is passed on to the pane of a private
tmux server, which shows it as a terminal would, and the screen is read back
from there.

Usage: corners.py VIEWER"""

import ctypes
import errno
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import traceback
from verdicts import HANG, fail, finish, passed

COLUMNS, ROWS = 80, 25
DA1_QUERY = b"\x1b[c"
# What the terminals here answer to the probe.
XTERM = (b"\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?2026;0$y"
         b"\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[0n"
         b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c")
LINUX_CONSOLE = b"\x1b[0n\x1b[?6c"
# The Linux console's palette sequences, which tmux would take for the
# start of a string, and the unfinished start of one at the end of a read.
CONSOLE_PALETTE = re.compile(rb"\x1b\]P[0-9A-Fa-f]{7}|\x1b\]R")
UNFINISHED_PALETTE = re.compile(rb"\x1b(\](P[0-9A-Fa-f]{0,6})?)?\Z")
INDICATOR = re.compile(r"Lines +(\d+) - +(\d+)")


def die_with_parent(sig=signal.SIGKILL):
    """The calling process gets `sig` when its parent ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, int(sig))  # PR_SET_PDEATHSIG


class Display:
    """A private tmux server whose one pane shows the bytes it is given,
    with its socket and the pipe to its pane in a folder of its own. The
    socket is named from that folder: a socket's path must fit in 108
    bytes, whatever TMPDIR is."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="zelvorand-e2e-corners-")
        self.fifo = os.path.join(self.work, "screen")
        os.mkfifo(self.fifo)
        self._guard()
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(COLUMNS),
                  "-y", str(ROWS), f"stty raw -echo; exec cat {self.fifo}")
        self.tmux("set", "-g", "status", "off")
        deadline = time.monotonic() + HANG
        while True:
            try:
                self.out = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                if error.errno != errno.ENXIO or time.monotonic() > deadline:
                    raise
                time.sleep(0.01)
        os.set_blocking(self.out, True)

    def _guard(self):
        """A watchdog that ends the server and removes its folder once this
        test has gone, however it went (CTest's time limit kills without a
        word)."""
        read_end, write_end = os.pipe()
        if os.fork() == 0:
            try:
                os.close(write_end)
                os.setsid()
                os.read(read_end, 1)  # returns when the test's end closes
                self._end()
            finally:
                os._exit(0)
        os.close(read_end)
        self.guard = write_end

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-S", "tmux", *arguments],
                              cwd=self.work, capture_output=True, text=True,
                              check=True).stdout

    def show(self, data):
        os.write(self.out, data)

    def reset(self):
        self.show(b"\x1b[?1049l\x1bc")

    def text(self):
        return self.tmux("capture-pane", "-p")

    def _end(self):
        if os.path.isdir(self.work):
            subprocess.run(["tmux", "-S", "tmux", "kill-server"],
                           cwd=self.work, stderr=subprocess.DEVNULL)
            shutil.rmtree(self.work, ignore_errors=True)

    def close(self):
        self._end()
        os.close(self.out)
        os.close(self.guard)


class Viewer:
    """The viewer as a job of a shell of its own on a fresh pseudo-terminal:
    in its own process group, in the foreground, its parent beside it in
    the same session (so that it can stop). `answer` is what the terminal
    says to each probe, at once; None to say nothing unless told."""

    def __init__(self, binary, display, answer=XTERM, ignored=()):
        self.display = display
        self.answer = answer
        self.output = b""
        self.shown = 0
        self.unshown = b""
        self.queries_answered = 0
        display.reset()
        self.master, terminal = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        status_read, status_write = os.pipe()
        shell = os.fork()
        if shell == 0:
            self._run_shell(binary, terminal, status_write, ignored)
        os.close(terminal)
        os.close(status_write)
        self.shell = shell
        self.status_pipe = status_read
        self.pid = int(self._read_status_line())
        self.status = None

    def _run_shell(self, binary, terminal, status_write, ignored):
        exit_code = 1
        try:
            os.close(self.master)
            die_with_parent(signal.SIGHUP)
            os.setsid()
            fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
            viewer = os.fork()
            if viewer == 0:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(terminal, os.getpid())
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                for sig in ignored:
                    signal.signal(sig, signal.SIG_IGN)
                if ignored:
                    # A sanitizer's own fault handlers would take over the
                    # dispositions the parent left.
                    options = os.environ.get("ASAN_OPTIONS", "")
                    os.environ["ASAN_OPTIONS"] = ":".join(filter(None, [
                        options, "handle_segv=0:handle_sigbus=0"
                        ":handle_sigfpe=0:handle_sigill=0:handle_abort=0"]))
                for fd in (0, 1, 2):
                    os.dup2(terminal, fd)
                os.execv(binary, [binary])
            # As a shell does, in both: whichever comes first. The child
            # may have done it and exec'd already, and then this fails.
            try:
                os.setpgid(viewer, viewer)
            except PermissionError:
                pass
            # Hung up, or left by the test: the job goes too.
            signal.signal(signal.SIGHUP,
                          lambda *_: (os.killpg(viewer, signal.SIGKILL),
                                      os._exit(1)))
            os.write(status_write, f"{viewer}\n".encode())
            _, status = os.waitpid(viewer, 0)
            os.write(status_write, f"{os.waitstatus_to_exitcode(status)}\n"
                     .encode())
            exit_code = 0
        except BaseException:
            traceback.print_exc()
        finally:
            os._exit(exit_code)

    def _read_status_line(self):
        line = b""
        while not line.endswith(b"\n"):
            chunk = os.read(self.status_pipe, 1)
            if not chunk:
                raise RuntimeError("the job's shell ended")
            line += chunk
        return line.decode().strip()

    # ---------------------------------------------------------- the terminal

    def pump(self, seconds=0.0):
        """Reads what the viewer wrote for up to `seconds`, shows it, and
        answers each new probe as told."""
        deadline = time.monotonic() + seconds
        while True:
            left = max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return  # the terminal is gone: the viewer has ended
            if not data:
                return
            self.output += data
            self._show(data)
            if self.answer is not None:
                while self.queries_answered < self.queries():
                    self.queries_answered += 1
                    self.type(self.answer)

    def _show(self, data):
        data = CONSOLE_PALETTE.sub(b"", self.unshown + data)
        unfinished = UNFINISHED_PALETTE.search(data)
        cut = unfinished.start() if unfinished else len(data)
        self.unshown = data[cut:]
        self.display.show(data[:cut])

    def queries(self):
        return self.output.count(DA1_QUERY)

    def type(self, data):
        while data:
            try:
                data = data[os.write(self.master, data):]
            except BlockingIOError:
                self.pump(0.001)

    def flood(self, data):
        """Writes much more than the terminal holds, reading what the
        viewer writes meanwhile."""
        os.set_blocking(self.master, False)
        try:
            while data:
                try:
                    data = data[os.write(self.master, data):]
                except BlockingIOError:
                    self.pump(0.001)
        finally:
            os.set_blocking(self.master, True)

    def signal(self, sig):
        os.kill(self.pid, sig)

    def resize(self, columns, rows):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, 0, 0))

    # --------------------------------------------------------------- looking

    def state(self):
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                return stat.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None

    def wait_until(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                return False
            self.pump(0.002)
        return True

    def wait_for_state(self, wanted, seconds=HANG):
        return self.wait_until(lambda: self.state() in wanted, seconds)

    def lines(self):
        found = INDICATOR.search(self.display.text())
        return (int(found[1]), int(found[2])) if found else None

    def wait_for_lines(self, top, seconds=HANG):
        return self.wait_until(lambda: self.lines() == (top, top + 17),
                               seconds)

    def exit_status(self, seconds=HANG):
        if self.status is None:
            deadline = time.monotonic() + seconds
            while self.status is None and time.monotonic() < deadline:
                self.pump(0.005)
                ready, _, _ = select.select([self.status_pipe], [], [], 0)
                if ready:
                    self.status = int(self._read_status_line())
        return self.status

    def close(self):
        if self.exit_status(0) is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        os.close(self.master)
        os.waitpid(self.shell, 0)
        os.close(self.status_pipe)


def run(binary, display, name, case, **options):
    """Runs one case on a fresh viewer; a False from it is a failure."""
    viewer = Viewer(binary, display, **options)
    try:
        problem = case(viewer)
        if problem:
            fail(f"{name}: {problem}")
            return False
        return True
    finally:
        viewer.close()


def first_frame(viewer):
    return viewer.wait_for_lines(1)


# ----------------------------------------------------------------- the cases

def at_once(typed, sig):
    """Bytes typed and a signal sent at the same moment, after the first
    frame: the key acts, and the viewer still answers signals."""
    def case(viewer):
        if not first_frame(viewer):
            return "no first frame"
        viewer.type(typed)
        viewer.signal(sig)
        if sig == signal.SIGTSTP:
            if not viewer.wait_for_state("T"):
                return "did not stop"
            viewer.signal(signal.SIGCONT)
        if not viewer.wait_for_lines(18):
            return f"the key was lost: {viewer.lines()}"
        viewer.signal(signal.SIGTERM)
        if viewer.exit_status() != -signal.SIGTERM:
            return f"SIGTERM did not end it ({viewer.state()})"
        return None
    return case


def answer_with_continue(viewer):
    """The probe's answer and a SIGCONT at the same moment."""
    if not viewer.wait_until(lambda: viewer.queries() >= 1, HANG):
        return "no probe"
    viewer.type(LINUX_CONSOLE)
    viewer.signal(signal.SIGCONT)
    viewer.answer = LINUX_CONSOLE  # should it ask again
    if not first_frame(viewer):
        return "no first frame"
    if b"\x1b]P" not in viewer.output:
        return "the answer did not count: no palette"
    viewer.signal(signal.SIGTERM)
    if viewer.exit_status() != -signal.SIGTERM:
        return f"SIGTERM did not end it ({viewer.state()})"
    return None


def key_typed_while_stopped(viewer):
    if not first_frame(viewer):
        return "no first frame"
    viewer.signal(signal.SIGTSTP)
    if not viewer.wait_for_state("T"):
        return "did not stop"
    viewer.type(b"d")
    viewer.signal(signal.SIGCONT)
    if not viewer.wait_for_lines(18):
        return f"the key typed while stopped was lost: {viewer.lines()}"
    return None


def stop_right_after_resume(rounds):
    def case(viewer):
        if not first_frame(viewer):
            return "no first frame"
        for round in range(rounds):
            for width in (81, 82, 83, 84, COLUMNS):
                viewer.resize(width, ROWS)
            viewer.signal(signal.SIGTSTP)
            if not viewer.wait_for_state("T"):
                return f"round {round}: did not stop"
            viewer.signal(signal.SIGCONT)
            if not viewer.wait_for_state("RS"):
                return f"round {round}: did not go on"
        return None
    return case


def stop_during_probe(stop):
    """A stop while the probe's answer is on its way: the answer is never
    shown, and counts once the viewer is continued."""
    def case(viewer):
        if not viewer.wait_until(lambda: viewer.queries() >= 1, HANG):
            return "no probe"
        viewer.signal(stop)
        time.sleep(0.05)
        viewer.type(LINUX_CONSOLE)
        if not viewer.wait_for_state("T"):
            return "did not stop"
        viewer.pump(0.1)
        if b"^[" in viewer.output:
            return "the answer was shown while stopped"
        viewer.answer = LINUX_CONSOLE
        viewer.signal(signal.SIGCONT)
        if not first_frame(viewer):
            return "no first frame"
        if b"\x1b]P" not in viewer.output:
            return "the Linux console's answer did not count: no palette"
        return None
    return case


def flood_during_probe(viewer):
    """Two megabytes of keys typed before the answer, and a request to end
    while the viewer is still taking them."""
    if not viewer.wait_until(lambda: viewer.queries() >= 1, HANG):
        return "no probe"
    viewer.flood(b"x" * (2 << 20))
    viewer.type(XTERM)
    viewer.pump(0.2)
    viewer.signal(signal.SIGTERM)
    if viewer.exit_status() != -signal.SIGTERM:
        return f"SIGTERM did not end it ({viewer.state()})"
    return None


def timed(steps, top):
    """`steps`: (seconds after the probe's question, when its wait for the
    answer begins, bytes) typed at those moments, the probe unanswered;
    then the view is at `top`."""
    def case(viewer):
        if not viewer.wait_until(lambda: viewer.queries() >= 1, HANG):
            return "no probe"
        start = time.monotonic()
        for at, data in steps:
            viewer.pump(max(0.0, start + at - time.monotonic()))
            viewer.type(data)
        if not viewer.wait_for_lines(top):
            return f"at {viewer.lines()}, not at {top}"
        return None
    return case


def main():
    binary = os.path.realpath(sys.argv[1])
    display = Display()
    try:
        races(binary, display)
        corners(binary, display)
    finally:
        display.close()
    finish()


def races(binary, display):
    # Input and a signal at the same moment, enough times to show a race.
    repeat = 20
    rows = [
        ("a key and SIGCONT at once", at_once(b"d", signal.SIGCONT), {}),
        ("a key and SIGTSTP at once", at_once(b"d", signal.SIGTSTP), {}),
        ("the Linux console's answer and SIGCONT at once",
         answer_with_continue, {"answer": None}),
    ]
    for name, case, options in rows:
        if all(run(binary, display, name, case, **options)
               for _ in range(repeat)):
            passed(f"{name}, {repeat} times")
    if run(binary, display, "a key typed while stopped",
           key_typed_while_stopped):
        passed("a key typed while stopped acts once continued")
    rounds = 500
    if run(binary, display, "SIGTSTP right after a resume",
           stop_right_after_resume(rounds)):
        passed(f"SIGTSTP right after a resume stops it, {rounds} times")


def corners(binary, display):
    for name, stop in (("SIGTSTP", signal.SIGTSTP),
                       ("SIGSTOP", signal.SIGSTOP)):
        if run(binary, display, f"{name} during the probe",
               stop_during_probe(stop), answer=None):
            passed(f"{name} during the probe: its answer counts, unseen")
    if run(binary, display, "a flood during the probe", flood_during_probe,
           answer=None):
        passed("a flood during the probe: SIGTERM ends it")

    esc = b"\x1b"
    timings = [
        ("Esc, then d a while later, during the wait",
         [(0.1, esc), (0.5, b"d")], 18),
        ("Alt+O, then B a while later, during the wait",
         [(0.1, b"\x1bO"), (0.5, b"B"), (1.3, b"d")], 18),
        ("an XTVERSION answer cut after its ESC, after the wait",
         [(1.2, esc), (1.4, b"P>|XTerm(388)\x1b\\"), (1.6, b"d")], 18),
        ("tmux's XTVERSION cut after its t, after the wait",
         [(1.2, b"d"), (1.3, b"\x1bP>|t"), (1.5, b"mux 3.3a\x1b\\"),
          (1.7, b"\x1b[B")], 19),
        ("an answer begun before the wait ended and finished after it",
         [(0.8, b"\x1bP>|Xt"), (1.3, b"erm(388)\x1b\\"), (1.5, b"d")], 18),
    ]
    for name, steps, top in timings:
        if run(binary, display, name, timed(steps, top), answer=None):
            passed(name)

    # A fault signal the parent left ignored, sent by another process.
    for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                signal.SIGTRAP, signal.SIGSYS, signal.SIGABRT):
        def ignored(viewer, sig=sig):
            if not first_frame(viewer):
                return "no first frame"
            viewer.signal(sig)
            viewer.type(b"\x1b[B")
            if not viewer.wait_for_lines(2):
                return f"ended ({viewer.exit_status(0)})"
            viewer.type(b"q")
            if viewer.exit_status() != 0:
                return f"q gave status {viewer.exit_status(0)}"
            return None
        name = signal.Signals(sig).name
        if run(binary, display, f"{name} ignored", ignored, ignored=(sig,)):
            passed(f"{name} the parent left ignored, sent by kill, ignored")


if __name__ == "__main__":
    main()
