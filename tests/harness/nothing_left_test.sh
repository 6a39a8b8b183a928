#!/usr/bin/env bash
# scripts/check-nothing-left finds each kind of thing a run's tests can
# leave behind, names it and fails, and ends what was left running; with
# nothing left it passes at once. The run it checks is one this test plays,
# with a mark, a TMPDIR, a home and a tmux folder of its own.
set -euo pipefail
command -v python3 > /dev/null ||
  exec "$(dirname "$0")/../suite-unavailable" harness.nothing_left "python3 is not installed"
check=$(dirname "$(realpath "$0")")/../../scripts/check-nothing-left
work=$(mktemp -d -t zelvorand-harness.XXXXXX)
run=harness-$$
left=
trap 'kill -s KILL $left 2> /dev/null || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

tmp=$work/tmp home=$work/home tmux_tmp=$work/tmux
mkdir -p "$tmp" "$home" "$tmux_tmp/tmux-$(id -u)"
# The run began a moment ago (a file's time is kept only to the clock's
# tick, so one made right after the stamp may have the same).
touch -d '1 second ago' "$work/stamp"
checked() {
  env TMPDIR="$tmp" HOME="$home" TMUX_TMPDIR="$tmux_tmp" \
    ZELVORAND_TEST_RUN="$run" "$check" "$run" "$work/stamp"
}

# A socket made where the path is named from, however long the way there.
make_socket() {
  (cd "$(dirname "$1")" && python3 -c '
import socket, sys
socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$(basename "$1")")
}

# One of each kind, as the test that left it would have: what it is, and
# what is left.
env ZELVORAND_TEST_RUN="$run" sleep 300 < /dev/null > /dev/null 2>&1 &
left=$!
mkdir "$tmp/zelvorand-e2e-1234.AbCdEf"
mkdir "$tmp/zelvorand-chromium-abcdefgh"
mkdir "$tmp/org.chromium.Chromium.AbCdEf"
mkdir -p "$tmp/wine-AbCdEf/server-fe00-1234"
make_socket "$tmp/socket"
make_socket "$tmux_tmp/tmux-$(id -u)/zelvorand-e2e-1234"
mkdir "$home/.wine" && touch "$home/.wine/system.reg"

status=0
checked > "$work/said" 2>&1 || status=$?
if [ "$status" = 1 ]; then
  pass "with things left behind it fails"
else
  fail "with things left behind it exits with status $status"
fi
if grep -Eq "^\*\*\* left running: +$left +[0-9:]+ sleep 300\$" "$work/said"
then
  pass "names the process of the run"
else
  fail "does not name the process of the run ($left)"
fi
while IFS='#' read -r what line; do
  if grep -qxF -- "$line" "$work/said"; then
    pass "names $what"
  else
    fail "does not name $what ($line)"
  fi
done <<LEFT
a test's folder#*** left behind: $tmp/zelvorand-e2e-1234.AbCdEf
a browser's profile#*** left behind: $tmp/zelvorand-chromium-abcdefgh
a browser's cache#*** left behind: $tmp/org.chromium.Chromium.AbCdEf
a wine server's folder#*** left behind: $tmp/wine-AbCdEf
a socket in TMPDIR#*** left behind: $tmp/socket
a tmux socket in tmux's folder#*** left behind: $tmux_tmp/tmux-$(id -u)/zelvorand-e2e-1234
a wine prefix outside the build#*** left behind: $home/.wine
LEFT
named=$(grep -c '^\*\*\* left' "$work/said" || true)
if [ "$named" = 8 ]; then
  pass "names nothing else"
else
  fail "names $named things where 8 were left:"
  cat "$work/said" >&2
fi
# (Ended, it waits for this test to collect its status.)
for _ in $(seq 50); do
  [ "$(ps -o stat= -p "$left" | cut -c1)" != S ] && break
  sleep 0.1
done
if [ "$(ps -o stat= -p "$left" | cut -c1)" = S ]; then
  fail "the process left running still runs"
else
  pass "ends the process left running"
fi

# Nothing left: what was there before the run does not count, such as
# the user's own wine prefix.
rm -rf "${tmp:?}"/* "$tmux_tmp/tmux-$(id -u)"/*
touch -d '1 hour ago' "$work/stamp"
touch -d '2 hours ago' "$home/.wine/system.reg" "$home/.wine"
status=0
start=$SECONDS
checked > "$work/said" 2>&1 || status=$?
if [ "$status" = 0 ] && [ ! -s "$work/said" ] &&
    [ $((SECONDS - start)) -lt 10 ]; then
  pass "with nothing left it passes at once"
else
  fail "with nothing left: status $status after $((SECONDS - start)) s, said:"
  cat "$work/said" >&2
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
