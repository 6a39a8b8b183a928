#!/usr/bin/env bash
# What the viewer asks the terminal at start: a terminal that never
# answers, one that answers late.
source "$(dirname "$0")/lib.sh"
QUIET_TERMINAL="$(dirname "$(realpath "$0")")/quiet_terminal.py"

# Runs the viewer behind quiet_terminal.py; its marks go to $WORK/mark.*.
launch_quiet() {
  rm -f "$WORK"/mark.*
  t send-keys "python3 $QUIET_TERMINAL --mark $WORK/mark $* -- $BIN" Enter
  wait_for_file "$WORK/mark.asked"
}

# A terminal that answers nothing: the viewer starts once its wait is over,
# in 24-bit colour, and the keys typed while it waited all act, in order
# (e: the last screenful, u: 17 lines up, Down: one more).
start_pane 80 25
launch_quiet
t send-keys e u Down
wait_for 'Lines  104 - 121' && pass "keys typed during the wait act in order"
if [ "$(screen_colours | head -1)" = \
     "$(head -1 "$(dirname "$0")/screens/start.colours")" ]; then
  pass "no answer: 24-bit colours"
else
  fail "no answer: title colours $(screen_colours | head -1)"
fi
t send-keys q
wait_for '^\$ ?$' && pass "no answer: quits"

# A terminal that answers after the wait, with a name made of the viewer's
# keys: the late reply is no key (its u u would page up, its q quit), and
# the key after it acts as it would without it.
start_pane 80 25
launch_quiet --late 2
wait_for 'Lines  1 - 18'
t send-keys e
wait_for 'Lines  120 - 137'
wait_for_file "$WORK/mark.answered"
t send-keys u
wait_for 'Lines  103 - 120' && pass "a late reply types nothing"
t send-keys q
wait_for '^\$ ?$' && pass "late answer: quits"

finish
