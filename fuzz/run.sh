#!/usr/bin/env bash
# Runs one libFuzzer binary for a bounded time over its seed folders, if it has any.
#   fuzz/run.sh <binary> <seconds> [folder for the log and any failing input]
# Seeds: fuzz/seeds/<name>.sh prints seed folders (one per line) when the fuzzer has them.
# A crash, a sanitizer report (UndefinedBehaviorSanitizer's too: the fuzz builds stop on
# it) or a time-out fails the run; the whole output and the failing input are kept.
set -euo pipefail
binary=$1
seconds=$2
keep=${3:-}
name=$(basename "$binary")
name=${name#fuzz_}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
if [ -z "$keep" ]; then keep=$(mktemp -d /tmp/vc-fuzz-"$name"-XXXXXX); fi
mkdir -p "$keep"
log="$keep/fuzz_$name.log"
seeds=()
if [ -x "$here/seeds/$name.sh" ]; then
  while IFS= read -r d; do [ -d "$d" ] && seeds+=("$d"); done < <("$here/seeds/$name.sh")
fi
echo "fuzzing $name for ${seconds}s"
status=0
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$keep/fuzz_$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  tail -n 15 "$log"
else
  # The report: from the first sanitizer or libFuzzer error line on.
  grep -n -m1 -E "ERROR: |runtime error: |==[0-9]+== ?ERROR|deadly signal|timeout after" "$log" |
    cut -d: -f1 | { read -r first || first=1; tail -n +"$first" "$log" | head -n 80; }
  echo "fuzz_$name failed (status $status); whole output: $log; failing input: $keep/fuzz_$name-*"
fi
exit "$status"
