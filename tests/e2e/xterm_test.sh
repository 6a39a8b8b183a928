#!/usr/bin/env bash
# The viewer in a real xterm under a private X server, one that takes no
# UTF-8 and one that does, and xterm's wheel: see xterm.py.
here=$(dirname "$0")
for tool in python3 xterm Xvfb xdotool; do
  command -v "$tool" > /dev/null ||
    exec "$here/../suite-unavailable" e2e.xterm "$tool is not installed"
done
work=$(mktemp -d -t zelvorand-e2e-xterm.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$here/xterm.py" "$1" "$work"
