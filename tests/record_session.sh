#!/usr/bin/env bash
# Writes CASE_DIR/stdout from what PROGRAM prints for CASE_DIR/stdin, for a new session case.
# Read the result line by line before committing it: a recording is only as right as the
# program that made it.
#
#   record_session.sh PROGRAM CASE_DIR
set -eu
program=$(realpath "$1")
case_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -e "$case_dir/Metal.txt" ]; then cp -R "$case_dir/Metal.txt" "$work/Metal.txt"; fi
(cd "$work" && timeout 10 "$program" <"$case_dir/stdin" >"$case_dir/stdout")
