#!/usr/bin/env bash
# Runs every test of Vellumcrest Desktop on a fresh Debian 12 machine: installs what is
# missing, builds with warnings as errors, runs the back end's unit and end-to-end tests
# (CTest), the page's tests (Vitest) and each fuzzer for a bounded time. The last line
# reads "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

passed=0
failed=0
failures=()
count() {  # count <passed> <failed> <label>
  passed=$((passed + $1))
  failed=$((failed + $2))
  [ "$2" -gt 0 ] && failures+=("$3")
  return 0
}
finish() {
  echo
  [ ${#failures[@]} -gt 0 ] && echo "Failed: ${failures[*]}"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

if ! scripts/setup.sh --test; then count 0 1 setup; finish; fi

# The back end: build, then unit and end-to-end tests.
if cmake --preset ci >/dev/null && cmake --build --preset ci; then
  ctest_log=$(mktemp)
  ctest --test-dir build-ci --output-on-failure -j "$(nproc)" 2>&1 | tee "$ctest_log"
  summary=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$ctest_log" | tail -1)
  if [ -n "$summary" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    count $((total - bad)) "$bad" ctest
  else
    count 0 1 ctest
  fi
  rm -f "$ctest_log"
else
  count 0 1 build
fi

# The page.
vitest_log=$(mktemp)
(cd frontend && NO_COLOR=1 npx vitest run 2>&1) | tee "$vitest_log"
tests_line=$(sed -E 's/\x1b\[[0-9;]*m//g' "$vitest_log" | grep -E "^\s*Tests\s" | tail -1)
vp=$(grep -oE "[0-9]+ passed" <<<"$tests_line" | grep -oE "[0-9]+" || true)
vf=$(grep -oE "[0-9]+ failed" <<<"$tests_line" | grep -oE "[0-9]+" || true)
if [ -z "$vp$vf" ]; then count 0 1 vitest; else count "${vp:-0}" "${vf:-0}" vitest; fi
rm -f "$vitest_log"

# Fuzzers, each for a bounded time.
if ls fuzz/*.cpp >/dev/null 2>&1; then
  if cmake --preset fuzz >/dev/null && cmake --build --preset fuzz; then
    for src in fuzz/*.cpp; do
      name=$(basename "$src" .cpp)
      if fuzz/run.sh "build-fuzz/fuzz/fuzz_$name" "${VC_FUZZ_SECONDS:-60}"; then count 1 0 "fuzz_$name";
      else count 0 1 "fuzz_$name"; fi
    done
  else
    count 0 1 fuzz-build
  fi
fi

finish
