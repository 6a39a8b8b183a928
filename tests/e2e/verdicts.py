"""What the end-to-end scripts say of their checks: a line for each, the
failures counted, and the script's end, which fails when any check did."""

import sys

# How long a wait for an event waits before it counts as a hang: a busy
# machine of two cores may be seconds late for any of them.
HANG = 30

failures = 0


def fail(message):
    global failures
    failures += 1
    print(f"FAIL: {message}", file=sys.stderr, flush=True)


def passed(message):
    print(f"ok: {message}", flush=True)


def finish():
    """Ends the script with status 1 when any check failed."""
    if failures:
        print(f"{failures} failed", file=sys.stderr)
        sys.exit(1)
