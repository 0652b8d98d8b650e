#!/usr/bin/env bash
# Starts a built Vellumcrest Desktop executable:
#   scripts/start-app.sh <executable>
# Without a display it runs on a virtual display
# (Xvfb) with a throw-away keyring and a throw-away home, takes a screenshot of the window
# and says in one line where everything is.
set -euo pipefail
cd "$(dirname "$0")/.."

# Inside the headless session (see below): DISPLAY is the virtual display.
if [ "${1:-}" = "--inside-session" ]; then
  log="$VC_RUN_DIR/session.log"
  "$VC_RUN_APP" >>"$log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    # The application's largest window (its class is the executable's name): the main one.
    window=$(xwininfo -root -tree 2>/dev/null | grep "(\"$(basename "$VC_RUN_APP")\"" |
      sed -nE 's/^ *(0x[0-9a-f]+) .* ([0-9]+)x([0-9]+)\+.*/\2 \3 \1/p' |
      awk '$1 >= 100 && $2 >= 100 {print $1 * $2, $3}' | sort -n | tail -n 1 | cut -d" " -f2 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    echo "Vellumcrest Desktop ended at once (status $status). Its output, from $log:" >>"$VC_RUN_OUT"
    tail -n 20 "$log" >>"$VC_RUN_OUT"
    exit 1
  fi
  sleep 3  # let the page paint its first screen
  shot="$VC_RUN_DIR/window.png"
  # The whole virtual screen, which holds only this window: a window found while the
  # application was still starting may be gone by now, and import waits forever for it.
  timeout 20 import -window root "$shot" >>"$log" 2>&1 || shot="(none: the screenshot failed, see $log)"
  echo "Vellumcrest Desktop runs on virtual display $DISPLAY as process $pid; screenshot: $shot;" \
    "output: $log; throw-away home: $HOME. Stop it with Ctrl+C (or: kill $pid)." >>"$VC_RUN_OUT"
  wait "$pid" && exit 0 || exit $?
fi

app=$(realpath "$1")

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || exec dbus-run-session -- "$app"
  exec "$app"
fi

# A throw-away keyring goes with a throw-away home: a key stored in the one must never
# meet the real data folder and tool files of the other.
run_dir=$(mktemp -d /tmp/vellumcrest-run-XXXXXX)
mkdir -p "$run_dir/home"
echo "No display found: starting Vellumcrest Desktop on a virtual display (Xvfb) with a throw-away"
echo "keyring and a throw-away home ($run_dir/home); your own home folder and keyring are not used."
# What the session's programs print (D-Bus, the accessibility bus, GTK) goes to the log;
# only our own lines reach the terminal, through descriptor 3 (reopened by path: the
# session does not pass open descriptors on).
exec 3>&1
status=0
HOME="$run_dir/home" VC_RUN_OUT="/proc/$$/fd/3" VC_RUN_DIR="$run_dir" VC_RUN_APP="$app" NO_AT_BRIDGE=1 \
  scripts/headless-session.sh "$PWD/scripts/start-app.sh" --inside-session >>"$run_dir/session.log" 2>&1 || status=$?
case $status in
  0 | 130 | 143) exit 0 ;;  # closed, Ctrl+C or kill: the way to stop it
  *) echo "The virtual session ended with status $status; see $run_dir/session.log" >&2; exit "$status" ;;
esac
