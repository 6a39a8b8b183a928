#!/usr/bin/env bash
# Races and corners of the viewer's start, stops and signals, driven from
# the terminal's side of a pseudo-terminal: see corners.py.
here=$(dirname "$0")
for tool in python3 tmux; do
  command -v "$tool" > /dev/null ||
    exec "$here/../suite-unavailable" e2e.corners "$tool is not installed"
done
exec python3 "$here/corners.py" "$1"
