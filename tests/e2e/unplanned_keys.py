#!/usr/bin/env python3
"""Keys nobody planned for, in a terminal that answers the viewer's
questions at once, one that answers late (after the viewer has stopped
waiting), and one that never answers: a person's keys typed slowly after
an Esc, mouse reports in every encoding, pastes, and a stop while the
questions are out. The terminal is corners.py's: a pseudo-terminal driven
from this side, shown in a private tmux server.

Usage: unplanned_keys.py VIEWER"""

import os
import signal
import sys
import time
import traceback

import corners
from corners import Display, Viewer, XTERM

# How long after the questions the late terminal answers: after the
# viewer's own wait of one second is over.
LATE = 1.5
# A person's keys, one at a time: more than the decoder's sequence time
# apart.
PAUSE = 0.25
ESC = b"\x1b"


class Terminal:
    """One of the three terminals: how it answers the viewer's questions."""

    def __init__(self, name, answer, after=0.0):
        self.name = name
        self.answer = answer
        self.after = after

    def start(self, binary, display):
        viewer = Viewer(binary, display,
                        answer=self.answer if self.after == 0 else None)
        viewer.late_answer = self.answer if self.after > 0 else None
        viewer.asked_at = None
        return viewer


TERMINALS = [
    Terminal("answers", XTERM),
    Terminal("answers late", XTERM, LATE),
    Terminal("never answers", None),
]


def pump(viewer, seconds):
    """As Viewer.pump, and the late terminal's answer when its time has
    come."""
    deadline = time.monotonic() + seconds
    while True:
        if viewer.asked_at is None and viewer.queries() > 0:
            viewer.asked_at = time.monotonic()
        due = None
        if viewer.late_answer is not None and viewer.asked_at is not None:
            due = viewer.asked_at + LATE
            if time.monotonic() >= due:
                viewer.type(viewer.late_answer)
                viewer.late_answer = None
                due = None
        left = deadline - time.monotonic()
        if due is not None:
            left = min(left, due - time.monotonic())
        viewer.pump(max(0.0, min(left, 0.01)))
        if time.monotonic() >= deadline:
            return


def wait_until(viewer, condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        pump(viewer, 0.005)
    return True


def wait_for_lines(viewer, top, seconds=3):
    return wait_until(viewer, lambda: viewer.lines() == (top, top + 17),
                      seconds)


def wait_for_query(viewer):
    return wait_until(viewer, lambda: viewer.queries() >= 1, 3)


def type_slowly(viewer, keys):
    """Each key alone, a person's pause after it."""
    for key in keys:
        viewer.type(key)
        pump(viewer, PAUSE)


def ended(viewer, seconds=3):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        status = viewer.exit_status(0.02)
        if status is not None:
            return status
        pump(viewer, 0.01)
    return None


def still_answers(viewer, top):
    """The viewer is alive and takes keys: d pages down from `top`."""
    viewer.type(b"d")
    expected = min(top + 17, 120)
    if not wait_for_lines(viewer, expected):
        return f"frozen: d after it left the view at {viewer.lines()}"
    return None


# --------------------------------------------- a person's keys after an Esc

# Each row: what is typed, key by key with a person's pauses, after a d
# (so that a line up would show), and where it leaves the view when each
# key acts on its own; None where it quits.
SLOW_KEYS = [
    ("Esc [ A", [ESC, b"[", b"A"], 18),
    ("Esc [ 6 ~", [ESC, b"[", b"6", b"~"], 18),
    ("Esc [ 2 1 ~", [ESC, b"[", b"2", b"1", b"~"], 18),
    ("Esc P P", [ESC, b"P", b"P"], 20),
    ("Esc [ ? d", [ESC, b"[", b"?", b"d"], 35),
    ("Esc [ ? q", [ESC, b"[", b"?", b"q"], None),
    ("Esc P 1 $ d", [ESC, b"P", b"1", b"$", b"d"], 36),
    ("Esc P 1 q", [ESC, b"P", b"1", b"q"], None),
    ("Esc ] 2 ; d", [ESC, b"]", b"2", b";", b"d"], 35),
    ("Esc _ G d", [ESC, b"_", b"G", b"d"], 35),
    ("Esc P > | d", [ESC, b"P", b">", b"|", b"d"], 36),
    ("Esc Esc [ B", [ESC, ESC, b"[", b"B"], 18),
]


def slow_keys(keys, top, during_wait):
    def case(viewer):
        if during_wait:
            if not wait_for_query(viewer):
                return "no questions"
        elif not wait_for_lines(viewer, 1):
            return "no first frame"
        type_slowly(viewer, [b"d"] + keys)
        if top is None:
            status = ended(viewer)
            return None if status == 0 else f"did not quit ({status})"
        if not wait_for_lines(viewer, top):
            return f"at {viewer.lines()}, not at {top}"
        return still_answers(viewer, top)
    return case


# ------------------------------------------------------------ mouse reports

def x10(button, column, row):
    return b"\x1b[M" + bytes([32 + button, 32 + column, 32 + row])


def utf8_field(value):
    """Mode 1005: a value from 96 up as two bytes of UTF-8."""
    value += 32
    return chr(value).encode() if value < 0x800 else b"\0"


def utf8(button, column, row):
    return b"\x1b[M" + b"".join(
        utf8_field(v) for v in (button, column, row))


def sgr(button, column, row):
    return f"\x1b[<{button};{column};{row}M".encode()


def urxvt(button, column, row):
    return f"\x1b[{32 + button};{column};{row}M".encode()


# Each report is no key: the view stays where d left it.
MOUSE = [
    ("X10 click at 5,3", x10(0, 5, 3)),
    ("X10 click at 223,223", x10(0, 223, 223)),
    ("1005 click at row 49 past column 95", utf8(0, 100, 49)),
    ("1005 click at row 36 past column 95", utf8(0, 120, 36)),
    ("1005 motion along row 48",
     b"".join(utf8(35, column, 48) for column in range(90, 110))),
    ("1005 click at 1024,512", utf8(0, 1024, 512)),
    ("1005 wheel at 300,100", utf8(65, 300, 100)),
    ("SGR click and release at 1024,512",
     sgr(0, 1024, 512) + sgr(0, 1024, 512).replace(b"M", b"m")),
    ("urxvt click at 1024,512", urxvt(0, 1024, 512)),
]


def mouse_report(report, during_wait):
    def case(viewer):
        if during_wait:
            if not wait_for_query(viewer):
                return "no questions"
        elif not wait_for_lines(viewer, 1):
            return "no first frame"
        viewer.type(b"d")
        viewer.type(report)
        pump(viewer, 0.05)
        viewer.type(b"\x1b[B")
        if not wait_for_lines(viewer, 19):
            return f"at {viewer.lines()}, not at 19"
        return None
    return case


# ------------------------------------------------- a stop during the probe

KITTY = (b"\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?2026;2$y"
         b"\x1b[?0u\x1b[0n\x1b[?62;c")


def stop_loses_the_answer(terminal):
    """SIGSTOP while the questions are out, and their answer lost (the
    shell had the terminal): asked again once continued, the viewer waits
    for one answer, counts it, and then takes keys one by one."""
    def case(viewer):
        if not wait_for_query(viewer):
            return "no questions"
        viewer.signal(signal.SIGSTOP)
        if not viewer.wait_for_state("T"):
            return "did not stop"
        viewer.signal(signal.SIGCONT)
        if not wait_until(viewer, lambda: viewer.queries() >= 2, 3):
            return "not asked again"
        asked = time.monotonic()
        if terminal.answer is not None:
            viewer.late_answer = KITTY
            viewer.asked_at = asked - (0 if terminal.after else LATE)
            pump(viewer, 0)
        if not wait_for_lines(viewer, 1):
            return "no first frame"
        waited = time.monotonic() - asked
        if terminal.answer is not None and terminal.after == 0:
            # Without a second answer, a viewer waiting for one would
            # start only once its one second is over.
            if waited >= 0.9:
                return f"the first frame came {waited:.2f} s after the answer"
            if b"\x1b[>1u" not in viewer.output:
                return "the answer did not count: no kitty keyboard flags"
        type_slowly(viewer, [b"d", ESC, b"[", b"6", b"~", ESC, b"[", b"A"])
        if not wait_for_lines(viewer, 18):
            return f"at {viewer.lines()}, not at 18"
        return still_answers(viewer, 18)
    return case


# ---------------------------------------------------- modes it switches

def modes(answer, switched, kept):
    """What the viewer switches on while it runs and off at its end, as
    the terminal's answer found the modes; and mouse reports off."""
    def case(viewer):
        if answer is not None:
            viewer.answer = answer
            pump(viewer, 0)
        if not wait_for_lines(viewer, 1):
            return "no first frame"
        mouse_off = b"\x1b[?9;1000;1001;1002;1003l"
        if mouse_off not in viewer.output:
            return "mouse reports not switched off"
        for mode in switched:
            if f"\x1b[?{mode}h".encode() not in viewer.output:
                return f"mode {mode} not switched on"
        for mode in kept:
            if any(f"\x1b[?{mode}{end}".encode() in viewer.output
                   for end in "hl"):
                return f"mode {mode} touched"
        viewer.type(b"q")
        if ended(viewer) != 0:
            return "q did not end it"
        end = viewer.output.rsplit(b"\x1b[?1049l", 1)[0]
        for mode in kept:
            if f"\x1b[?{mode}l".encode() in end:
                return f"mode {mode} switched off at the end"
        for mode in switched:
            if f"\x1b[?{mode}l".encode() not in end:
                return f"mode {mode} not switched off at the end"
        if b"\x1b[?1000h" in end or b"\x1b[?1006h" in end:
            return "mouse reports switched on again"
        return None
    return case


# A terminal that says alternate scroll and bracketed paste are off, one
# that says they are on, and one that says it has neither.
XTERM_OFF = XTERM.replace(b"\x1b[0n", b"\x1b[?1007;2$y\x1b[?2004;2$y\x1b[0n")
XTERM_ON = XTERM.replace(b"\x1b[0n", b"\x1b[?1007;1$y\x1b[?2004;1$y\x1b[0n")
XTERM_LACKS = XTERM.replace(b"\x1b[0n",
                            b"\x1b[?1007;0$y\x1b[?2004;0$y\x1b[0n")


# ------------------------------------------------------------------ pastes

def paste(during_wait):
    """A bracketed paste is no keys, however long, whatever is in it."""
    text = (b"quit\rdown\x1b[6~\x1b[B" * 2000)
    def case(viewer):
        if during_wait:
            if not wait_for_query(viewer):
                return "no questions"
        elif not wait_for_lines(viewer, 1):
            return "no first frame"
        viewer.type(b"d")
        viewer.flood(b"\x1b[200~" + text + b"\x1b[201~")
        viewer.type(b"\x1b[B")
        if not wait_for_lines(viewer, 19):
            return f"at {viewer.lines()}, not at 19"
        return None
    return case


def paste_and_signal(viewer):
    """SIGTERM while a long paste is coming: it still ends the viewer at
    once."""
    if not wait_for_lines(viewer, 1):
        return "no first frame"
    viewer.flood(b"\x1b[200~" + b"quit " * (1 << 20))
    viewer.signal(signal.SIGTERM)
    viewer.flood(b"quit " * (1 << 20))
    status = ended(viewer, 2)
    if status != -signal.SIGTERM:
        return f"SIGTERM did not end it at once ({status}, {viewer.state()})"
    return None


# ------------------------------------------- a terminal that takes no UTF-8

LATIN1 = XTERM.replace(b"\x1b[0n", b"\x1b[0n\x1b[1;3R")


def without_utf8(terminal):
    """A terminal whose cursor went two columns for the probe's character:
    where it says so in time, no byte of the frames is one it could read
    as a control or as two characters, and the frame is drawn in its
    line-drawing set; a late or missing answer keeps UTF-8."""
    def case(viewer):
        if terminal.answer is not None:
            viewer.answer = LATIN1 if terminal.after == 0 else None
            viewer.late_answer = LATIN1 if terminal.after else None
            pump(viewer, 0)
        if not wait_for_lines(viewer, 1):
            return "no first frame"
        viewer.type(b"d")
        if not wait_for_lines(viewer, 18):
            return f"d left it at {viewer.lines()}"
        frames = viewer.output.split(b"\x1b[6n", 1)[-1]
        told = terminal.answer is not None and terminal.after == 0
        high = any(byte >= 0x80 for byte in frames)
        if told and high:
            return "bytes from 0x80 up in its frames"
        if told and b"\x1b(0lqqq" not in frames:
            return "no frame in line-drawing characters"
        if not told and "╔═".encode() not in frames:
            return "UTF-8 not kept"
        return None
    return case


# --------------------------------------------------------------- the runs# --------------------------------------------------------------- the runs

def cases():
    """Every case: (terminal, name, case, options for the viewer)."""
    rows = []
    for terminal in TERMINALS:
        for during_wait, when in phases(terminal):
            for name, keys, top in SLOW_KEYS:
                rows.append((terminal, f"{name} typed slowly {when}",
                             slow_keys(keys, top, during_wait)))
            for name, report in MOUSE:
                rows.append((terminal, f"{name} {when}",
                             mouse_report(report, during_wait)))
            rows.append((terminal, f"a bracketed paste {when}",
                         paste(during_wait)))
        rows.append((terminal, "SIGSTOP during the probe, its answer lost",
                     stop_loses_the_answer(terminal)))
        rows.append((terminal, "SIGTERM during a long paste",
                     paste_and_signal))
        rows.append((terminal, "its cursor two columns on for one character",
                     without_utf8(terminal)))
    answers = TERMINALS[0]
    for name, answer, switched, kept in [
            ("modes found off", XTERM_OFF, (1007, 2004), ()),
            ("modes found on", XTERM_ON, (), (1007, 2004)),
            ("modes unknown", XTERM_LACKS, (), (1007, 2004)),
            ("no word on the modes", XTERM, (2004,), (1007,))]:
        rows.append((answers, name, modes(answer, switched, kept)))
    rows.append((TERMINALS[2], "modes when nothing answers",
                 modes(None, (2004,), (1007,))))
    return rows


def run(binary, display, terminal, name, case):
    viewer = terminal.start(binary, display)
    if terminal.answer is not None and name.startswith("SIGSTOP"):
        viewer.answer = None  # it answers only when asked again
        viewer.late_answer = None
    try:
        problem = case(viewer)
    finally:
        viewer.close()
    if problem:
        corners.fail(f"{terminal.name}: {name}: {problem}")
    else:
        corners.passed(f"{terminal.name}: {name}")
    return problem is None


def phases(terminal):
    """When the keys come: while the viewer waits for its answer (in the
    terminals that keep it waiting) and after the first frame."""
    if terminal.answer is not None and terminal.after == 0:
        return [(False, "after the first frame")]
    return [(True, "during the wait"), (False, "after the first frame")]


def worker(binary, rows):
    """Runs `rows` one after the other on a display of its own; its exit
    status is the number of failures."""
    display = Display()
    try:
        return sum(not run(binary, display, *row) for row in rows)
    finally:
        display.close()


def main():
    binary = os.path.realpath(sys.argv[1])
    rows = cases()
    # The cases spend their time waiting for a person's pauses: several
    # run side by side, each on a pseudo-terminal and a display of its own.
    workers = 6
    children = []
    for n in range(workers):
        sys.stdout.flush()
        pid = os.fork()
        if pid == 0:
            # Killed with this script (as CTest does past its time limit),
            # the worker goes too, and its display and viewer with it.
            corners.die_with_parent()
            status = 1
            try:
                status = min(worker(binary, rows[n::workers]), 100)
            except BaseException:
                traceback.print_exc()
            finally:
                sys.stdout.flush()
                sys.stderr.flush()
                os._exit(status)
        children.append(pid)
    failed = 0
    for pid in children:
        _, status = os.waitpid(pid, 0)
        failed += os.waitstatus_to_exitcode(status)
    if failed:
        print(f"{failed} failed", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
