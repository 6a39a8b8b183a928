#!/usr/bin/env bash
# The viewer reads no environment variable and opens no file: the bytes it
# writes are the same whatever TERM, COLORTERM and the locale say.
source "$(dirname "$0")/lib.sh"

# Nothing in the program can read the environment or open a file.
forbidden='^(getenv|secure_getenv|setlocale|newlocale|open|open64|openat|openat64|fopen|fopen64|freopen|creat|creat64)$'
imports=$(nm -D --undefined-only "$BIN" | awk '{print $2}' | sed 's/@.*//')
if found=$(grep -E "$forbidden" <<< "$imports"); then
  fail "the binary imports $(echo $found)"
else
  pass "no environment or file-opening calls imported"
fi

# The same run under two very different environments, byte for byte.
run_with() {
  local name=$1; shift
  t kill-server 2>/dev/null || true
  t -f /dev/null new-session -d -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin $* sh -c 'read start; exec $BIN'"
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
  local deadline=$((SECONDS + 10))
  until [ "$(t display -p '#{pane_dead}')" = 1 ]; do
    [ $SECONDS -lt $deadline ] || { fail "$name: viewer did not end"; break; }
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
