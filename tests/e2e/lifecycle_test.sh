#!/usr/bin/env bash
# The terminal is given back exactly as it was, whatever the way out.
source "$(dirname "$0")/lib.sh"

# Q: exit status 0, settings and the shell's own screen back.
start_pane 80 25
t send-keys "echo shell-screen-marker" Enter
wait_for '^shell-screen-marker'
launch_viewer
t send-keys q
expect_status 0 "quit with q"
expect_settings_restored "quit with q"
wait_for '^shell-screen-marker' && pass "the shell's screen is back"
if screen_text | grep -q 'ZELVORAND'; then fail "viewer screen left behind"; fi

# A terminal that goes away while SIGHUP is ignored (as under nohup). A
# hang-up brings the signal and the end of input together, in either
# order, so the signal comes first here, alone, and changes nothing; then
# the terminal goes, and the viewer sees the end of its input and leaves
# at once instead of spinning.
start_pane 80 25
sed -i '1i trap "" HUP' "$WORK/run"
launch_viewer
kill -s HUP "$(viewer_pid)"
t send-keys Down
wait_for 'Lines  2 - 19' && pass "SIGHUP ignored as the parent left it"
t kill-server
expect_status 2 "terminal hung up with SIGHUP ignored"

# Ctrl-C, Ctrl-\ and Ctrl-Z are keys here, not signals.
start_pane 80 25
launch_viewer
t send-keys C-c 'C-\' C-z Down
wait_for 'Lines  2 - 19' && pass "Ctrl-C, Ctrl-\\ and Ctrl-Z do not stop the viewer"
t send-keys q
expect_status 0 "quit after control keys"

# Suspend and resume: stopped with the terminal given back, then the whole
# screen painted again.
start_pane 80 25
launch_viewer
t send-keys Down
wait_for 'Lines  2 - 19'
kill -s TSTP "$(viewer_pid)"
wait_until_stopped "$(viewer_pid)" "SIGTSTP"
stopped_settings=$(stty -g < "$(t display -p '#{pane_tty}')")
if [ "$stopped_settings" = "$(cat "$WORK/before")" ]; then
  pass "settings restored while stopped"
else
  fail "settings while stopped: $stopped_settings"
fi
if screen_text | grep -q 'ZELVORAND'; then
  fail "viewer screen shown while stopped"
fi
kill -s CONT "$(viewer_pid)"
wait_for 'ZELVORAND TEXT VIEWER' && wait_for 'Lines  2 - 19' &&
  pass "resumed with the screen repainted"
t send-keys q
expect_status 0 "quit after resume"
expect_settings_restored "suspend and resume"

# Stopped by SIGSTOP, which it cannot see coming: meanwhile the shell may
# put the terminal back in its own modes and settings. Continued, the
# viewer takes them again and paints the whole screen.
start_pane 80 25
launch_viewer
t send-keys Down
wait_for 'Lines  2 - 19'
kill -s STOP "$(viewer_pid)"
wait_until_stopped "$(viewer_pid)" "SIGSTOP"
printf '\033[?1049l\033[?25h\033[?7h' > "$(pane_tty)"
stty -F "$(pane_tty)" sane
expect_modes_restored "the shell's modes while stopped"
kill -s CONT "$(viewer_pid)"
wait_for 'Lines  2 - 19' && pass "continued with the screen repainted"
modes=$(t display -p '#{alternate_on}#{cursor_flag}#{wrap_flag}')
if [ "$modes" = 100 ]; then
  pass "continued: alternate screen, no cursor, no autowrap"
else
  fail "continued: alternate_on, cursor_flag, wrap_flag are $modes"
fi
# An arrow key reaches it at once: raw input again.
t send-keys Down
wait_for 'Lines  3 - 20' && pass "continued: keys read raw"
t send-keys q
expect_status 0 "quit after SIGSTOP and SIGCONT"
expect_settings_restored "SIGSTOP and SIGCONT"
expect_modes_restored "SIGSTOP and SIGCONT"

# The same with the shell's job control: stopped, then brought back by fg.
start_pane 80 25
t send-keys "$BIN" Enter
wait_for 'Lines  1 - 18'
# The viewer is the shell's child (other tests run the same binary).
kill -s TSTP "$(pgrep -P "$(t display -p '#{pane_pid}')")"
wait_for 'Stopped' && pass "job control sees the viewer stop"
t send-keys fg Enter
wait_for 'Lines  1 - 18' && pass "fg brings the viewer back"
t send-keys q
wait_for '^\$ ?$'
t send-keys 'echo status=$?' Enter
wait_for '^status=0$' && pass "quit after fg"

# kill %1 on a suspended viewer: the shell sends SIGTERM, then SIGCONT.
# The request to end wins over taking the terminal again (which, from the
# background, would stop the viewer again).
start_pane 80 25
t send-keys "stty -g > $WORK/before" Enter
t send-keys "$BIN" Enter
wait_for 'Lines  1 - 18'
pid=$(pgrep -P "$(t display -p '#{pane_pid}')")
kill -s TSTP "$pid"
wait_for 'Stopped'
t send-keys 'kill %1' Enter
expect_gone "$pid" "kill %1 on a suspended viewer" || kill -s KILL "$pid"
# The shell's job table says how it ended. (bash can miss the SIGCHLD of
# a job killed while stopped; running a child of its own makes it collect
# every child that has ended.)
t send-keys '/bin/true; jobs' Enter
wait_for '^\[1\]\+ +Terminated ' && pass "kill %1: the shell saw SIGTERM end it"
t send-keys "stty -g > $WORK/after" Enter
expect_settings_restored "kill %1"

# Continued in the background (bg), the viewer leaves the terminal to the
# shell without stopping again, and takes it back at fg.
start_pane 80 25
t send-keys "$BIN" Enter
wait_for 'Lines  1 - 18'
t send-keys Down
wait_for 'Lines  2 - 19'
pid=$(pgrep -P "$(t display -p '#{pane_pid}')")
kill -s TSTP "$pid"
wait_for 'Stopped'
t send-keys bg Enter
wait_for '^\[1\]\+ .*zelvorand &$'
t send-keys 'echo the-prompt-is-free' Enter
wait_for '^the-prompt-is-free$' && pass "bg: the shell has the terminal"
state=$(ps -o stat= -p "$pid" | cut -c1)
if [ "$state" = S ]; then
  pass "bg: the viewer waits in the background"
else
  fail "bg: the viewer's state is '$state', not S"
fi
t send-keys fg Enter
wait_for 'Lines  2 - 19' && pass "fg after bg brings the viewer back"
t send-keys q
wait_for '^\$ ?$'
t send-keys 'echo status=$?' Enter
wait_for '^status=0$' && pass "quit after bg and fg"

# A pane too small: refused before anything changes, with the size it has
# and the size it needs on the line after the message.
for size in "70 20" "79 30" "100 23"; do
  read -r columns rows <<< "$size"
  start_pane "$columns" "$rows"
  launch
  wait_for '^Illegal function call$' &&
    wait_for "^the terminal is ${columns}x${rows} and at least 80x24 is needed\$" &&
    pass "${columns}x${rows}: Illegal function call, and why"
  expect_status 1 "${columns}x${rows}"
  expect_settings_restored "${columns}x${rows}"
done

# A terminal that misreports its size (stty on its pty): a size past
# belief, or no columns, is refused the same way.
for size in "65535 65535" "0 25"; do
  read -r columns rows <<< "$size"
  start_pane 80 25
  sed -i "1i stty cols $columns rows $rows" "$WORK/run"
  launch
  wait_for '^Illegal function call$' &&
    wait_for "^the terminal is ${columns}x${rows} and at (least|most) " &&
    pass "${columns}x${rows}: Illegal function call, and why"
  expect_status 1 "${columns}x${rows}"
  expect_settings_restored "${columns}x${rows}"
done

# No terminal on one side: the same message, the side named, nothing on
# standard output.
expect_refusal() {
  local what=$1 status=$2 reason=$3
  if [ "$status" = 1 ] &&
      [ "$(cat "$WORK/stderr")" = $'Illegal function call\n'"$reason" ] &&
      [ ! -s "$WORK/stdout" ]; then
    pass "$what: status 1, Illegal function call, $reason"
  else
    fail "$what: status $status, stderr '$(cat "$WORK/stderr")'," \
      "$(wc -c < "$WORK/stdout") bytes on stdout"
  fi
}
status=0
run_viewer < /dev/null > "$WORK/stdout" 2> "$WORK/stderr" || status=$?
expect_refusal "input from /dev/null" "$status" \
  "standard input is not a terminal"

start_pane 80 25
t send-keys "$BIN > $WORK/stdout 2> $WORK/stderr; echo \$? > $WORK/status" Enter
wait_for_exit &&
  expect_refusal "output to a file" "$run_status" \
    "standard output is not a terminal"

finish
