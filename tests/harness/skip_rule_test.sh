#!/usr/bin/env bash
# The rule for a suite that cannot run: under CI (CI=true) it fails the
# run; otherwise the run counts it as skipped, and make's summary says
# which suite was skipped and why. Shown on real suites of this build, run
# by CTest as make test runs them, each with a command it needs taken off
# PATH.
#
#   skip_rule_test.sh BUILD-TESTS-FOLDER
set -euo pipefail
command -v python3 > /dev/null ||
  exec "$(dirname "$0")/../suite-unavailable" harness.skip_rule "python3 is not installed"
tests=$(dirname "$(realpath "$0")")/..
ctest=$(command -v ctest)
work=$(mktemp -d -t zelvorand-harness.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The build's suites, run from a folder of this test's own, so that this
# run's log is not the one the run around it writes.
echo "include(\"$(realpath "$1")/CTestTestfile.cmake\")" > "$work/CTestTestfile.cmake"

# A PATH with every command of this one but $1, earlier folders first.
path_without() {
  local bin=$work/without-$1 folder
  mkdir "$bin"
  IFS=: read -ra folders <<< "$PATH"
  for folder in "${folders[@]}"; do
    [ -d "$folder" ] || continue
    ln -s "$folder"/* "$bin" 2> /dev/null || true
  done
  rm -f "$bin/$1"
  echo "$bin"
}

# The suite, the command taken away, and what the suite says is missing.
while IFS='#' read -r suite command missing; do
  bin=$(path_without "$command")
  run() {
    env "$@" PATH="$bin" "$ctest" --test-dir "$work" --output-on-failure \
      -R "^${suite//./\\.}\$" > "$work/said" 2>&1
  }
  status=0
  run CI=true || status=$?
  if [ "$status" != 0 ] &&
      grep -qxF "*** FAILED $suite: $missing; under CI every suite must run (scripts/install-prerequisites installs it)" "$work/said"; then
    pass "$suite without $command, under CI: the run fails, and says why"
  else
    fail "$suite without $command, under CI: status $status, said:"
    cat "$work/said" >&2
  fi
  status=0
  run -u CI || status=$?
  reasons=$("$tests/skipped-reasons" "$work" 2>&1)
  if [ "$status" = 0 ] &&
      grep -Eq "Test +#[0-9]+: ${suite//./\\.} \.+\*\*\*Skipped" "$work/said" &&
      [ "$reasons" = "*** SKIPPED $suite: $missing (scripts/install-prerequisites installs it)" ]; then
    pass "$suite without $command: skipped, and the summary says why"
  else
    fail "$suite without $command: status $status, summary '$reasons', said:"
    cat "$work/said" >&2
  fi
done <<'SUITES'
e2e.keys_test#tmux#tmux is not installed
linux_console.e2e#qemu-system-x86_64#qemu-system-x86_64 (qemu-system-x86) is not installed
SUITES

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
