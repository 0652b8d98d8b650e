#!/usr/bin/env bash
# fuzz/run.sh on a target with undefined behaviour: the run fails, the sanitizer's report
# is printed and kept, and so is the input that caused it.
#   tests/scripts/fuzz_run_test.sh <fuzz/run.sh> <target>
set -uo pipefail
run=$1
target=$2
keep=$(mktemp -d)
trap 'rm -rf "$keep"' EXIT
out=$("$run" "$target" 30 "$keep" 2>&1)
status=$?
fail() { echo "FAIL: $*"; echo "--- output:"; echo "$out"; exit 1; }
[ "$status" -ne 0 ] || fail "the run passed"
grep -q "runtime error: signed integer overflow" <<<"$out" || fail "the report was not printed"
grep -q "runtime error: signed integer overflow" "$keep"/fuzz_*.log || fail "the report was not kept"
ls "$keep"/fuzz_*-crash-* >/dev/null 2>&1 || fail "the failing input was not kept"
echo "PASS"
