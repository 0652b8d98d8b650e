#!/usr/bin/env bash
# Seeds: a record in its written layout, one in the array form, one with entries of a
# whole value, one with a file reached through a link and the folders made for it.
echo "$(cd "$(dirname "$0")/.." && pwd)/corpus/record_reader"
