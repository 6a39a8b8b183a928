#!/usr/bin/env bash
# The viewer reads no environment variable and opens no file: the bytes it
# writes are the same whatever TERM, COLORTERM and the locale say.
source "$(dirname "$0")/lib.sh"
needs strace strace
needs nm binutils

# Nothing in the program's own code can read the environment or open a
# file. (The C++ runtime has such calls for features the program does not
# use, so the program's own objects are what count.)
build=$(dirname "$BIN")
objects=("$build/libconsole.a" "$build/libviewer_core.a"
         "$build/CMakeFiles/zelvorand.dir/viewer/main.cpp.o")
forbidden='^(getenv|secure_getenv|setlocale|newlocale|open|open64|openat|openat64|fopen|fopen64|freopen|creat|creat64)$'
imports=$(nm --undefined-only "${objects[@]}" | awk 'NF == 2 {print $2}' | sort -u)
if [ -z "$imports" ]; then
  fail "no undefined symbols found in ${objects[*]}"
elif found=$(grep -E "$forbidden" <<< "$imports"); then
  fail "the program's code calls $(echo $found)"
else
  pass "no environment or file-opening calls in the program's code"
fi

# And at run time, nothing is opened for writing.
start_pane 80 25
t send-keys "strace -f -e trace=open,openat,creat -o $WORK/trace $BIN" Enter
wait_for 'Lines  1 - 18'
t send-keys Down e h q
wait_for '^\$ ?$'
if [ ! -s "$WORK/trace" ]; then
  fail "no system call trace was written"
elif grep -E 'O_WRONLY|O_RDWR|O_CREAT|creat\(' "$WORK/trace" >&2; then
  fail "a file was opened for writing"
else
  pass "no file opened for writing ($(grep -c 'open' "$WORK/trace") opens, all read-only, by the loader)"
fi

# The same run under two very different environments, byte for byte.
run_with() {
  local name=$1; shift
  stop_server
  t -f /dev/null new-session -d -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin $KEPT $* sh -c 'read start; exec $BIN'"
  t set -g status off
  t set remain-on-exit on
  t pipe-pane -o "cat > $WORK/$name"
  t send-keys Enter
  wait_for 'Lines  1 - 18'
  t send-keys Down
  wait_for 'Lines  2 - 19'
  t send-keys e
  wait_for 'Lines  120 - 137'
  t send-keys q
  local deadline
  deadline=$(wait_deadline)
  until [ "$(t display -p '#{pane_dead}')" = 1 ]; do
    [ $SECONDS -lt $deadline ] || { timed_out "$name: viewer did not end"; break; }
    sleep 0.05
  done
  t pipe-pane 2>/dev/null || true
}
run_with utf8 TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8 \
  LC_ALL=C.UTF-8
run_with plain TERM=dumb LANG=C LC_ALL=POSIX COLUMNS=20 LINES=5
if [ -s "$WORK/utf8" ] && cmp -s "$WORK/utf8" "$WORK/plain"; then
  pass "identical output under different TERM, COLORTERM and locale"
else
  fail "output differs between environments ($(wc -c < "$WORK/utf8") and $(wc -c < "$WORK/plain") bytes)"
fi

finish
