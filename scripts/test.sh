#!/usr/bin/env bash
# Runs every test of Vellumcrest Desktop on a fresh Debian 12 machine: installs what is
# missing, makes one build (clang, warnings as errors, AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers' coverage) that serves the back end's unit and
# end-to-end tests and the fuzzers, runs the page's tests (Vitest), then each fuzzer for a
# time scaled to the cores. The last line reads "N passed, N failed".
#   VC_FUZZ_SECONDS=S   every fuzzer runs S seconds (default: 300 s of wall time for all
#                       of them together, spread over the cores)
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
cores=$(nproc)

# The back end: one build, then unit and end-to-end tests.
built=false
if cmake --preset check >/dev/null && cmake --build --preset check; then
  built=true
  ctest_log=$(mktemp)
  ctest --test-dir build-check --output-on-failure -j "$cores" 2>&1 | tee "$ctest_log"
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

# Fuzzers from the same build, as many at once as there are cores; every target runs,
# for a time that fits the wall-time budget on this machine.
if $built && ls fuzz/*.cpp >/dev/null 2>&1; then
  targets=()
  for src in fuzz/*.cpp; do targets+=("build-check/fuzz/fuzz_$(basename "$src" .cpp)"); done
  seconds=$(( 300 * cores / ${#targets[@]} ))
  [ "$seconds" -ge 30 ] || seconds=30
  seconds=${VC_FUZZ_SECONDS:-$seconds}
  logs=build-check/fuzz-logs
  rm -rf "$logs" && mkdir -p "$logs"
  echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $cores at a time (logs: $logs)"
  printf '%s\n' "${targets[@]}" |
    xargs -P "$cores" -I{} sh -c 'if fuzz/run.sh "$1" "$2" "$3" >"$3/$(basename "$1").out" 2>&1;
      then echo "ok $1"; else echo "FAILED $1"; fi' fuzz {} "$seconds" "$logs" >"$logs/results"
  for t in "${targets[@]}"; do
    name=$(basename "$t")
    cat "$logs/$name.out"
    if grep -qx "ok $t" "$logs/results"; then count 1 0 "$name"; else count 0 1 "$name"; fi
  done
fi

finish
