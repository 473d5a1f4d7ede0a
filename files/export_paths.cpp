/*
 * Judges paths, stat results and negated error numbers by their values alone, without a file
 * system call or any state kept between calls.
 */
#include "files/export_paths.h"

#include <cerrno>

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole path comes back; "a/" gives an empty string.
std::string baseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

mode_t keptMode(mode_t mode) {
  mode &= 07777;
  mode &= ~static_cast<mode_t>(S_ISUID);
  // 02755 becomes 0755, while 02644 keeps its set-group-ID bit.
  if ((mode & S_IXGRP) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  return mode;
}

bool renameRefused(int error) {
  return error == -EPERM || error == -EACCES || error == -EROFS || error == -EBUSY ||
         error == -EXDEV || error == -ENOTSUP;
}

bool diskFull(int error) { return error == -ENOSPC || error == -EDQUOT; }
