#!/usr/bin/env python3
"""A terminal that answers no question: runs a program in a pty of its own,
passes its output on to this terminal less every query (device attributes,
device status, mode and string requests), so that nothing here answers them,
and passes on what is typed. With --late SECONDS it answers the first DA1
query itself, that much later, as a terminal named "uuq" would: a late
reply whose text is made of the viewer's own keys. With --linux-console it
answers at once as the Linux console does, and keeps the console's palette
sequences (ESC ] P, ESC ] R) from this terminal, which would take them for
the start of a string.

--mark PREFIX: writes PREFIX.asked once a DA1 query has gone by, and
PREFIX.answered once the late answer has been sent. --log FILE: every byte
the program writes, as it writes it."""

import argparse
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time
import tty

QUERY = re.compile(rb"\x1b\[[?>]?[0-9;]*\$?[cnqpu]|\x1bP[^\x1b]*\x1b\\")
CONSOLE_PALETTE = re.compile(rb"\x1b\]P[0-9A-Fa-f]{7}|\x1b\]R")
# The start of a query or palette sequence that the next read may finish.
UNFINISHED = re.compile(
    rb"\x1b(\[[?>]?[0-9;]*\$?|P[^\x1b]*\x1b?|\](P[0-9A-Fa-f]{0,6})?)?\Z")
DA1 = re.compile(rb"\x1b\[0?c")
LATE_ANSWER = (b"\x1bP>|uuq(1)\x1b\\" b"\x1b[>0;1;0c" b"\x1b[?2026;2$y"
               b"\x1b[?0u" b"\x1bP1$r0;48:2::1:2:3m\x1b\\" b"\x1b[0n"
               b"\x1b[?1;2c")
LINUX_CONSOLE_ANSWER = b"\x1b[0n\x1b[?6c"


def touch(path):
    with open(path, "w") as f:
        f.write("1\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--late", type=float)
    parser.add_argument("--linux-console", action="store_true")
    parser.add_argument("--mark", required=True)
    parser.add_argument("--log")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.command[:1] == ["--"]:
        args.command = args.command[1:]

    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        # Sized before the program starts, which asks for its size first:
        # set from this side after the fork, it could come too late.
        fcntl.ioctl(0, termios.TIOCSWINSZ, size)
        os.execv(args.command[0], args.command)

    saved = termios.tcgetattr(0)
    tty.setraw(0)
    held = b""
    answer_at = None
    log = open(args.log, "ab", buffering=0) if args.log else None
    try:
        while True:
            timeout = None
            if answer_at is not None:
                timeout = max(0.0, answer_at - time.monotonic())
            ready, _, _ = select.select([0, master], [], [], timeout)
            if answer_at is not None and time.monotonic() >= answer_at:
                os.write(master, LATE_ANSWER)
                touch(args.mark + ".answered")
                answer_at = None
            if 0 in ready:
                os.write(master, os.read(0, 4096))
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    break
                if not data:
                    break
                if log:
                    log.write(data)
                data = held + data
                unfinished = UNFINISHED.search(data)
                held = data[unfinished.start():] if unfinished else b""
                data = data[:unfinished.start()] if unfinished else data
                if DA1.search(data) and not os.path.exists(args.mark + ".asked"):
                    touch(args.mark + ".asked")
                    if args.late is not None:
                        answer_at = time.monotonic() + args.late
                    if args.linux_console:
                        os.write(master, LINUX_CONSOLE_ANSWER)
                data = QUERY.sub(b"", data)
                if args.linux_console:
                    data = CONSOLE_PALETTE.sub(b"", data)
                os.write(1, data)
    finally:
        termios.tcsetattr(0, termios.TCSAFLUSH, saved)
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
