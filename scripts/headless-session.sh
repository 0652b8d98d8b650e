#!/usr/bin/env bash
# Runs a program inside a private session bus with a throw-away, unlocked gnome-keyring
# and an Xvfb display. The bus starts without DISPLAY so no keyring prompt can block a
# call on an invisible window; only the program gets the display.
set -euo pipefail
program=$1
shift

work=$(mktemp -d /tmp/vc-session-XXXXXX)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  # A web process of a killed program may still be writing its caches for a moment;
  # the session's own clean-up must not turn the program's status into a failure.
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && break; sleep 0.5; done
  return 0
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is listening: two sessions
# started at the same moment cannot end up sharing (and then tearing down) one display.
# A display whose previous server is just shutting down can still be handed out and then
# be gone (seen with many sessions starting and ending at once), so the display is asked
# once before it is used, and a new server is started if it does not answer.
display=""
for _ in 1 2 3 4 5; do
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display_number=""
  read -r -t 30 -u "$displayfd" display_number || true
  exec {displayfd}>&-
  if [ -n "$display_number" ] && kill -0 "$xvfb_pid" 2>/dev/null &&
     xdpyinfo -display ":$display_number" >/dev/null 2>&1; then
    display=":$display_number"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  sleep 0.2
done
[ -n "$display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

mkdir -p "$work/data" "$work/runtime" "$work/config" "$work/cache"
chmod 700 "$work/runtime"

env -u DISPLAY -u WAYLAND_DISPLAY \
  XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  VC_E2E_DISPLAY="$display" NO_AT_BRIDGE=1 \
  dbus-run-session -- bash -c '
    set -euo pipefail
    echo -n "throw-away-keyring-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    for _ in $(seq 100); do
      if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
           org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
        break
      fi
      sleep 0.1
    done
    export DISPLAY="$VC_E2E_DISPLAY"
    exec "$@"
  ' session "$program" "$@"
