#!/usr/bin/env bash
# Plays one recorded console session against the real program and checks it byte for byte.
#
#   run_session.sh PROGRAM CASE_DIR
#
# CASE_DIR holds:
#   stdin      what the user types (input is not echoed, so a prompt and the next output share
#              a line); or stdin.sh, a script whose output is used instead (for large inputs)
#   stdout     what the program must print, byte for byte
#   Metal.txt  optional: copied into the scratch folder as the starter file, whether a file or
#              a folder; leave it out to start without one
#   before/    optional: files put into the scratch folder before the run
#   setup.sh   optional: a script run in the scratch folder before the run, for what a folder
#              cannot hold (a FIFO, a folder without write permission)
#   after/     optional: every file the scratch folder must hold afterwards besides Metal.txt,
#              byte for byte; a file left there that after/ does not list fails the case. A
#              file named .keep in after/ only keeps an otherwise empty after/ in the repository
#
# The program runs in a fresh scratch folder, must exit with code 0 and must finish within the
# time limit, so a hang fails. The environment can wrap the program and widen the limit, e.g.
#   SESSION_RUNNER="valgrind --error-exitcode=99" SESSION_TIME_LIMIT=120
# and an emulated preset stretches the limit by its CATALOGUE_TIME_FACTOR.
set -u

program=$(realpath "$1")
case_dir=$(realpath "$2")
time_limit=$((${SESSION_TIME_LIMIT:-10} * ${CATALOGUE_TIME_FACTOR:-1}))
read -r -a runner <<<"${SESSION_RUNNER:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
stdin="$case_dir/stdin"
if [ -f "$case_dir/stdin.sh" ]; then
  bash "$case_dir/stdin.sh" >"$work/stdin"
  stdin="$work/stdin"
fi
if [ -d "$case_dir/before" ]; then
  cp -R "$case_dir/before/." "$work/run/"
fi
if [ -e "$case_dir/Metal.txt" ] || [ -L "$case_dir/Metal.txt" ]; then
  cp -R "$case_dir/Metal.txt" "$work/run/Metal.txt"
fi
if [ -f "$case_dir/setup.sh" ]; then
  (cd "$work/run" && bash "$case_dir/setup.sh")
fi

status=0
(cd "$work/run" && timeout "$time_limit" "${runner[@]}" "$program" <"$stdin" >"$work/stdout") ||
  status=$?
failed=0
if [ "$status" -eq 124 ]; then
  echo "FAIL: no end within ${time_limit}s (hang?)"
  failed=1
elif [ "$status" -ne 0 ]; then
  echo "FAIL: exit code $status, expected 0"
  failed=1
fi

# Compares one expected file with what the run left, showing a readable diff on a mismatch.
check_same() {
  local what=$1 expected=$2 actual=$3
  if [ ! -f "$actual" ]; then
    echo "FAIL: $what was not written"
    failed=1
  elif ! cmp -s "$expected" "$actual"; then
    echo "FAIL: $what differs (--- expected, +++ actual):"
    diff -a -u --label expected --label actual "$expected" "$actual" | head -n 200
    failed=1
  fi
}

check_same "standard output" "$case_dir/stdout" "$work/stdout"
if [ -d "$case_dir/after" ]; then
  while IFS= read -r -d '' expected; do
    name=${expected#"$case_dir/after/"}
    check_same "file '$name'" "$expected" "$work/run/$name"
  done < <(find "$case_dir/after" -type f ! -name .keep -print0)
  while IFS= read -r -d '' actual; do
    name=${actual#"$work/run/"}
    if [ ! -f "$case_dir/after/$name" ] || [ "$(basename "$name")" = .keep ]; then
      echo "FAIL: file '$name' was written, but after/ does not list it"
      failed=1
    fi
  done < <(find "$work/run" -type f ! -path "$work/run/Metal.txt" ! -path "$work/run/Metal.txt/*" -print0)
fi

exit "$failed"
