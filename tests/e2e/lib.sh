# Shared helpers for the end-to-end tests: the real binary in a private
# tmux server, driven with send-keys and read back with capture-pane.
# Source it with the binary's path in $1.
#
# Every process a test starts carries the test's mark in its environment
# (the panes' clean environments pass it on), and end_processes.sh ends
# those, with the test's server and folder: from the test's exit trap, and
# from a watchdog once the test has gone without running it (as CTest
# kills a test past its time limit). Every wait is for an event, and its
# cap only catches a hang: a busy machine of two cores may be seconds late
# for any of them. Once one wait has timed out, the rest wait only
# briefly, and the test gives up short of E2E_TIME_LIMIT (CTest's TIMEOUT).

set -euo pipefail

E2E=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
SUITE=${SUITE:-e2e.$(basename "$0" .sh)}

# A tool the test cannot do without: where it is missing, the test is
# counted as skipped (failed under CI), and says what to install.
needs() {
  local command=$1 package=$2 status=0
  command -v "$command" > /dev/null && return
  [ "$package" = "$command" ] || command+=" ($package)"
  "$E2E/../suite-unavailable" "$SUITE" "$command is not installed" ||
    status=$?
  exit "$status"
}
needs tmux tmux
needs perl perl
needs pgrep procps

BIN=$(realpath "$1")
# The test's folder, whose name is the test's mark: unique for as long as
# anything of the test may be left, whichever checkouts run tests at once.
WORK=$(mktemp -d -t "zelvorand-e2e-$$.XXXXXX")
TEST_ID=$(basename "$WORK")
export ZELVORAND_TEST=$TEST_ID
# What a pane's clean environment keeps of this one: the test's mark, the
# run's (.ci/run's) where there is one, and the temporary folder, where
# wine's programs find the run's wine server.
KEPT=$(printf '%q ' "ZELVORAND_TEST=$TEST_ID" "TMPDIR=${TMPDIR:-/tmp}")
if [ -n "${ZELVORAND_TEST_RUN:-}" ]; then
  KEPT+=$(printf '%q' "ZELVORAND_TEST_RUN=$ZELVORAND_TEST_RUN")
fi
FAILURES=0
TIMED_OUT=0
HANG=30  # seconds: the cap of every wait
GIVE_UP_AT=$((SECONDS + ${E2E_TIME_LIMIT:-120} - 15))

( setsid "$E2E/end_processes.sh" --after $$ "$TEST_ID" "$WORK" \
    < /dev/null > /dev/null 2>&1 & )

# The private tmux server's socket is in the test's folder, named from
# there: a socket's path must fit in 108 bytes, whatever TMPDIR is.
t() { (cd "$WORK" && exec tmux -S tmux "$@"); }

# Stops the private server and waits until it has gone, so that the next
# session does not reach the one shutting down.
stop_server() {
  t kill-server 2>/dev/null || true
  local deadline=$((SECONDS + HANG))
  while t list-sessions > /dev/null 2>&1 && [ $SECONDS -lt $deadline ]; do
    sleep 0.02
  done
}

cleanup() {
  thaw_terminal
  stop_server
  "$E2E/end_processes.sh" "$TEST_ID" "$WORK" ||
    echo "FAIL: processes of the test would not end" >&2
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
  if [ $SECONDS -ge $GIVE_UP_AT ]; then
    echo "FAIL: gave up after $SECONDS s, with $FAILURES failure(s)" >&2
    exit 1
  fi
}

# When a wait ends at the latest: $HANG seconds from now, within two
# seconds once a wait has timed out (the viewer is broken; the rest of the
# test only gathers what else fails), and never past the time the test
# gives up.
wait_deadline() {
  local limit=$HANG
  [ "$TIMED_OUT" = 0 ] || limit=2
  local deadline=$((SECONDS + limit))
  echo $((deadline < GIVE_UP_AT ? deadline : GIVE_UP_AT))
}

# A wait that ran out.
timed_out() {
  TIMED_OUT=1
  fail "$@"
}

pass() { echo "ok: $*"; }

# Starts a fresh pane of the given size running an interactive bash with
# no profile and a clean environment.
start_pane() {
  local columns=$1 rows=$2
  stop_server
  rm -f "$WORK"/{pid,status,before,after}
  # The viewer runs under a script of its own, without job control, which
  # records the settings around it and its exit status.
  cat > "$WORK/run" <<RUN
stty -g > "$WORK/before"
bash -c 'echo \$\$ > "$WORK/pid"; exec "$BIN" "\$@"' zelvorand "\$@"
echo \$? > "$WORK/status"
stty -g > "$WORK/after"
RUN
  cat > "$WORK/rc" <<RC
PS1='$ '
RC
  t -f /dev/null new-session -d -x "$columns" -y "$rows" \
    "env -i PATH=/usr/bin:/bin HOME=$WORK TERM=tmux-256color $KEPT bash --noprofile --rcfile $WORK/rc -i"
  t set -g status off
  t set -s escape-time 0
  wait_for '^\$ ?$'
}

screen_text() { t capture-pane -p; }

# Waits until the pane shows a line matching the extended regex.
wait_for() {
  local pattern=$1 deadline
  deadline=$(wait_deadline)
  while ! screen_text | grep -Eq -- "$pattern"; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "timed out waiting for /$pattern/"
      screen_text >&2
      return 1
    fi
    sleep 0.05
  done
}

# Waits until the file exists (the viewer has started or ended).
wait_for_file() {
  local file=$1 deadline
  deadline=$(wait_deadline)
  while [ ! -s "$file" ]; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "timed out waiting for $file"
      return 1
    fi
    sleep 0.05
  done
}

viewer_pid() { cat "$WORK/pid"; }

# The viewer run directly, outside a terminal, for as long as a wait.
run_viewer() {
  local limit status=0
  limit=$(($(wait_deadline) - SECONDS))
  timeout "$((limit > 0 ? limit : 1))" "$BIN" "$@" || status=$?
  [ "$status" != 124 ] || TIMED_OUT=1
  return "$status"
}

# Runs the viewer, with these arguments if any, under the recording script.
launch() {
  t send-keys "bash $WORK/run $*" Enter
  wait_for_file "$WORK/pid"
}

# Starts the viewer and waits for its first screen.
launch_viewer() {
  launch
  wait_for 'Lines  1 - 18'
}

# Waits until the run has ended and puts its exit status in $run_status.
# Call it as a command, never inside $( ): a failure counted in a
# subshell is lost with it, and the check could never fail.
wait_for_exit() {
  run_status=
  wait_for_file "$WORK/status" || return 1
  run_status=$(cat "$WORK/status")
}

expect_status() {
  local expected=$1 what=$2
  wait_for_exit || return 0
  if [ "$run_status" = "$expected" ]; then
    pass "$what: exit status $run_status"
  else
    fail "$what: exit status $run_status, expected $expected"
  fi
}

# The terminal settings after the run are those from before it.
expect_settings_restored() {
  local what=$1
  wait_for_file "$WORK/after" || return 0
  if cmp -s "$WORK/before" "$WORK/after"; then
    pass "$what: terminal settings restored"
  else
    fail "$what: stty -g before $(cat "$WORK/before"), after $(cat "$WORK/after")"
  fi
}

# The pane is back in the modes it had before the viewer: the normal
# screen, a cursor, autowrap (tmux may take a moment to read the last
# bytes written).
expect_modes_restored() {
  local what=$1 modes deadline
  deadline=$(wait_deadline)
  local format='#{?alternate_on,alternate,normal} screen, cursor #{?cursor_flag,on,off}, autowrap #{?wrap_flag,on,off}'
  modes=$(t display -p "$format")
  while [ "$modes" != "normal screen, cursor on, autowrap on" ] &&
      [ $SECONDS -lt $deadline ]; do
    sleep 0.05
    modes=$(t display -p "$format")
  done
  if [ "$modes" = "normal screen, cursor on, autowrap on" ]; then
    pass "$what: $modes"
  else
    fail "$what: left in $modes"
  fi
}

pane_tty() { t display -p '#{pane_tty}'; }

# The test's own processes (those with its mark) running the command $1.
own_processes() {
  "$E2E/../processes" --marked "ZELVORAND_TEST=$TEST_ID" --named "$1"
}

# Waits until none of the test's own processes runs the command $1.
wait_until_none() {
  local command=$1 what=$2 deadline
  deadline=$(wait_deadline)
  while [ -n "$(own_processes "$command")" ]; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "$what: still running: $(own_processes "$command" | xargs)"
      return 1
    fi
    sleep 0.05
  done
}

# A terminal that stops reading, as over a frozen link: the tmux server is
# stopped, and the pane's output buffer is filled to the brim, so that the
# viewer's next write blocks.
# Nothing may ask the stopped server anything: $TTY holds the pane's
# terminal from before.
FROZEN=
freeze_terminal() {
  TTY=$(pane_tty)
  FROZEN=$(t display -p '#{pid}')
  kill -s STOP "$FROZEN"
  # Filled again after a moment: the kernel may still move some of it on
  # to the terminal's side and make room.
  perl -e 'use Fcntl; use Time::HiRes "sleep";
    sysopen(my $tty, $ARGV[0], O_WRONLY | O_NONBLOCK | O_NOCTTY) or die "$!";
    for (1 .. 3) {
      1 while syswrite($tty, "." x 64) || syswrite($tty, ".");
      sleep 0.1;
    }' "$TTY"
}

thaw_terminal() {
  if [ -n "$FROZEN" ]; then kill -s CONT "$FROZEN" 2>/dev/null || true; fi
  FROZEN=
}

# How many reads the process has made (of its terminal, for the viewer).
reads_by() { sed -n 's/^syscr: //p' "/proc/$1/io" 2> /dev/null; }

# Waits until the process has read again since it had made $2 reads.
wait_until_read() {
  local pid=$1 before=$2 what=$3 deadline
  deadline=$(wait_deadline)
  until [ "$(reads_by "$pid")" -gt "$before" ] 2> /dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "$what: not read"
      return 1
    fi
    sleep 0.02
  done
}

# Waits until the process has stopped (as by SIGSTOP or SIGTSTP).
wait_until_stopped() {
  local pid=$1 what=$2 deadline
  deadline=$(wait_deadline)
  until [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "not stopped by $what"
      return
    fi
    sleep 0.05
  done
}

# Waits until the process has gone; a process still there counts as a
# failure (and returns 1, for the caller to end it).
expect_gone() {
  local pid=$1 what=$2 deadline
  deadline=$(wait_deadline)
  # A zombie has ended too, whether or not its parent has read its status.
  while [ "$(ps -o stat= -p "$pid" | cut -c1)" != "" ] &&
      [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; do
    if [ $SECONDS -ge $deadline ]; then
      timed_out "$what: still running ($(ps -o stat=,wchan= -p "$pid"))"
      return 1
    fi
    sleep 0.05
  done
  pass "$what: ended"
}

# The text of the 80x25 screen as the pane shows it, from its centred
# origin (the pane may be larger).
viewer_row() {
  screen_text | sed -n "$1p"
}

finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES failure(s)" >&2
    exit 1
  fi
  echo "all passed"
}

# One character per cell of the pane: '.' for a blank, otherwise the hex
# digit of the attribute whose default colour the glyph is drawn in ('c'
# for the brackets' crimson, '?' for any other colour), in 24-bit colour or
# as the nearest of the 256.
screen_colours() {
  t capture-pane -p -e | perl -CS -ne '
    BEGIN { $fg = ""; }
    my %attribute = ("0;0;170" => "1", "170;0;0" => "4", "85;85;255" => "9",
                     "85;255;85" => "A", "85;255;255" => "B",
                     "255;255;85" => "E", "170;0;85" => "c",
                     "19" => "1", "124" => "4", "63" => "9", "83" => "A",
                     "87" => "B", "227" => "E", "125" => "c");
    my $out = "";
    chomp;
    while (length) {
      if (s/^\e\[([0-9;:]*)m//) {
        my $p = $1;
        $fg = $1 if $p =~ /(?:^|;)38;2;(\d+;\d+;\d+)/;
        $fg = $1 if $p =~ /(?:^|;)38;5;(\d+)/;
        $fg = "" if $p eq "" || $p eq "0" || $p =~ /(?:^|;)39(?:;|$)/;
      } elsif (s/^\e[^m]*m//) {
      } else {
        s/^(.)//s;
        $out .= $1 eq " " ? "." : ($attribute{$fg} // "?");
      }
    }
    $out =~ s/\.+$//;
    print "$out\n";'
}

# Compares the text (and colours) the pane shows with tests/e2e/screens/;
# REGENERATE=1 rewrites the expectation instead.
expect_screen() {
  local name=$1 dir
  dir="$(dirname "${BASH_SOURCE[0]}")/screens"
  if [ "${REGENERATE:-}" = 1 ]; then
    mkdir -p "$dir"
    screen_text > "$dir/$name.txt"
    screen_colours > "$dir/$name.colours"
    pass "$name regenerated"
    return
  fi
  if diff -u "$dir/$name.txt" <(screen_text) >&2 &&
      diff -u "$dir/$name.colours" <(screen_colours) >&2; then
    pass "screen $name"
  else
    fail "screen $name differs"
  fi
}
