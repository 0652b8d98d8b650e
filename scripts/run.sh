#!/usr/bin/env bash
# Builds Vellumcrest Desktop and starts it. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release -DVC_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release --target vellumcrest-desktop
app=build-release/vellumcrest-desktop
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Vellumcrest Desktop under Xvfb (a virtual display), with a"
  echo "throw-away keyring that ends with it."
  exec scripts/headless-session.sh "$app"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$app"
fi
exec "$app"
