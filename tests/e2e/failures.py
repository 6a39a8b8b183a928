#!/usr/bin/env python3
"""Failures the viewer can meet on its way in, each said in words on the
user's own screen with exit status 1: a terminal opened the wrong way
round on standard input or output (a broken redirection), and memory that
runs out once the alternate screen is up (under a limit of the address
space, ulimit -v). The viewer runs on a pseudo-terminal of its own, whose
other end is this script.

Usage: failures.py VIEWER"""

import fcntl
import os
import re
import resource
import select
import signal
import struct
import subprocess
import sys
import termios
import time
import verdicts
from verdicts import fail, finish, passed



class Run:
    """The viewer on a fresh pseudo-terminal of 80x25: standard input and
    output opened on it as `input_access` and `output_access` say, standard
    error a pipe, the address space limited to `memory` KiB if given. The
    terminal answers the primary device attributes, and types q once the
    first frame is up."""

    def __init__(self, binary, input_access=os.O_RDWR,
                 output_access=os.O_RDWR, memory=None):
        self.master, terminal = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ,
                    struct.pack("HHHH", 25, 80, 0, 0))
        path = os.ttyname(terminal)
        error_read, error_write = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
                os.dup2(os.open(path, input_access), 0)
                os.dup2(os.open(path, output_access), 1)
                os.dup2(error_write, 2)
                if memory is not None:
                    limit = memory * 1024
                    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
                os.execv(binary, [binary])
            finally:
                os._exit(127)
        os.close(terminal)
        os.close(error_write)
        self.error_pipe = error_read
        self.output = b""
        self.error = b""
        self.status = self._finish()

    def _finish(self):
        deadline = time.monotonic() + 10
        quit_sent = False
        streams = [self.master, self.error_pipe]
        ended, status = 0, 0
        while time.monotonic() < deadline:
            ready, _, _ = select.select(streams, [], [], 0.1)
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    streams.remove(fd)
                elif fd == self.error_pipe:
                    self.error += data
                else:
                    self.output += data
                    if b"\x1b[c" in data:
                        os.write(self.master, b"\x1b[?64;1c")
            if not quit_sent and b"Lines" in self.output:
                os.write(self.master, b"q")
                quit_sent = True
            if not ended:
                ended, status = os.waitpid(self.pid, os.WNOHANG)
            if ended and self.error_pipe not in streams:
                break
        if not ended:
            os.kill(self.pid, signal.SIGKILL)
            _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        os.close(self.error_pipe)
        return os.waitstatus_to_exitcode(status)


def redirections(binary):
    rows = [
        ("standard output the terminal, read-only", os.O_RDWR, os.O_RDONLY,
         "standard output is the terminal, but opened only for reading"),
        ("standard input the terminal, write-only", os.O_WRONLY, os.O_RDWR,
         "standard input is the terminal, but opened only for writing"),
    ]
    for name, input_access, output_access, reason in rows:
        run = Run(binary, input_access, output_access)
        said = run.error.decode(errors="replace")
        if run.status != 1 or said != f"Illegal function call\n{reason}\n":
            fail(f"{name}: status {run.status}, said {said!r}")
        elif run.output:
            fail(f"{name}: wrote {run.output[:40]!r} to the terminal")
        else:
            passed(f"{name}: Illegal function call, the reason, status 1")


def sanitized(binary):
    """Whether the build links AddressSanitizer's runtime."""
    found = subprocess.run(["ldd", binary], capture_output=True, text=True)
    return "libasan" in found.stdout


def out_of_memory(binary):
    """Under each of a range of limits the viewer starts and quits, or
    fails before it takes the terminal, or fails after: then it says so on
    the user's screen, after the alternate screen is left. Never a crash."""
    if sanitized(binary):
        print("note: a sanitizer's build cannot run under a memory limit "
              "(its shadow memory alone is more); out of memory is checked "
              "in the plain build", flush=True)
        return
    entered_and_failed = 0
    # Where it fails depends on the build: a fine step over a wide range.
    for memory in range(3000, 20001, 20):
        run = Run(binary, memory=memory)
        if b"\x1b[?1049h" not in run.output or run.status == 0:
            # The C++ runtime's own last words, before anything of the
            # terminal was changed, stay where they are.
            continue
        if run.status < 0:
            fail(f"{memory} KiB: died of signal {-run.status}; "
                 f"stderr {run.error[-200:]!r}")
            continue
        entered_and_failed += 1
        after = run.output.rsplit(b"\x1b[?1049l", 1)
        if len(after) != 2 or b"out of memory" in after[0]:
            fail(f"{memory} KiB: the reason was written on the alternate "
                 f"screen: {run.output[-200:]!r}")
        elif run.status != 1 or run.error != b"zelvorand: out of memory\n":
            fail(f"{memory} KiB: status {run.status}, said {run.error!r}")
    if entered_and_failed:
        passed(f"out of memory after the alternate screen, {entered_and_failed}"
               " limits: said after the restore, status 1")
    elif not verdicts.failures:
        fail("no memory limit made the viewer fail after taking the terminal")


def main():
    binary = os.path.realpath(sys.argv[1])
    redirections(binary)
    out_of_memory(binary)
    finish()


if __name__ == "__main__":
    main()
