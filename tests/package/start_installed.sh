#!/usr/bin/env bash
# Starts an installed copy of the application on the current X display with
# a home of its own and waits for its main window, then ends it.
#   start_installed.sh PROGRAM HOME
# Exits 0 once a window named "Plinthwick Office" is shown, 1 when the
# program exits first or none shows within 90 seconds (its log is printed).
set -uo pipefail
program="$1"
home="$2"
log="$home/app.log"
mkdir -p "$home"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_RUNTIME_DIR="$home/runtime" NO_AT_BRIDGE=1 setsid dbus-run-session -- "$program" >"$log" 2>&1 &
# A session and process group of its own, so that everything it started ends with it.
pid=$!
mkdir -p -m 700 "$home/runtime"
shown=1
for _ in $(seq 1 180); do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  if xwininfo -root -tree 2>/dev/null | grep -q '"Plinthwick Office"'; then
    shown=0
    break
  fi
  sleep 0.5
done
kill -TERM -- "-$pid" 2>/dev/null
for _ in $(seq 1 50); do
  pgrep -g "$pid" >/dev/null || break
  sleep 0.2
done
kill -KILL -- "-$pid" 2>/dev/null
wait "$pid" 2>/dev/null
while pgrep -g "$pid" >/dev/null; do sleep 0.2; done
if ((shown != 0)); then
  echo "start: $program showed no window; its log:" >&2
  cat "$log" >&2
fi
exit "$shown"
