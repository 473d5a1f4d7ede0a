#!/usr/bin/env bash
# Builds the seed corpus from the session cases: for each case, two bytes giving the length of
# its starter file (little-endian), the starter file, then its standard input.
#
#   fuzz/make_corpus.sh [OUTPUT_DIR]      (default: fuzz/corpus)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/fuzz/corpus}
mkdir -p "$out"
for case_dir in "$top"/tests/sessions/*/; do
  name=$(basename "$case_dir")
  [ -f "$case_dir/stdin" ] || continue
  starter=/dev/null
  [ -f "$case_dir/Metal.txt" ] && starter="$case_dir/Metal.txt"
  length=$(wc -c <"$starter")
  # Seeds stay small; the long-line cases are for the session tests.
  if [ "$length" -gt 65535 ] || [ "$(wc -c <"$case_dir/stdin")" -gt 65536 ]; then continue; fi
  {
    printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $((length >> 8)))"
    cat "$starter" "$case_dir/stdin"
  } >"$out/$name"
done
