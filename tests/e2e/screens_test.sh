#!/usr/bin/env bash
# What the viewer shows in a real terminal, text and colours, after start,
# after each navigation key and after resizes.
source "$(dirname "$0")/lib.sh"

start_pane 80 25
launch_viewer
expect_screen start

t send-keys Down
wait_for 'Lines  2 - 19'
expect_screen down
t send-keys Up
wait_for 'Lines  1 - 18'
expect_screen start
t send-keys d
wait_for 'Lines  18 - 35'
expect_screen page-down
t send-keys u
wait_for 'Lines  1 - 18'
expect_screen start
t send-keys e
wait_for 'Lines  120 - 137'
expect_screen end
t send-keys Down
sleep 0.2
expect_screen end
t send-keys h
wait_for 'Lines  1 - 18'
expect_screen start

# Too small for the screen: a notice, and keys are still read.
t resize-window -x 60 -y 20
wait_for 'at least 80'
expect_screen too-small
t resize-window -x 80 -y 25
wait_for 'Lines  1 - 18'
expect_screen start
t send-keys Down
t resize-window -x 100 -y 30
wait_for '^ {39}ZELVORAND TEXT VIEWER'
wait_for 'Lines  2 - 19'
expect_screen centred
t resize-window -x 60 -y 20
wait_for 'at least 80'
t send-keys q
expect_status 0 "quit while too small"
expect_settings_restored "resized runs"

# A terminal that misreports its size (stty on its pty): past belief, the
# request for more room, in the corner the pane really has; no columns,
# nothing drawn. Keys are read all the while, and the screen comes back
# with a size it can take.
start_pane 80 25
launch_viewer
stty -F "$(pane_tty)" cols 65535 rows 65535
wait_for 'at least 80 columns' && pass "a size past belief: the notice"
stty -F "$(pane_tty)" cols 0 rows 25
t send-keys Down
stty -F "$(pane_tty)" cols 80 rows 25
wait_for 'Lines  2 - 19' && pass "80x25 again: the screen, with the key read"
expect_screen down
t send-keys q
expect_status 0 "quit after sizes misreported"

finish
