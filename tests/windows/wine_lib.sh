# Shared helpers for the end-to-end tests of the Windows build: lib.sh's
# private tmux server, with the programs run under wine in the build's own
# prefix (whose server wine_server.sh keeps for the run). Source it with
# zelvorand.exe, the wine prefix, key_echo.exe and console_state.exe.

WINDOWS_TESTS=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
SUITE=windows.e2e.$(basename "$0" .sh)
source "$WINDOWS_TESTS/../e2e/lib.sh"
needs wine "wine, wine64"

EXE=$BIN
PREFIX=$2
KEY_ECHO=$(realpath "$3")
CONSOLE_STATE=$(realpath "$4")

# Makes the prefix now if it is not there yet: it takes seconds.
"$WINDOWS_TESTS/run-under-wine" "$PREFIX" "$CONSOLE_STATE" > /dev/null 2>&1 || true

# A command the pane's shell runs a Windows program with. wine writes to the
# terminal in the encoding of the locale it is given, and its console gives
# the terminal's settings back from a process of its own, a moment after
# the program has ended: the command waits for that (thirty seconds at
# most, a hang).
under_wine() {
  local name=$1; shift
  {
    echo '#!/bin/sh'
    echo 'export LANG=C.UTF-8'
    # wine passes Ctrl+C on as SIGINT to the whole process group: this
    # shell lives on to report the program's status.
    echo 'trap : INT'
    echo 'settings=$(stty -g 2> /dev/null)'
    printf '%q %q' "$WINDOWS_TESTS/run-under-wine" "$PREFIX"
    printf ' %q' "$@"
    echo ' "$@"'
    echo 'status=$?'
    echo 'for _ in $(seq 600); do'
    echo '  [ "$(stty -g 2> /dev/null)" = "$settings" ] && break'
    echo '  sleep 0.05'
    echo 'done'
    echo 'exit $status'
  } > "$WORK/$name"
  chmod +x "$WORK/$name"
  echo "$WORK/$name"
}
BIN=$(under_wine zelvorand "$EXE")

# A file's name as the Windows programs see it, in the build's prefix (not
# the user's own, which winepath would make if it were not there).
windows_path() { WINEPREFIX=$PREFIX WINEDEBUG=-all winepath -w "$1" 2> /dev/null; }

# Waits until the command succeeds (what wine's console shows, as a
# condition rather than a line of text).
wait_until() {
  local what=$1 deadline; shift
  deadline=$(wait_deadline)
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "timed out waiting until $what"
      screen_text >&2
      return 1
    fi
    sleep 0.05
  done
}

alternate_screen_is() { [ "$(t display -p '#{alternate_on}')" = "$1" ]; }

viewer_alive() { kill -0 "$(viewer_pid)" 2> /dev/null; }

# Every wine program of the test talked to the run's wine server: one that
# did not find it (in another TMPDIR) started a server of its own, which
# carries the test's mark and would be ended, by the test's clean-up, under
# the programs of other tests.
expect_no_server_of_its_own() {
  local own
  own=$(own_processes wineserver; own_processes wineserver64)
  if [ -n "$own" ]; then
    fail "wine started a server of the test's own: ${own//$'\n'/ }"
  else
    pass "every wine program used the run's wine server"
  fi
}
