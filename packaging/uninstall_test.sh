#!/usr/bin/env bash
# The uninstall target against what a user may have done since the install: each row installs
# the build into a folder of its own, changes something, runs `cmake --build BUILD --target
# uninstall`, and checks its exit status, the line it names each file with, and the bytes of
# every file it must keep. It overwrites the build's install record, so CI runs it (.ci/run),
# never CTest. Usage: packaging/uninstall_test.sh BUILD SCRATCH (SCRATCH is made anew).
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
record=$build/uninstall_record.txt
failures=0

fail() {
  echo "FAILED: $row: $*"
  echo "--- the uninstall's output:"
  cat "$work/log"
  failures=$((failures + 1))
}
install_into() {
  cmake --install "$build" --prefix "$1" >/dev/null
}
# Runs the uninstall, its output in $work/log; fails the row unless it exits as $1 says (0 or
# "not 0").
uninstall_exits() {
  local status=0
  timeout 60 cmake --build "$build" --target uninstall >"$work/log" 2>&1 || status=$?
  if [ "$1" = 0 ] && [ "$status" != 0 ]; then fail "exit status $status, not 0"; fi
  if [ "$1" != 0 ] && { [ "$status" = 0 ] || [ "$status" = 124 ]; }; then
    fail "exit status $status, where a failure was due"
  fi
  # Whatever the row, a file called gone is gone.
  local path
  while IFS= read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then fail "it called $path gone, which is there"; fi
  done < <(sed -n 's/^-- Already gone: //p' "$work/log")
}
says() {
  grep -qxF -- "-- $1" "$work/log" || fail "it did not say '$1'"
}
gone() {
  local path
  for path in "$@"; do
    if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is still there"; fi
  done
}
# The file at $1 holds exactly the bytes of $2.
holds() {
  cmp -s "$1" "$2" || fail "$1 does not hold what it held"
}
record_names() {
  grep -qF " $1" "$record" 2>/dev/null || fail "the record no longer names $1"
}
record_gone() {
  if [ -e "$record" ]; then fail "the record is still there"; fi
}
# A prefix for the row, installed, with the five files' paths in variables.
fresh_install() {
  prefix=$work/$row
  install_into "$prefix"
  program=$prefix/bin/catalogue
  page=$prefix/share/man/man1/catalogue.1.gz
  doc=$prefix/share/doc/catalogue
  copyright=$doc/copyright
  changelog=$doc/CHANGELOG.md
  example=$doc/examples/Metal.txt
}

row="appended-to"
fresh_install
echo "my own song" >>"$example"
cp "$example" "$work/edited"
uninstall_exits 0
says "Kept, changed since the install: $example"
holds "$example" "$work/edited"
gone "$program" "$page" "$copyright" "$changelog"
says "Kept, not empty: $doc/examples"
record_names "$example"
# Once the user has removed it, the next uninstall finishes the work.
rm "$example"
uninstall_exits 0
says "Already gone: $example"
gone "$doc"
record_gone

row="same-size-other-bytes"
fresh_install
printf 'X' | dd of="$copyright" bs=1 seek=10 conv=notrunc status=none
cp "$copyright" "$work/edited"
uninstall_exits 0
says "Kept, changed since the install: $copyright"
holds "$copyright" "$work/edited"
gone "$program" "$example"

row="another-program"
fresh_install
cp "$(type -P true)" "$program"
uninstall_exits 0
says "Kept, changed since the install: $program"
holds "$program" "$(type -P true)"

row="doc-folder-linked-elsewhere"
fresh_install
# The user's folder outside the prefix holds files of the installed names, even their bytes.
mv "$doc" "$work/users-folder"
cp -a "$work/users-folder" "$work/users-folder.before"
ln -s "$work/users-folder" "$doc"
uninstall_exits 0
for path in "$copyright" "$changelog" "$example"; do
  says "Kept, reached through a symlink: $path"
done
diff -r "$work/users-folder" "$work/users-folder.before" >/dev/null ||
  fail "the user's folder outside the prefix changed"
[ -L "$doc" ] || fail "the link to the user's folder is gone"
gone "$program" "$page"

row="not-regular-files"
fresh_install
rm "$example"
mkfifo "$example"
cp "$changelog" "$work/changelog"
ln -sf "$work/changelog" "$changelog"
cp "$work/changelog" "$work/changelog.before"
rm "$copyright"
mkdir "$copyright"
uninstall_exits 0
says "Kept, not a regular file now: $example"
says "Kept, not a regular file now: $changelog"
says "Kept, not a regular file now: $copyright"
[ -p "$example" ] || fail "the FIFO is gone"
[ -L "$changelog" ] || fail "the symlink is gone"
holds "$work/changelog" "$work/changelog.before"
[ -d "$copyright" ] || fail "the folder is gone"

row="relative-destdir"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && DESTDIR=stage cmake --install "$build" >/dev/null)
stage=$work/elsewhere/stage
[ -f "$stage/usr/local/bin/catalogue" ] || fail "the install did not go to $stage"
(cd "$work" && uninstall_exits 0)
says "Removing: $stage/usr/local/bin/catalogue"
if grep -q 'Already gone' "$work/log"; then fail "it called a file gone"; fi
left=$(find "$stage" -type f -o -type d -path '*/doc/catalogue*')
[ -z "$left" ] || fail "it left $left"
record_gone

row="relative-prefix"
(cd "$work/elsewhere" && cmake --install "$build" --prefix here >/dev/null)
uninstall_exits 0
says "Removing: $work/elsewhere/here/bin/catalogue"
left=$(find "$work/elsewhere/here" -type f)
[ -z "$left" ] || fail "it left $left"

row="record-without-digests"
fresh_install
sed -n 's/^file [0-9]* [0-9a-f]* //p' "$record" >"$work/old-record"
cp "$work/old-record" "$record"
for path in "$program" "$page" "$copyright" "$changelog" "$example"; do
  cp "$path" "$work/${path//\//_}"
done
uninstall_exits "not 0"
for path in "$program" "$page" "$copyright" "$changelog" "$example"; do
  says "Kept, recorded without its digest: $path"
  holds "$path" "$work/${path//\//_}"
done
holds "$record" "$work/old-record"

row="record-cut-short"
fresh_install
sed -i '$d' "$record"
cp "$record" "$work/cut-record"
uninstall_exits "not 0"
[ -f "$program" ] || fail "it removed a file"
holds "$record" "$work/cut-record"

row="no-record"
rm "$record"
uninstall_exits "not 0"

# A file that cannot be removed fails the uninstall, and the record keeps it. Root may remove
# any file but an immutable one; anyone else no file in a folder they may not write.
row="removal-refused"
fresh_install
if [ "$(id -u)" = 0 ]; then
  protect() { chattr +i "$example"; }
  unprotect() { chattr -i "$example"; }
else
  protect() { chmod a-w "$doc/examples"; }
  unprotect() { chmod u+w "$doc/examples"; }
fi
if protect 2>"$work/protect.log"; then
  uninstall_exits "not 0"
  unprotect
  [ -f "$example" ] || fail "$example is gone"
  says "Removing: $example"
  grep -q "^-- Could not remove: $example (" "$work/log" || fail "it did not say why"
  record_names "$example"
  uninstall_exits 0
  gone "$doc"
  record_gone
else
  echo "Skipped $row: $(cat "$work/protect.log")"
fi

# With nothing changed, nothing is left: no file, and no folder of the catalogue's own.
row="unchanged"
fresh_install
uninstall_exits 0
left=$(find "$prefix" -type f -o -type l -o -type d -path '*/doc/catalogue*')
[ -z "$left" ] || fail "it left $left"
record_gone

if [ "$failures" != 0 ]; then
  echo "$failures checks of the uninstall failed"
  exit 1
fi
echo "Every uninstall row passed."
