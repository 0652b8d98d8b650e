#!/usr/bin/env bash
# Seeds of fuzz_redaction: a few values with keys, labels, payload markers, home paths and
# the characters RE2 folds (first byte: mode, field and home, as the target reads it).
echo "$(cd "$(dirname "$0")" && pwd)/redaction"
