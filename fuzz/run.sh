#!/usr/bin/env bash
# Runs one libFuzzer binary for a bounded time over its seed folders, if it has any.
#   fuzz/run.sh <binary> <seconds>
# Seeds: fuzz/seeds/<name>.sh prints seed folders (one per line) when the fuzzer has them.
set -euo pipefail
binary=$1
seconds=$2
name=$(basename "$binary")
name=${name#fuzz_}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
seeds=()
if [ -x "$here/seeds/$name.sh" ]; then
  while IFS= read -r d; do [ -d "$d" ] && seeds+=("$d"); done < <("$here/seeds/$name.sh")
fi
echo "fuzzing $name for ${seconds}s"
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 15
