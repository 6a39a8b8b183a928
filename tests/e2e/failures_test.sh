#!/usr/bin/env bash
# Failures met on the way in, said on the user's own screen: see
# failures.py.
here=$(dirname "$0")
command -v python3 > /dev/null ||
  exec "$here/../suite-unavailable" e2e.failures "python3 is not installed"
exec python3 "$here/failures.py" "$1"
