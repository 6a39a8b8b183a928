#!/usr/bin/env bash
# The command line: --help and --version print and exit 0, anything else
# is refused on standard error with status 2; none of them touches the
# terminal.
source "$(dirname "$0")/lib.sh"

# Without a terminal, as a script would run it: each stream on its own.
# Columns: arguments, status, first line of stdout, stderr.
refusal='zelvorand takes no arguments; see zelvorand --help'
while IFS='#' read -r arguments status stdout stderr; do
  read -ra words <<< "$arguments"
  actual=0
  run_viewer "${words[@]}" < /dev/null > "$WORK/stdout" 2> "$WORK/stderr" ||
    actual=$?
  first=$(head -n 1 "$WORK/stdout")
  if [ "$actual" = "$status" ] && [ "$first" = "$stdout" ] &&
      [ "$(cat "$WORK/stderr")" = "$stderr" ]; then
    pass "'$arguments': status $status, the expected streams"
  else
    fail "'$arguments': status $actual, stdout '$first', stderr '$(cat "$WORK/stderr")'"
  fi
done <<CASES
--help#0#Usage: zelvorand [--help | --version]#
--version#0#zelvorand $(sed -n 's/^project(zelvorand VERSION \([0-9.]*\).*/\1/p' \
  "$(dirname "$0")/../../CMakeLists.txt")#
notes.txt#2##$refusal
-h#2##$refusal
--help --version#2##$refusal
CASES

# Standard output that takes nothing: not a success.
actual=0
run_viewer --help < /dev/null > /dev/full 2> "$WORK/stderr" || actual=$?
expected='zelvorand: cannot write to standard output: No space left on device'
if [ "$actual" = 2 ] && [ "$(cat "$WORK/stderr")" = "$expected" ]; then
  pass "--help on a full disk: status 2 and why"
else
  fail "--help on a full disk: status $actual, stderr '$(cat "$WORK/stderr")'"
fi

# In a terminal: the text lands on the shell's screen, which the program
# never left, and the settings are untouched.
start_pane 80 25
launch --help
wait_for '^Usage: zelvorand' && wait_for '^  128\+N  stopped by signal N$' &&
  pass "--help printed on the terminal"
expect_status 0 "--help in a terminal"
expect_settings_restored "--help in a terminal"

start_pane 80 25
launch notes.txt
wait_for "^$refusal\$" && pass "a file name refused on the terminal"
expect_status 2 "a file name in a terminal"
expect_settings_restored "a file name in a terminal"
if screen_text | grep -q 'ZELVORAND'; then fail "the viewer started"; fi

finish
