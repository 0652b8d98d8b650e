#!/usr/bin/env bash
# Seed folders of fuzz_toml: inputs that once stopped it, and the TOML test suite (valid
# and invalid documents), from VC_TESTDATA_DIR or the shared test data beside the checkout.
echo "$(cd "$(dirname "$0")" && pwd)/toml"
here=$(cd "$(dirname "$0")/../.." && pwd)
for root in "${VC_TESTDATA_DIR:-}" "$here/../shared/testdata" /work/shared/testdata; do
  if [ -n "$root" ] && [ -d "$root/toml-test" ]; then
    echo "$root/toml-test/valid"
    echo "$root/toml-test/invalid"
    exit 0
  fi
done
