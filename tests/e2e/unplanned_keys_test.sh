#!/usr/bin/env bash
# Keys nobody planned for, in a terminal that answers, one that answers
# late and one that never answers: see unplanned_keys.py.
here=$(dirname "$0")
for tool in python3 tmux; do
  command -v "$tool" > /dev/null ||
    exec "$here/../suite-unavailable" e2e.unplanned_keys "$tool is not installed"
done
exec python3 "$here/unplanned_keys.py" "$1"
