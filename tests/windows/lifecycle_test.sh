#!/usr/bin/env bash
# zelvorand.exe in wine's console: it refuses to start without a console,
# keys that must not stop it do not, each quit key ends it with status 0,
# and the console is given back: the shell's screen, the console's modes
# and code pages, the terminal's settings.
source "$(dirname "$0")/wine_lib.sh"

# No console: standard input is a file.
status=0
# Windows ends lines with CR LF.
message=$(timeout 30 "$BIN" < /dev/null 2>&1 > "$WORK/stdout" | tr -d '\r') ||
  status=$?
if [ "$status" = 1 ] && [ "$message" = "Illegal function call
standard input is not a console" ] && [ ! -s "$WORK/stdout" ]; then
  pass "no console: Illegal function call, status 1"
else
  fail "no console: status $status, said: $message"
fi

# Each quit key in a fresh pane, after the keys that must not stop it.
for quit in q NPage M-F10; do
  start_pane 80 25
  t send-keys "echo the shell was here" Enter
  launch
  wait_until "the viewer has taken the screen" alternate_screen_is 1
  t send-keys M-q C-c
  deadline=$((SECONDS + 2))
  while [ $SECONDS -lt $deadline ] && viewer_alive; do sleep 0.05; done
  if viewer_alive; then
    pass "Alt+q and Ctrl+C do not stop it"
  else
    fail "Alt+q or Ctrl+C stopped it"
  fi
  t send-keys "$quit"
  expect_status 0 "quit with $quit"
  wait_until "the shell's screen is back" alternate_screen_is 0
  if screen_text | grep -q '^the shell was here$'; then
    pass "quit with $quit: the shell's screen is back"
  else
    fail "quit with $quit: the shell's screen is not back"
    screen_text >&2
  fi
  expect_settings_restored "quit with $quit"
done

# The console's modes and code pages, before the viewer and after it.
STATE=$(under_wine console_state "$CONSOLE_STATE" "$(windows_path "$WORK/states")" \
  "$(windows_path "$EXE")")
start_pane 80 25
t send-keys "$STATE; echo \$? > $WORK/status" Enter
wait_until "the viewer has taken the screen" alternate_screen_is 1
t send-keys q
expect_status 0 "quit under console_state"
if [ "$(wc -l < "$WORK/states")" = 2 ] &&
    [ "$(sed -n 1p "$WORK/states")" = "$(sed -n 2p "$WORK/states")" ]; then
  pass "console modes and code pages as they were: $(head -1 "$WORK/states")"
else
  fail "console modes and code pages before and after:"
  cat "$WORK/states" >&2
fi

expect_no_server_of_its_own
finish
