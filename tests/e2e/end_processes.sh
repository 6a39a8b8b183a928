#!/usr/bin/env bash
# Ends what an end-to-end test started: every process that carries the
# test's mark in its environment (ZELVORAND_TEST=ID, which the test's
# panes pass on: its tmux server and all that runs in it, GNU screen and
# its shell, wine's programs and their consoles), then removes the test's
# folder, the tmux server's socket with it. With --after PID it first waits,
# as the test's watchdog, until that process (the test) has gone however
# it went: CTest kills a test that runs out of time without running its
# traps.
#
#   end_processes.sh [--after PID] ID WORK
set -u
if [ "${1:-}" = --after ]; then
  while kill -0 "$2" 2> /dev/null; do sleep 0.2; done
  shift 2
fi
test_id=$1 work=$2

# The marked processes alive, but for this one and those it runs from: a
# test ends its own processes from its exit trap.
marked() {
  "$(dirname "$0")/../processes" --marked "ZELVORAND_TEST=$test_id"
}

# Stopped ones (a frozen terminal's server, a suspended viewer) are
# continued, so that they can take the request to end; what has not ended
# after two seconds is killed.
for signal in TERM KILL; do
  pids=$(marked)
  [ -n "$pids" ] || break
  # shellcheck disable=SC2086
  kill -s CONT $pids 2> /dev/null
  # shellcheck disable=SC2086
  kill -s "$signal" $pids 2> /dev/null
  for _ in $(seq 20); do
    [ -n "$(marked)" ] || break
    sleep 0.1
  done
done

rm -rf "$work" 2> /dev/null || { sleep 0.5; rm -rf "$work"; }
[ -z "$(marked)" ]
