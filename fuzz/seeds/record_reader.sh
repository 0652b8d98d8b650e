#!/usr/bin/env bash
# Seeds: a record in its written layout and one in the array form.
echo "$(cd "$(dirname "$0")/.." && pwd)/corpus/record_reader"
