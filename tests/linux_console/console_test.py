#!/usr/bin/env python3
"""The viewer on the real Linux console, end to end.

Debian's kernel boots in QEMU (TCG: no KVM needed) with an initramfs of
busybox and the viewer: busybox init runs a login shell on tty1, where the
viewer is started as a user's job, one on tty2 to switch to, and a control
shell on the serial port, which sends signals and reads the console's
keyboard mode. Keys are real PC scan codes into the emulated keyboard
(QMP send-key, and input-send-event for held keys); the screen is read
from the VGA text buffer at the CRTC's start address, the palette from the
VGA DAC. One boot serves every case; QEMU dies with this script, however
it ends.
"""

import argparse
import ctypes
import glob
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import time

SUITE = "linux_console.e2e"  # as CTest names it
COLUMNS, ROWS = 80, 25
TEXT_BUFFER = 0xB8000
PR_SET_PDEATHSIG = 1
# How long a wait for the guest waits before it counts as a hang: the
# guest is emulated, and a busy machine of two cores makes it many seconds
# late. Once a wait has timed out (the viewer is broken), the others wait
# only briefly, so that the suite ends well inside its time limit with
# what else failed.
HANG = 60

failures = 0
passes = 0
timed_out = False


def fail(message):
    global failures
    failures += 1
    print(f"FAIL: {message}", flush=True)


def passed(message):
    global passes
    passes += 1
    print(f"ok: {message}", flush=True)


def check(condition, message, detail=""):
    if condition:
        passed(message)
    else:
        fail(f"{message}{': ' + detail if detail else ''}")
    return condition


# --- What the guest is made of ------------------------------------------

INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
exec /bin/init
"""

# A user's login shell on tty1 for the viewer's runs (taking the keyboard
# needs no root), one on tty2 to switch to, and the control shell on the
# serial port.
INITTAB = """tty1::respawn:/bin/su - user
tty2::respawn:-/bin/sh
ttyS0::respawn:/bin/sh /control
"""

PASSWD = """root:x:0:0::/root:/bin/sh
user:x:1000:1000::/home/user:/bin/sh
"""
GROUP = """root:x:0:
user:x:1000:
"""

PROFILE = """export PATH=/bin
PS1='$ '
alias v=zelvorand
"""

# Runs each line it is sent; the test marks the end of each answer. The
# viewer and its guardian are found by the scan the host's tests use.
CONTROL = """stty -echo -onlcr
vpid() { processes --named zelvorand; }
guards() { processes --named zelvorand-guard; }
while IFS= read -r line; do
  eval "$line"
done
"""


def cpio(entries):
    """A newc archive of (name, mode, data) entries."""
    out = bytearray()
    for number, (name, mode, data) in enumerate(entries + [("TRAILER!!!", 0, b"")], 1):
        encoded = name.encode() + b"\0"
        fields = [number, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(encoded), 0]
        out += b"070701" + b"".join(b"%08X" % f for f in fields) + encoded
        out += b"\0" * (-len(out) % 4)
        out += data
        out += b"\0" * (-len(out) % 4)
    return bytes(out)


def libraries(program):
    """What the loader needs for the program: (path in the guest, real path)."""
    listed = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    found = []
    for line in listed.splitlines():
        parts = line.split()
        if "=>" in parts and len(parts) >= 3 and parts[2].startswith("/"):
            found.append(parts[2])
        elif parts and parts[0].startswith("/"):
            found.append(parts[0])
    return found


def initramfs(viewer, state, busybox, processes, path):
    directories = ["bin", "dev", "proc", "sys", "etc", "tmp", "root", "home",
                   "lib", "lib64", "lib/x86_64-linux-gnu", "usr", "usr/lib"]
    entries = [(d, 0o040755, b"") for d in directories]
    entries.append(("home/user", 0o040777, b""))

    def add_file(name, real, mode=0o100755):
        with open(real, "rb") as f:
            entries.append((name, mode, f.read()))

    add_file("bin/busybox", busybox)
    add_file("bin/zelvorand", viewer)
    add_file("bin/console_state", state)
    add_file("bin/processes", processes)
    seen = set()
    for program in (viewer, state):
        for library in libraries(program):
            name = library.lstrip("/")
            if name not in seen:
                seen.add(name)
                add_file(name, os.path.realpath(library))
    for name, text in (("init", INIT), ("etc/inittab", INITTAB),
                       ("etc/passwd", PASSWD), ("etc/group", GROUP),
                       ("etc/profile", PROFILE), ("control", CONTROL)):
        entries.append((name, 0o100755, text.encode()))
    with open(path, "wb") as f:
        f.write(cpio(entries))


# --- The machine --------------------------------------------------------

def die_with_parent():
    # QEMU ends when this script does, SIGKILL and CTest's timeout included.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Machine:
    def __init__(self, kernel, initrd, work):
        self.qmp_path = os.path.join(work, "qmp")
        self.serial_path = os.path.join(work, "serial")
        self.dump = os.path.join(work, "screen")
        self.process = subprocess.Popen(
            ["qemu-system-x86_64", "-accel", "tcg", "-m", "512", "-smp", "1",
             "-kernel", kernel, "-initrd", initrd,
             "-append", "console=tty1 quiet loglevel=1 consoleblank=0",
             "-vga", "std", "-display", "none", "-no-reboot",
             "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
             "-chardev", f"socket,id=control,path={self.serial_path},server=on,wait=off",
             "-serial", "chardev:control", "-monitor", "none"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(work, "qemu.log"), "w"),
            preexec_fn=die_with_parent)
        self.qmp = self._connect(self.qmp_path)
        self.qmp_buffer = b""
        self._read_qmp()  # the greeting
        self.command("qmp_capabilities")
        self.serial = self._connect(self.serial_path)
        self.serial_buffer = b""
        self.answers = 0

    def _connect(self, path):
        deadline = time.monotonic() + HANG
        while True:
            if self.process.poll() is not None:
                raise RuntimeError("qemu ended at start (see qemu.log)")
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(path)
                return s
            except OSError:
                s.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def _read_qmp(self):
        self.qmp.settimeout(30)
        while b"\n" not in self.qmp_buffer:
            chunk = self.qmp.recv(65536)
            if not chunk:
                raise RuntimeError("qemu closed its QMP socket")
            self.qmp_buffer += chunk
        line, self.qmp_buffer = self.qmp_buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.qmp.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self._read_qmp()
            if "event" in reply:
                continue
            if "error" in reply:
                raise RuntimeError(f"{name}: {reply['error']}")
            return reply.get("return")

    def hmp(self, line):
        return self.command("human-monitor-command", **{"command-line": line})

    def port(self, number):
        return int(self.hmp(f"i /b {number:#x}").split("=")[-1], 16)

    # The console scrolls by moving the start address: read from there.
    def screen(self):
        self.command("stop")
        try:
            index = self.port(0x3D4)
            self.hmp("o /b 0x3d4 0x0c")
            high = self.port(0x3D5)
            self.hmp("o /b 0x3d4 0x0d")
            low = self.port(0x3D5)
            self.hmp(f"o /b 0x3d4 {index:#x}")
            start = TEXT_BUFFER + 2 * ((high << 8) | low)
            self.command("pmemsave", val=start, size=COLUMNS * ROWS * 2,
                         filename=self.dump)
        finally:
            self.command("cont")
        with open(self.dump, "rb") as f:
            cells = f.read()
        text = bytes(cells[0::2]).decode("cp437")
        return [text[r * COLUMNS:(r + 1) * COLUMNS].rstrip() for r in range(ROWS)]

    def palette(self):
        self.command("stop")
        try:
            self.hmp("o /b 0x3c7 0")
            return [self.port(0x3C9) for _ in range(64 * 3)]
        finally:
            self.command("cont")

    def keys(self, *names, hold=40):
        """One press of each combination, as `ctrl-alt-f2`."""
        for name in names:
            self.command("send-key", keys=[{"type": "qcode", "data": k}
                                           for k in name.split("-")],
                         **{"hold-time": hold})

    def key_event(self, name, down):
        self.command("input-send-event", events=[
            {"type": "key", "data": {"down": down,
                                     "key": {"type": "qcode", "data": name}}}])

    def type(self, text):
        names = {" ": "spc", "\n": "ret", "-": "minus", "/": "slash", ".": "dot"}
        self.keys(*[names.get(c, c) for c in text])

    def control(self, line, timeout=HANG):
        """Runs a line in the control shell: (status, output)."""
        self.answers += 1
        marker = f"@@{self.answers}:".encode()
        # Split by quotes, the marker is not in the command's own echo.
        sent = f'{line}\necho "@@""{self.answers}:$?@@"'
        self.serial.sendall(sent.encode() + b"\n")
        deadline = time.monotonic() + timeout
        while True:
            at = self.serial_buffer.find(marker)
            end = self.serial_buffer.find(b"@@", at + len(marker)) if at >= 0 else -1
            if end >= 0:
                output = self.serial_buffer[:at].decode(errors="replace")
                status = self.serial_buffer[at + len(marker):end].decode()
                self.serial_buffer = self.serial_buffer[end + 2:]
                # What the serial line echoed of the command is no answer.
                answer = [l for l in output.replace("\r", "").split("\n")
                          if l and l not in sent.split("\n")]
                return status, "\n".join(answer)
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise RuntimeError(f"the control shell did not answer {line!r}")
            self.serial.settimeout(remaining)
            try:
                chunk = self.serial.recv(4096)
            except socket.timeout:
                continue
            if not chunk:
                raise RuntimeError("the serial port closed")
            self.serial_buffer += chunk

    def await_control(self, timeout=4 * HANG):
        """Until the control shell answers (the guest has booted)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.control("true", timeout=2)
                return
            except RuntimeError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("the guest did not boot (see qemu.log)")
                self.serial_buffer = b""


# --- Cases ----------------------------------------------------------------

def eventually(condition, timeout=HANG):
    """What condition() gives once it gives something true, or None."""
    global timed_out
    deadline = time.monotonic() + (5 if timed_out else timeout)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            timed_out = True
            return None
        time.sleep(0.2)


def wait_screen(machine, predicate, timeout=HANG):
    def shown():
        rows = machine.screen()
        return rows if predicate(rows) else None
    return eventually(shown, timeout)


def indicator(rows):
    """The line range the viewer shows, as 'Lines  1 - 18', or None."""
    for row in rows:
        at = row.find("Lines ")
        if at >= 0 and row.lstrip().startswith("<Quit>"):
            return " ".join(row[at:].split())
    return None


def lines(first):
    return f"Lines {first} - {first + 17}"


class Suite:
    def __init__(self, machine):
        self.m = machine
        self.runs = 0

    def state(self, device="/dev/tty1"):
        status, output = self.m.control(f"console_state {device}")
        return output.strip() if status == "0" else f"error: {output.strip()}"

    def mode(self, device="/dev/tty1"):
        return self.state(device).split()[0]

    def guards(self):
        return self.m.control("guards")[1].split()

    def locks(self):
        return self.state().split()[1]

    def at_prompt(self, timeout=HANG):
        def prompting(rows):
            shown = [r for r in rows if r]
            return bool(shown) and shown[-1] == "$"
        return wait_screen(self.m, prompting, timeout)

    def baseline(self):
        if not self.at_prompt():
            raise RuntimeError("no shell prompt on tty1")
        self.found = self.state()
        self.kernel_palette = self.m.palette()
        passed(f"the console as found: {self.found}")

    def start(self, what):
        self.m.type("v\n")
        rows = wait_screen(self.m, lambda r: indicator(r) == lines(1))
        started = check(rows is not None, f"{what}: the viewer shows lines 1 to 18")
        if started:
            check(self.mode() == "mode=raw", f"{what}: the keyboard is raw")
            check(len(self.guards()) == 1, f"{what}: one guardian watches")
        return started

    def expect_lines(self, first, what, timeout=HANG):
        rows = wait_screen(self.m, lambda r: indicator(r) == lines(first), timeout)
        return check(rows is not None, f"{what}: {lines(first)}",
                     f"shows {indicator(self.m.screen())}")

    def expect_given_back(self, what):
        rows = self.at_prompt()
        check(rows is not None and indicator(rows) is None,
              f"{what}: the viewer has gone and the shell prompts")
        check(eventually(lambda: not self.guards()),
              f"{what}: no guardian remains")
        now = self.state()
        check(now == self.found, f"{what}: keyboard mode, lock flags and settings as found",
              f"{now}, found {self.found}")
        check(self.m.palette() == self.kernel_palette, f"{what}: the kernel's palette")
        self.runs += 1
        word = "typed" + "abcdefghij"[self.runs % 10]
        self.m.type(f"echo {word}\n")
        check(wait_screen(self.m, lambda r: word in r) is not None,
              f"{what}: the console types normally again")

    def bindings(self):
        if not self.start("bindings"):
            return
        m = self.m
        steps = [
            ("down", 2), ("p", 3), ("alt-f9", 4), ("up", 3), ("alt-f1", 2),
            ("d", 19), ("f10", 36), ("ctrl-f7", 53), ("u", 36),
            ("shift-f2", 19), ("ctrl-end", 2), ("e", 120), ("down", 120),
            ("h", 1), ("ctrl-f8", 120), ("shift-h", 1), ("shift-d", 18),
        ]
        for key, first in steps:
            m.keys(key)
            self.expect_lines(first, key)
        # Keys that must leave the view as it is, then one that moves it:
        # all were read, in order.
        m.keys("alt-q", "home", "end", "pgup", "f12", "ctrl-c", "shift-f12",
               "ctrl-alt-delete", "kp_5", "down")
        self.expect_lines(19, "Alt+q, Home, End, PgUp, F12, Ctrl+C and others do nothing")
        # The keypad: cursor keys with Num Lock off, digits with it on, and
        # its LED kept to what the viewer tracks.
        locks = self.locks()
        m.keys("kp_2")
        self.expect_lines(20, "keypad 2 with Num Lock off is Down")
        m.keys("num_lock", "kp_2", "kp_8")
        check(eventually(lambda: self.locks() != locks),
              "Num Lock's flag follows the key", self.state())
        time.sleep(0.5)
        self.expect_lines(20, "keypad digits with Num Lock on type digits")
        m.keys("num_lock", "kp_8")
        self.expect_lines(19, "keypad 8 with Num Lock off again is Up")
        first = self.held_keys(19)
        self.switch_consoles(first)
        # Num Lock on as the viewer ends: the console's own flags come back.
        m.keys("num_lock")
        check(eventually(lambda: self.locks() != locks),
              "Num Lock on again before the end", self.state())
        m.keys("q")
        self.expect_given_back("q")

    def held_keys(self, first):
        """Keys pressed while others are held down, each press and release
        an event of its own as a keyboard sends it, from the top line
        `first`; returns the top line after them."""
        m = self.m
        # Down held: three makes, as the keyboard repeats it, then its
        # break. The kernel drops a make that comes sooner than about 125
        # ms after the last, so each goes once the last has acted, and a
        # while later.
        for _ in range(3):
            m.key_event("down", True)
            first += 1
            if not self.expect_lines(first, "Down held: a repeat moves a line"):
                break
            time.sleep(0.2)
        m.key_event("down", False)
        # What is held, the keys then pressed, and the top line after them.
        # A key that must do nothing is followed by one that moves the view,
        # so that it was read before the view was looked at.
        rows = [
            (["ctrl"], ["end"], 5, "Ctrl held, End: 17 up"),
            (["ctrl"], ["f7"], 22, "Ctrl still held, F7: 17 down"),
            ([], ["end", "down"], 23, "Ctrl released: End does nothing"),
            (["alt", "shift"], ["f9"], 24,
             "Alt and Shift held, F9: Alt wins, down one"),
            ([], ["f9", "down"], 25, "released: F9 does nothing"),
            (["shift_r"], ["f2"], 8, "the right Shift held, F2: 17 up"),
            ([], ["f2", "down"], 9, "the right Shift released: F2 does nothing"),
        ]
        held = []
        for holding, keys, first, what in rows:
            for key in reversed(held):
                if key not in holding:
                    m.key_event(key, False)
            for key in holding:
                if key not in held:
                    m.key_event(key, True)
            held = holding
            m.keys(*keys)
            self.expect_lines(first, what)
        return first

    def switch_consoles(self, first):
        m = self.m
        m.keys("ctrl-alt-f2")
        rows = wait_screen(m, lambda r: indicator(r) is None)
        check(rows is not None, "Ctrl+Alt+F2 shows console 2")
        m.type("echo there\n")
        check(wait_screen(m, lambda r: "there" in r) is not None,
              "console 2 types as the kernel's")
        m.keys("ctrl-alt-f1")
        self.expect_lines(first, "Ctrl+Alt+F1 comes back to the viewer, drawn whole")
        m.keys("up")
        self.expect_lines(first - 1, "back, a key acts at once")

    def quit_with(self, key):
        if self.start(key):
            m = self.m
            m.keys("down")
            self.expect_lines(2, f"{key}: the viewer runs")
            m.keys(key)
            self.expect_given_back(key)

    def signalled(self, name):
        if not self.start(f"SIG{name}"):
            return
        self.m.control(f"kill -{name} $(vpid)")
        self.expect_given_back(f"SIG{name}")

    def stopped_and_continued(self):
        what = "SIGTSTP and SIGCONT"
        if not self.start(what):
            return
        m = self.m
        m.keys("d")
        self.expect_lines(18, f"{what}: the viewer runs")
        m.control("kill -TSTP $(vpid)")
        check(wait_screen(m, lambda r: any("Stopped" in row for row in r))
              is not None, f"{what}: the shell says the job stopped")
        check(self.mode() == self.found.split()[0],
              f"{what}: the console's own keyboard mode while stopped", self.state())
        m.type("fg\n")
        self.expect_lines(18, f"{what}: continued, the screen drawn again")
        check(self.mode() == "mode=raw", f"{what}: the keyboard raw again")
        m.keys("down")
        self.expect_lines(19, f"{what}: keys act again")
        m.keys("q")
        self.expect_given_back(what)

    def not_its_controlling_terminal(self):
        # tty3, from the control shell: a Linux console, but not the
        # viewer's controlling terminal. Its keys stay bytes.
        what = "a console that is not the controlling terminal"
        m = self.m
        m.control("zelvorand </dev/tty3 >/dev/tty3 2>&1 &")
        def entered():
            fields = self.state("/dev/tty3").split()
            # Raw settings: neither canonical input nor echo.
            local = int(fields[2].split(":")[-1], 16) if len(fields) == 3 else 0xA
            return local & 0xA == 0
        entered = eventually(entered)
        running = m.control("vpid")[1].split()
        check(entered and running, f"{what}: the viewer runs on it")
        check(self.mode("/dev/tty3") == "mode=unicode" and not self.guards(),
              f"{what}: its keyboard left as it is, no guardian",
              self.state("/dev/tty3"))
        m.control("kill -TERM $(vpid)")


# --- The console's own layout, stops and kills ------------------------------
#
# Debian's console keymaps, built on this machine with loadkeys -b and
# loaded in the guest with busybox loadkmap; zkill starts the viewer and
# kills it outright a number of microseconds later. They come in an
# archive of their own, after the first: the kernel unpacks one after the
# other.

KEYMAPS = {
    "fr-latin1": "azerty/fr-latin1",
    "dvorak": "dvorak/dvorak",
    "de-latin1": "qwertz/de-latin1",
    "us": "qwerty/us",
}
KEYMAP_SOURCES = "/usr/share/keymaps/i386"

# The viewer's own letters: each moves the view; every other letter must not.
BOUND = "pduheq"

# QMP's names of the typing keys, by keycode (the set-1 scan code).
QCODES = dict(enumerate("1234567890", 2))
QCODES.update(enumerate("qwertyuiop", 16))
QCODES.update(enumerate("asdfghjkl", 30))
QCODES.update(enumerate("zxcvbnm", 44))
QCODES.update({12: "minus", 13: "equal", 26: "bracket_left",
               27: "bracket_right", 39: "semicolon", 40: "apostrophe",
               41: "grave_accent", 43: "backslash", 51: "comma", 52: "dot",
               53: "slash", 57: "spc", 86: "less", 28: "ret"})

ZKILL = """#!/bin/sh
# Becomes the viewer, killed outright $1 microseconds later.
(usleep "$1"; kill -KILL $$; touch /home/user/killed) &
exec zelvorand
"""


def binary_keymaps(work):
    """name -> the keymap as loadkeys -b prints it, or None without kbd."""
    if not shutil.which("loadkeys"):
        return None
    built = {}
    for name, source in KEYMAPS.items():
        path = os.path.join(KEYMAP_SOURCES, source + ".kmap.gz")
        if not os.path.exists(path):
            return None
        done = subprocess.run(["loadkeys", "-b", path], capture_output=True,
                              cwd=work)
        if done.returncode != 0 or not done.stdout.startswith(b"bkeymap"):
            return None
        built[name] = done.stdout
    return built


def append_extras(initrd, keymaps):
    entries = [("keymaps", 0o040755, b""),
               ("bin/zkill", 0o100755, ZKILL.encode())]
    entries += [(f"keymaps/{name}.bmap", 0o100644, data)
                for name, data in keymaps.items()]
    with open(initrd, "ab") as f:
        f.write(cpio(entries))


class Layout:
    """What a binary keymap's plain and Shift tables type, key by key."""

    def __init__(self, name, data):
        self.name = name
        flags = data[7:7 + 256]
        tables, at = {}, 7 + 256
        for table in range(256):
            if flags[table]:
                tables[table] = [int.from_bytes(data[at + 2 * k:at + 2 * k + 2],
                                                "little") for k in range(128)]
                at += 256
        self.keys = {}
        for table, shift in ((1, "shift-"), (0, "")):
            for keycode, entry in enumerate(tables.get(table, [])):
                # KT_LATIN and KT_LETTER: the character is the value.
                if keycode in QCODES and entry >> 8 in (0, 11):
                    self.keys[chr(entry & 0xFF)] = shift + QCODES[keycode]
        self.keys["\n"] = "ret"

    def key(self, character):
        return self.keys[character]


def ptrace_scope(suite, scope):
    """Sets Yama's ptrace scope (0 any process of the user's may trace
    another, 1 only its ancestors and those it names, 2 only root); the
    scope it had, or None where it cannot be set."""
    path = "/proc/sys/kernel/yama/ptrace_scope"
    status, before = suite.m.control(f"cat {path} && echo {scope} > {path}")
    return int(before.strip()) if status == "0" else None


def soon(condition, timeout=15):
    """Whether condition() holds within the time given, looking often."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def shown_console(machine):
    return machine.control("cat /sys/class/tty/tty0/active")[1].strip()


def type_in(machine, layout, text):
    machine.keys(*[layout.key(c) for c in text])


def typed_normally(suite, what):
    """A word echoed at the shell comes out on a line of its own, from the
    first column: not echoed twice, not stepped down a staircase."""
    suite.runs += 1
    word = "normal" + "abcdefghij"[suite.runs % 10]
    suite.m.type(f"echo {word}\n")
    check(wait_screen(suite.m, lambda rows: word in rows, 15) is not None,
          f"{what}: the shell types normally", f"{suite.m.screen()}")


def letters_from_key_caps(suite, layout):
    """From the first line: the key caps of the letters the viewer does
    not bind, then those it binds, each acting as its letter."""
    m = suite.m
    others = [c for c in "abcdefghijklmnopqrstuvwxyz" if c not in BOUND]
    m.keys(*[layout.key(c) for c in others], layout.key("p"))
    suite.expect_lines(2, f"{layout.name}: {len(others)} letters it does not"
                          " bind do nothing, then p")
    for key, first in (("d", 19), ("D", 36), ("u", 19), ("e", 120),
                       ("h", 1)):
        m.keys(layout.key(key))
        suite.expect_lines(first, f"{layout.name}: the key marked {key}")


def own_layouts(suite, layouts):
    """The viewer starts with AZERTY loaded; Dvorak and QWERTZ are loaded
    while another console is shown, and the viewer reads them on its way
    back. Each binding acts from the letter on its key cap."""
    m = suite.m
    first = layouts[0]
    m.control(f"loadkmap < /keymaps/{first.name}.bmap")
    type_in(m, first, "v\n")
    if not check(wait_screen(m, lambda r: indicator(r) == lines(1), 60)
                 is not None, f"{first.name}: typed from its key caps, v starts"
                              " the viewer"):
        return
    letters_from_key_caps(suite, first)
    for layout in layouts[1:]:
        m.keys("ctrl-alt-f2")
        check(wait_screen(m, lambda r: indicator(r) is None, 15) is not None,
              f"{layout.name}: Ctrl+Alt+F2 by the keymap before it")
        m.control(f"loadkmap < /keymaps/{layout.name}.bmap")
        m.keys("ctrl-alt-f1")
        suite.expect_lines(1, f"{layout.name}: loaded meanwhile, back at the"
                              " viewer")
        letters_from_key_caps(suite, layout)
    m.keys(layouts[-1].key("q"))
    at_prompt = suite.at_prompt()
    m.control("loadkmap < /keymaps/us.bmap")
    check(at_prompt is not None, f"{layouts[-1].name}: the key marked q quits")
    suite.expect_given_back("own layouts")


def consoles_the_kernel_reaches(suite):
    """Ctrl+Alt+F5 goes to a console that was written to once and closed,
    which nobody holds open; Ctrl+Alt+F9, to one never allocated, goes
    nowhere, as the kernel's own key."""
    what = "consoles"
    m = suite.m
    m.control("echo written-once > /dev/tty5")
    if not suite.start(what):
        return
    m.keys("ctrl-alt-f9", "down")
    suite.expect_lines(2, "Ctrl+Alt+F9 to a console never allocated: nothing")
    m.keys("ctrl-alt-f5")
    check(wait_screen(m, lambda r: "written-once" in r, 15) is not None,
          "Ctrl+Alt+F5 shows a console written to once and closed")
    m.keys("ctrl-alt-f1")
    suite.expect_lines(2, "Ctrl+Alt+F1 back, drawn whole")
    m.keys("q")
    suite.expect_given_back(what)


def stopped_outright(suite):
    """SIGSTOP: the console is the user's while the viewer is stopped, and
    the viewer's again once it is continued with fg."""
    what = "SIGSTOP"
    m = suite.m
    if not suite.start(what):
        return
    m.keys("d")
    suite.expect_lines(18, f"{what}: the viewer runs")
    m.control("kill -STOP $(vpid)")
    check(wait_screen(m, lambda r: any("Stopped" in row for row in r), 15)
          is not None, f"{what}: the shell says the job stopped")
    now = suite.state()
    check(now == suite.found, f"{what}: keyboard mode, lock flags and settings"
                              " as found while stopped",
          f"{now}, found {suite.found}")
    check(m.palette() == suite.kernel_palette,
          f"{what}: the kernel's palette while stopped")
    typed_normally(suite, f"{what}, stopped")
    m.keys("ctrl-alt-f2")
    check(wait_screen(m, lambda r: indicator(r) is None and
                      not any("normal" in row for row in r), 15) is not None,
          f"{what}: Ctrl+Alt+F2 switches, as the kernel's own key")
    m.keys("ctrl-alt-f1")
    check(wait_screen(m, lambda r: any("normal" in row for row in r), 15)
          is not None, f"{what}: Ctrl+Alt+F1 back to the shell")
    m.type("fg\n")
    suite.expect_lines(18, f"{what}: fg brings the viewer back, drawn whole")
    check(suite.mode() == "mode=raw" and len(suite.guards()) == 1,
          f"{what}: the keyboard raw again, one guardian", suite.state())
    m.keys("down")
    suite.expect_lines(19, f"{what}: keys act again")
    m.keys("q")
    suite.expect_given_back(what)


def stopped_then_killed(suite):
    what = "SIGSTOP then SIGKILL"
    m = suite.m
    if not suite.start(what):
        return
    m.control("kill -STOP $(vpid)")
    check(wait_screen(m, lambda r: any("Stopped" in row for row in r), 15)
          is not None, f"{what}: the shell says the job stopped")
    m.control("kill -KILL $(vpid)")
    suite.expect_given_back(what)
    typed_normally(suite, what)


def killed_while_starting(suite, runs=24, early=80, longest=320):
    """SIGKILL at random moments of the viewer's start-up: a second after
    each, the console is as found, and no guardian is left. Two in three
    come in the first `early` milliseconds, where it takes the terminal,
    starts its guardian, asks the terminal and takes the keyboard."""
    m = suite.m
    seed = int(time.time())
    draw = random.Random(seed)
    moments = [draw.randrange(early * 1000) for _ in range(runs * 2 // 3)]
    moments += [draw.randrange(early * 1000, longest * 1000)
                for _ in range(runs - len(moments))]
    print(f"start-up kills: seed {seed}", flush=True)
    given_back = 0
    for moment in sorted(moments):
        if suite.at_prompt(15) is None:
            fail(f"killed {moment // 1000} ms into start-up: no prompt")
            return
        m.type(f"zkill {moment}\n")
        status, output = m.control(
            "until [ -e /home/user/killed ]; do usleep 10000; done;"
            " usleep 1000000; rm /home/user/killed;"
            " console_state /dev/tty1; guards", timeout=30)
        answer = output.strip().splitlines()
        state = answer[0] if answer else ""
        if state == suite.found and len(answer) == 1:
            given_back += 1
        else:
            fail(f"killed {moment / 1000:.1f} ms into start-up: a second later"
                 f" {answer}, found {suite.found}")
    check(given_back == runs, f"{runs} kills at random moments of start-up"
                              f" (0-{longest} ms): all given back within a"
                              " second")
    check(m.palette() == suite.kernel_palette,
          "after the kills: the kernel's palette")
    typed_normally(suite, "after the kills")


def stopped_where_it_may_not_trace(suite):
    """Where no program may trace another, the guardian looks at the
    viewer's state instead: a stop gives the keyboard back a moment later,
    and fg takes it again. The shell may have taken the viewer's settings
    (and its screen been cleared) by then, so this comes last, and only the
    keyboard and the consoles are looked at."""
    what = "SIGSTOP, not traced"
    m = suite.m
    if ptrace_scope(suite, 2) is None:
        fail(f"{what}: the kernel's ptrace scope cannot be set")
        return

    def keyboard_own_mode_soon():
        return soon(lambda: suite.mode() == suite.found.split()[0], 2)

    if suite.start(what):
        m.control("kill -STOP $(vpid)")
        check(keyboard_own_mode_soon(),
              f"{what}: the keyboard's own mode within a moment", suite.state())
        m.keys("ctrl-alt-f2")
        check(soon(lambda: shown_console(m) == "tty2"),
              f"{what}: Ctrl+Alt+F2 switches", f"{shown_console(m)} shown")
        m.keys("ctrl-alt-f1")
        m.type("fg\n")
        suite.expect_lines(1, f"{what}: fg brings the viewer back")
        check(suite.mode() == "mode=raw", f"{what}: the keyboard raw again")
        m.control("kill -KILL $(vpid)")
        check(keyboard_own_mode_soon(), f"{what}: killed, the keyboard given"
                                        " back", suite.state())

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--unavailable", required=True)
    parser.add_argument("--processes", required=True)
    args = parser.parse_args()

    def unavailable(what):
        sys.exit(subprocess.call([args.unavailable, SUITE, what]))

    if not shutil.which("qemu-system-x86_64"):
        unavailable("qemu-system-x86_64 (qemu-system-x86) is not installed")
    kernels = sorted(k for k in glob.glob("/boot/vmlinuz-*") if os.access(k, os.R_OK))
    if not kernels:
        unavailable("no readable kernel in /boot (linux-image-amd64) is installed")
    busybox = "/bin/busybox"
    if not os.path.exists(busybox) or "not a dynamic" not in subprocess.run(
            ["ldd", busybox], capture_output=True, text=True).stdout + \
            subprocess.run(["ldd", busybox], capture_output=True, text=True).stderr:
        unavailable("a static busybox (busybox-static) is not installed")

    # CTest's end of the run, or a user's Ctrl+C: QEMU is ended on the way.
    def stop(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    initrd = os.path.join(args.work, "initrd.cpio")
    initramfs(args.viewer, args.state, busybox, args.processes, initrd)
    keymaps = binary_keymaps(args.work)
    if keymaps is None:
        unavailable("loadkeys (kbd) or Debian's console keymaps (console-data)"
                    " are not installed")
    append_extras(initrd, keymaps)
    machine = None
    try:
        machine = Machine(kernels[-1], initrd, args.work)
        machine.await_control()
        suite = Suite(machine)
        suite.baseline()
        suite.bindings()
        suite.quit_with("pgdn")
        suite.signalled("TERM")
        suite.signalled("HUP")
        suite.signalled("KILL")
        suite.stopped_and_continued()
        suite.not_its_controlling_terminal()
        consoles_the_kernel_reaches(suite)
        # As where only a program's ancestors may trace it (Yama's scope 1,
        # as some distributions set it): the guardian, its child, is named.
        scope = ptrace_scope(suite, 1)
        check(scope is not None, "the kernel's ptrace scope set to 1")
        stopped_outright(suite)
        stopped_then_killed(suite)
        killed_while_starting(suite)
        own_layouts(suite, [Layout(name, keymaps[name])
                            for name in ("fr-latin1", "dvorak", "de-latin1")])
        stopped_where_it_may_not_trace(suite)
        if scope is not None:
            ptrace_scope(suite, scope)
    except (RuntimeError, OSError) as error:
        fail(f"the machine: {error}")
    finally:
        if machine:
            machine.close()
        shutil.rmtree(args.work, ignore_errors=True)
    print(f"{SUITE}: {passes} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
