#!/usr/bin/env bash
# The keys of the viewer's bindings, and a few more, through a real
# console's key events: tmux sends what a terminal sends, wine's console
# makes key events with PC scan codes of it, and key_echo prints the code
# the Windows host takes from each, one numbered line a key.
source "$(dirname "$0")/wine_lib.sh"

BIN=$(under_wine key_echo "$KEY_ECHO")
count=0

# Sends a key (tmux key names, or text after -l) and waits for the line of
# the code it should give; keys that give no code go before one that does.
expect_code() {
  local code=$1 what=$2; shift 2
  count=$((count + 1))
  t send-keys "$@"
  if wait_for "^$count: $code\$" 2> /dev/null; then
    pass "$what"
  else
    fail "$what: expected line $count: $code"
    screen_text | grep -E '^[0-9]+: ' | tail -3 >&2
    count=$(screen_text | sed -n 's/^\([0-9]*\): .*/\1/p' | tail -1)
  fi
}

start_pane 80 25
launch
key_echo_ready() { screen_text | grep -q '^ready'; }
wait_until "key_echo is ready" key_echo_ready

# The viewer's bindings.
expect_code "0 80"  "Down"      Down
expect_code "0 72"  "Up"        Up
expect_code "100"   "d"         d
expect_code "117"   "u"         u
expect_code "101"   "e"         e
expect_code "104"   "h"         h
expect_code "68"    "Shift+d"   D
expect_code "0 68"  "F10"       F10
expect_code "0 112" "Alt+F9"    M-F9
expect_code "0 104" "Alt+F1"    M-F1
expect_code "0 100" "Ctrl+F7"   C-F7
expect_code "0 101" "Ctrl+F8"   C-F8
expect_code "0 85"  "Shift+F2"  S-F2
expect_code "0 117" "Ctrl+End"  C-End
expect_code "0 16"  "Alt+q, a key the viewer ignores" M-q
expect_code "0 81"  "Page Down" NPage
expect_code "0 113" "Alt+F10"   M-F10
expect_code "113"   "q"         q

# Keys whose code does not follow from what they type.
expect_code "27"    "Esc, known by its scan code" Escape
expect_code "13"    "Enter"     Enter
expect_code "1"     "Ctrl+A"    C-a
expect_code "0 15"  "Shift+Tab" BTab
expect_code "130"   "e acute, typed in code page 437" -l "é"

# No code, each followed by a key that has one.
expect_code "0 80"  "Ctrl+Up has no code a PC program is handed" C-Up Down
expect_code "0 80"  "the euro sign is not in code page 437" -l "€" \; send-keys Down

t send-keys x
expect_status 0 "key_echo"
expect_settings_restored "key_echo"

expect_no_server_of_its_own
finish
