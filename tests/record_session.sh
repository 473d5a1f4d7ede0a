#!/usr/bin/env bash
# Writes CASE_DIR/stdout from what PROGRAM prints for CASE_DIR/stdin, for a new session case.
# Read the result line by line before committing it: a recording is only as right as the
# program that made it.
#
#   record_session.sh PROGRAM CASE_DIR [--after]
set -eu
program=$(realpath "$1")
case_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$case_dir/before" ]; then cp -R "$case_dir/before/." "$work/"; fi
if [ -e "$case_dir/Metal.txt" ]; then cp -R "$case_dir/Metal.txt" "$work/Metal.txt"; fi
stdin="$case_dir/stdin"
if [ -f "$case_dir/stdin.sh" ]; then bash "$case_dir/stdin.sh" >"$work/.stdin" && stdin="$work/.stdin"; fi
(cd "$work" && timeout 10 "$program" <"$stdin" >"$case_dir/stdout")
# With --after, also keep every file the run left (besides Metal.txt) as the case's after/.
if [ "${3:-}" = "--after" ]; then
  rm -rf "$case_dir/after" "$work/Metal.txt" "$work/.stdin"
  cp -R "$work/." "$case_dir/after/"
fi
