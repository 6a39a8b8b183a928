#!/usr/bin/env bash
# Every binding through tmux's own key names, and a few other terminals'
# sequences sent raw: the keys reach the viewer as the PC codes it expects.
source "$(dirname "$0")/lib.sh"

indicator() {
  screen_text | sed -n 's/.*Lines  \([0-9]*\) - .*/\1/p'
}

# Sends one key (a tmux key name, or hex bytes after -H) and waits for the
# top line it should lead to.
expect_top() {
  local expected=$1 what=$2; shift 2
  t send-keys "$@"
  local deadline
  deadline=$(wait_deadline)
  until [ "$(indicator)" = "$expected" ]; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "$what: top line $(indicator), expected $expected"
      return
    fi
    sleep 0.02
  done
  pass "$what"
}

start_pane 80 25
launch_viewer
expect_top 2   "Down"              Down
expect_top 3   "p"                 p
expect_top 4   "P"                 P
expect_top 5   "Alt+F9"            M-F9
expect_top 4   "Up"                Up
expect_top 3   "Alt+F1"            M-F1
expect_top 20  "d"                 d
expect_top 37  "D"                 D
expect_top 54  "F10"               F10
expect_top 71  "Ctrl+F7"           C-F7
expect_top 54  "u"                 u
expect_top 37  "U"                 U
expect_top 20  "Shift+F2"          S-F2
expect_top 3   "Ctrl+End"          C-End
expect_top 120 "e"                 e
expect_top 1   "h"                 h
expect_top 120 "E"                 E
expect_top 1   "H"                 H
expect_top 120 "Ctrl+F8"           C-F8
# Keys that change nothing, each followed by one that does, so that a
# wrong move would show.
expect_top 119 "Home, End, Page Up do nothing" Home End PPage Up
expect_top 118 "Alt+q does not quit" M-q Up
expect_top 117 "Ctrl+C does not quit" C-c Up
# Esc on its own: right before another key it would read as Alt with it,
# so the next key goes only once the viewer has read the Esc, and longer
# after that read than a lone ESC waits for more (40 ms).
reads=$(reads_by "$(viewer_pid)")
t send-keys Escape
wait_until_read "$(viewer_pid)" "$reads" "Esc"
sleep 0.1
expect_top 116 "Esc does nothing"  Up
expect_top 115 "F12, Insert, Delete, Ctrl+Left do nothing" F12 IC DC C-Left Up

# Other terminals' sequences, raw.
expect_top 116 "SS3 B (application cursor keys)" -H 1b 4f 42
expect_top 117 "urxvt Alt+F9, ESC CSI 20~"        -H 1b 1b 5b 32 30 7e
expect_top 100 "urxvt Ctrl+End, CSI 8^"           -H 1b 5b 38 5e
expect_top 117 "urxvt Ctrl+F7, CSI 18^"           -H 1b 5b 31 38 5e
expect_top 1   "urxvt H"                          -H 48
expect_top 120 "urxvt Ctrl+F8, CSI 19^"           -H 1b 5b 31 39 5e
expect_top 103 "xterm modifyOtherKeys Shift+u"    -H 1b 5b 32 37 3b 32 3b 38 35 7e
expect_top 120 "kitty d, CSI 100u"                -H 1b 5b 31 30 30 75
expect_top 119 "kitty keypad Up, CSI 57419u"      -H 1b 5b 35 37 34 31 39 75
expect_top 118 "a mouse report is no key"         -H 1b 5b 4d 20 51 51 1b 5b 41
expect_top 117 "an unknown sequence ending in Q"  -H 1b 5b 39 39 51 1b 5b 41
expect_top 116 "kitty Alt+q, CSI 113;3u"          -H 1b 5b 31 31 33 3b 33 75 1b 5b 41
expect_top 115 "a focus report is no key"         -H 1b 5b 49 1b 5b 41

# The quit keys.
for key in q Q NPage M-F10 "-H 1b 1b 5b 32 31 7e" "-H 1b 5b 32 31 3b 33 7e"; do
  start_pane 80 25
  launch_viewer
  # shellcheck disable=SC2086
  t send-keys $key
  expect_status 0 "quit with $key"
done

finish
