#!/usr/bin/env bash
# What the viewer asks the terminal at start, and how it draws where the
# answer says it cannot do everything: GNU screen, a terminal that never
# answers, one that answers late.
source "$(dirname "$0")/lib.sh"
needs screen screen
needs python3 python3
QUIET_TERMINAL="$(dirname "$(realpath "$0")")/quiet_terminal.py"

# Runs the viewer behind quiet_terminal.py; its marks go to $WORK/mark.*.
launch_quiet() {
  rm -f "$WORK"/mark.*
  t send-keys "python3 $QUIET_TERMINAL --mark $WORK/mark $* -- $BIN" Enter
  wait_for_file "$WORK/mark.asked"
}

# GNU screen (4.9 leaves its alternate screen off) in tmux, which tells it
# that it has 256 colours, in UTF-8 (-U, as a UTF-8 locale would make it):
# the start screen in the nearest of the 256, and after q nothing of the
# viewer left, the prompt alone on the top line. Then screen's shell ends,
# and screen with it: a screen whose terminal goes away would only detach
# and live on.
start_pane 80 25
t send-keys "screen -U -c /dev/null -q bash --noprofile --rcfile $WORK/rc -i" \
  Enter
wait_for '^\$ ?$'
t send-keys "echo screen-marker" Enter
wait_for '^screen-marker'
launch_viewer
if t capture-pane -p -e | grep -q $'\e\\[38;5;'; then
  pass "screen: colours of the 256"
else
  fail "screen: no colours of the 256"
fi
if t capture-pane -p -e | grep -q $'\e\\[[0-9;]*38;2;'; then
  fail "screen: 24-bit colours sent"
fi
expect_screen start
t send-keys q
expect_status 0 "screen: quit with q"
expect_settings_restored "screen"
if wait_for '^\$ ?$' && [ "$(screen_text | grep -cv '^$')" = 1 ] &&
    screen_text | head -1 | grep -Eq '^\$ ?$'; then
  pass "screen: nothing of the viewer left, the prompt on the top line"
else
  fail "screen: after q the screen shows"
  screen_text >&2
fi
t send-keys exit Enter
wait_for '^\[screen is terminating\]' &&
  wait_until_none screen "screen: its shell exited" &&
  pass "screen: ended with its shell"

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

# The Linux console, as its answers tell it: its palette is set to the
# screen's colours (the brackets' crimson in entry 13) before the first
# frame, and put back at every way out; a stop puts it back too, and the
# return sets it again.
last_palette_sequence() {
  grep -aoE $'\e\\]P[0-9A-Fa-f]{7}|\e\\]R' "$WORK/log" | tail -1 | cat -v
}
# Waits (the log follows the program by a moment) until the palette's last
# word is its reset.
palette_put_back() {
  local deadline
  deadline=$(wait_deadline)
  until [ "$(last_palette_sequence)" = '^[]R' ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
# The crimson entry set, and the resets, in the order they came.
palette_words() {
  grep -aoE $'\e\\]PDAA0055|\e\\]R' "$WORK/log" |
    sed -e 's/.*PDAA0055/crimson/' -e 's/.*R$/reset/' | tr '\n' ' '
}
viewer_under_quiet_terminal() {
  pgrep -P "$(pgrep -P "$(t display -p '#{pane_pid}')")"
}
for way_out in q TERM SEGV TSTP; do
  start_pane 80 25
  rm -f "$WORK/log"
  launch_quiet --linux-console --log "$WORK/log"
  wait_for 'Lines  1 - 18' || continue
  if grep -aq $'\e\\]PDAA0055' "$WORK/log"; then
    pass "Linux console ($way_out): crimson set in its palette"
  else
    fail "Linux console ($way_out): no crimson in its palette"
  fi
  case $way_out in
    q) t send-keys q ;;
    TSTP)
      # Under quiet_terminal.py the viewer's process group is orphaned, so
      # the kernel drops the stop itself: the viewer still gives the
      # terminal back for it and takes it again at once.
      kill -s TSTP "$(viewer_under_quiet_terminal)"
      deadline=$(wait_deadline)
      until palette_words | grep -q 'crimson reset crimson'; do
        [ $SECONDS -lt $deadline ] || break
        sleep 0.05
      done
      if palette_words | grep -q 'crimson reset crimson'; then
        pass "Linux console: palette back for the stop, set again after it"
      else
        fail "Linux console: around the stop the palette went $(palette_words)"
      fi
      t send-keys q ;;
    *) kill -s "$way_out" "$(viewer_under_quiet_terminal)" ;;
  esac
  wait_for '^\$ ?$'
  if palette_put_back; then
    pass "Linux console ($way_out): palette put back"
  else
    fail "Linux console ($way_out): palette left as $(last_palette_sequence)"
  fi
done

finish
