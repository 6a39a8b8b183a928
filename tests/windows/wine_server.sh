#!/usr/bin/env bash
# The wine server of the Windows build's tests, one for a whole CTest run
# (its setup and cleanup fixtures): `start` makes the prefix where it is
# not there yet and starts its server and wine's own services; `stop`,
# run whether the tests passed or failed, ends them. Should the run itself
# be killed first, a watchdog ends them once CTest has gone. Started here,
# they carry no test's mark, so that ending one test's processes leaves
# the others' server alone.
#
#   wine_server.sh start|stop PREFIX
set -euo pipefail

action=$1
export WINEPREFIX=$2 WINEDEBUG=-all
here=$(dirname "$(realpath "$0")")
"$here/run-under-wine" "$WINEPREFIX"
watchdog=$WINEPREFIX.watchdog

# Ends the prefix's server, a stale one included, and all wine runs in it.
end_server() {
  if [ -s "$watchdog" ]; then
    kill "$(cat "$watchdog")" 2> /dev/null || true
    rm -f "$watchdog"
  fi
  wineserver -k 2> /dev/null || true
  timeout 20 wineserver -w
}

case $action in
  start)
    end_server
    # Nothing that outlives this script may hold CTest's output open.
    wineserver -p < /dev/null > /dev/null 2>&1
    wine cmd /c exit < /dev/null > /dev/null 2>&1
    ( setsid bash -c 'while kill -0 "$1" 2> /dev/null; do sleep 1; done
                      wineserver -k' watchdog "$PPID" \
        < /dev/null > /dev/null 2>&1 &
      echo $! > "$watchdog" )
    ;;
  stop)
    end_server
    # wine leaves the folder of the server's socket behind. Debian's makes
    # it in a folder of TMPDIR whose name the prefix keeps in a file.
    [ -s "$WINEPREFIX/wineserver" ] || exit 0
    folder=${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")
    rm -rf "$(printf '%s/server-%s-%x' "$folder" \
      "$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")"
    rmdir "$folder" 2> /dev/null || true  # when it held only this one
    ;;
  *) echo "usage: $0 start|stop PREFIX" >&2; exit 2 ;;
esac
