#!/usr/bin/env bash
# The back end's unit and end-to-end tests under ThreadSanitizer. scripts/test.sh already
# runs them under AddressSanitizer and UndefinedBehaviorSanitizer; this run takes longer,
# so it is run before an issue is resolved rather than by every test run. Races inside
# uninstrumented system libraries are suppressed by library (tests/tsan.supp), never by
# a frame of ours.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test || exit 1
cmake --preset tsan >/dev/null && cmake --build --preset tsan || exit 1
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)"
