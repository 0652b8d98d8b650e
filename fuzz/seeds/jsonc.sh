#!/usr/bin/env bash
# Seed folders of fuzz_jsonc: the JSON test suite and a few configuration files with
# comments, trailing commas, tabs and CR LF line ends.
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
for testdata in "${VC_TESTDATA_DIR:-}" "$root/../shared/testdata" /work/shared/testdata; do
  if [ -n "$testdata" ] && [ -d "$testdata/json-test-suite" ]; then
    echo "$testdata/json-test-suite"
    break
  fi
done
echo "$here/jsonc"
