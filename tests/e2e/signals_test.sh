#!/usr/bin/env bash
# Every signal whose default action would end the process ends it, by that
# same signal, after the terminal has been given back; even while the
# viewer is stuck writing to a terminal that does not read.
source "$(dirname "$0")/lib.sh"

# Requests from outside (the main loop gives the terminal back) and faults
# (the handler does): the status is 128+N, the settings and the modes are
# back.
for signal in TERM HUP INT QUIT USR1 USR2 ALRM VTALRM PROF XCPU PWR STKFLT \
    IO RTMIN RTMIN+5 RTMAX SEGV ABRT BUS FPE ILL TRAP SYS PIPE XFSZ; do
  start_pane 80 25
  launch_viewer
  kill -s "$signal" "$(viewer_pid)"
  number=$(kill -l "$signal")
  expect_status $((128 + number)) "SIG$signal"
  expect_settings_restored "SIG$signal"
  expect_modes_restored "SIG$signal"
done

# A signal the parent left ignored stays ignored.
for signal in USR1 PIPE; do
  start_pane 80 25
  sed -i "1i trap '' $signal" "$WORK/run"
  launch_viewer
  kill -s "$signal" "$(viewer_pid)"
  t send-keys Down
  wait_for 'Lines  2 - 19' && pass "SIG$signal ignored as the parent left it"
  t send-keys q
  expect_status 0 "quit after an ignored SIG$signal"
done

# The terminal stops reading (a frozen link, a stopped pane) and a frame
# write blocks: a request to end, or a crash, still ends the process at
# once. Only the settings can be given back then: the restore bytes find
# no room.
for signal in TERM HUP INT QUIT SEGV; do
  start_pane 80 25
  launch_viewer
  pid=$(viewer_pid)
  freeze_terminal
  stty -F "$TTY" cols 100 rows 30  # a resize: a whole new frame
  deadline=$(wait_deadline)
  until [ "$(cat "/proc/$pid/wchan" 2>/dev/null)" = wait_woken ]; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "SIG$signal: no write blocked ($(ps -o stat=,wchan= -p "$pid"))"
      break
    fi
    sleep 0.05
  done
  kill -s "$signal" "$pid"
  expect_gone "$pid" "SIG$signal while a write is blocked" ||
    kill -s KILL "$pid"
  thaw_terminal
  number=$(kill -l "$signal")
  expect_status $((128 + number)) "SIG$signal while a write is blocked"
  expect_settings_restored "SIG$signal while a write is blocked"
done

finish
