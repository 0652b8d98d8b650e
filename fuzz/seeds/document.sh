#!/usr/bin/env bash
# Seed folders of fuzz_document: configuration files in the three formats, the JSON
# and TOML test suites, and the JSON-with-comments editor's seeds.
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
echo "$here/document"
echo "$here/jsonc"
for testdata in "${VC_TESTDATA_DIR:-}" "$root/../shared/testdata" /work/shared/testdata; do
  if [ -n "$testdata" ] && [ -d "$testdata/toml-test" ]; then
    echo "$testdata/json-test-suite"
    echo "$testdata/toml-test/valid"
    break
  fi
done
