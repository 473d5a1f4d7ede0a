#!/usr/bin/env bash
# Line and branch coverage of the program's own code (model/, files/, console/, tests and
# benchmarks left out) from the whole test suite, with gcov and gcovr (Debian: gcovr). Builds
# into build-coverage, runs every test, and prints gcovr's table; an HTML report with every
# line marked goes to build-coverage/coverage/index.html.
#
#   tests/coverage.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-coverage
cd "$top"
[ -d "$build" ] && find "$build" -name '*.gcda' -delete
cmake --workflow --preset coverage >/dev/null
mkdir -p "$build/coverage"
filters=(--root "$top" --filter "$top/model/" --filter "$top/files/" --filter "$top/console/"
         --exclude '.*_test\.cpp$' --exclude '.*_test_util\..*$')
gcovr "${filters[@]}" --exclude-throw-branches --html-details "$build/coverage/index.html" "$build"
gcovr "${filters[@]}" --exclude-throw-branches --branches "$build"
gcovr "${filters[@]}" --exclude-throw-branches "$build"
