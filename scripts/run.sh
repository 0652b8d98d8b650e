#!/usr/bin/env bash
# Builds Vellumcrest Desktop and starts it (scripts/start-app.sh says how).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release -DVC_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release --target vellumcrest-desktop
exec scripts/start-app.sh "$PWD/build-release/vellumcrest-desktop"
