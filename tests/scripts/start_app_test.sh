#!/usr/bin/env bash
# A newcomer's headless start: scripts/start-app.sh on a machine without a display prints
# its two lines and one line naming the display, the process, a screenshot and how to stop
# it, and nothing else; the application runs with a throw-away home; kill stops it cleanly.
#   tests/scripts/start_app_test.sh <executable>
set -uo pipefail
app=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp)
fail() {
  echo "FAIL: $*"; echo "--- output:"; cat "$out"
  kill -- -"$runner" 2>/dev/null  # never leave the application running
  exit 1
}

# A group of its own, so a failed check can stop the session and the application with it.
setsid env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$here/scripts/start-app.sh" "$app" >"$out" 2>&1 &
runner=$!
line=""
for _ in $(seq 600); do
  line=$(grep -m1 "runs on virtual display" "$out" || true)
  [ -n "$line" ] && break
  kill -0 "$runner" 2>/dev/null || fail "start-app.sh ended before the window was up"
  sleep 0.2
done
[ -n "$line" ] || fail "no status line within 120 s"

pid=$(sed -nE 's/.* as process ([0-9]+);.*/\1/p' <<<"$line")
shot=$(sed -nE 's/.*screenshot: ([^;]+);.*/\1/p' <<<"$line")
home=$(sed -nE 's/.*throw-away home: ([^ ]+)\. Stop.*/\1/p' <<<"$line")
grep -qE 'virtual display :[0-9]+ ' <<<"$line" || fail "no display number"
grep -q "kill $pid" <<<"$line" || fail "no way to stop it"
[ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || fail "process $pid is not running"
[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "screenshot $shot is not a PNG"
tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "HOME=$home" || fail "the application does not run in the throw-away home"
[ "$(wc -l <"$out")" -eq 3 ] || fail "the terminal got more than the three lines"

kill "$pid"
wait "$runner"
status=$?
[ "$status" -eq 0 ] || fail "stopping with kill ended with status $status"
echo "PASS"
