"""Keeps what a browser test starts from outliving it. Each program runs
in a process group of its own and is killed when the test process dies
(PR_SET_PDEATHSIG); a watchdog, told of every group and scratch folder,
kills and removes what is left once the test is gone, however it ended:
it reads a pipe from the test, and the pipe ends when the test does.
SIGTERM (CTest's time limit) ends the test through its cleanups."""

import atexit
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile

PR_SET_PDEATHSIG = 1

WATCHDOG = r"""
import os, shutil, signal, sys
groups, folders = set(), set()
for line in sys.stdin:
    kind, _, what = line.rstrip("\n").partition(" ")
    {"group": groups.add, "folder": folders.add,
     "-group": groups.discard, "-folder": folders.discard}[kind](what)
for group in groups:
    try:
        os.killpg(int(group), signal.SIGKILL)
    except OSError:
        pass
for folder in folders:
    shutil.rmtree(folder, ignore_errors=True)
"""

_watchdog = None


def _tell(line):
    global _watchdog
    if _watchdog is None:
        # In a session of its own, so that a signal to the test's group
        # does not end it before it has cleaned up.
        _watchdog = subprocess.Popen(
            [sys.executable, "-c", WATCHDOG], stdin=subprocess.PIPE,
            text=True, start_new_session=True)
    _watchdog.stdin.write(line + "\n")
    _watchdog.stdin.flush()


def _end_on_sigterm():
    def end(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, end)


_end_on_sigterm()


def _die_with_parent():
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Program:
    """A program in a process group of its own, watched, in a home folder
    of its own that holds its caches, its settings and its temporary
    files, and goes with it: browsers fill all three. With relative_tmpdir
    its TMPDIR is named from that folder, its working folder, for a
    program that makes sockets there (a socket's path must fit in 108
    bytes, whatever the test's TMPDIR is)."""

    def __init__(self, command, setup=None, env=None, relative_tmpdir=False,
                 **options):
        def prepare():
            _die_with_parent()
            if setup:
                setup()
        self.home = scratch_folder("zelvorand-home-")
        os.mkdir(os.path.join(self.home, "tmp"))
        env = dict(os.environ if env is None else env)
        env.update({
            "HOME": self.home,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "TMPDIR": "tmp" if relative_tmpdir
                      else os.path.join(self.home, "tmp"),
        })
        options.setdefault("stdin", subprocess.DEVNULL)
        options.setdefault("stdout", subprocess.DEVNULL)
        options.setdefault("stderr", subprocess.DEVNULL)
        self.process = subprocess.Popen(command, preexec_fn=prepare,
                                        start_new_session=True, env=env,
                                        cwd=self.home, **options)
        _tell(f"group {self.process.pid}")

    def stop(self, grace=5):
        """Ends the program and everything it started in its group."""
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=grace)
            except (OSError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except OSError:
            pass
        self.process.wait()
        _tell(f"-group {self.process.pid}")
        remove_folder(self.home)


def scratch_folder(prefix):
    """A temporary folder the watchdog removes should the test not."""
    folder = tempfile.mkdtemp(prefix=prefix)
    _tell(f"folder {folder}")
    return folder


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    _tell(f"-folder {folder}")


@atexit.register
def _close_watchdog():
    if _watchdog is not None:
        _watchdog.stdin.close()
        _watchdog.wait()
