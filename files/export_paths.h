#pragma once

#include <sys/stat.h>

#include <string>

// What the export judges from a name, a file's status or a call's answer alone: nothing here
// touches a file.

// The folder of `path`: "." for a name without a slash, "/" for a name right under the root.
std::string folderOf(const std::string& path);
// What follows the last slash of `path`, or all of it.
std::string baseOf(const std::string& path);

// Whether the two describe one and the same file.
bool sameFile(const struct stat& one, const struct stat& other);

// The permission bits of a file once it has been written: a write by an ordinary user clears
// set-user-ID, and set-group-ID where the group may execute, so written content never runs
// with rights its writer chose no one to grant. The same holds here for every user.
mode_t keptMode(mode_t mode);

// Whether a rename that failed with minus `error` means that the folder takes no rename of
// this file (a sticky folder, a read-only one, another mount), so that the file is to be
// rewritten in place instead; any other error fails the export. EPERM and EACCES only ever
// come to users without root's rights, so they are checked here, where every user's answer
// can be tried.
bool renameRefused(int error);

// Whether minus `error` says that the disk or the user's quota is full: a file that takes more
// room fails, while one rewritten where it is may still fit.
bool diskFull(int error);
