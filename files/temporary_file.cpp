/*
 * Creates a file under a drawn name and keeps that name and the file's status, so that it can be
 * reopened or removed later. reopen() needs an earlier successful create(), whose status it
 * compares with what the name leads to now. An empty name means there is nothing to reopen or
 * remove.
 */
#include "files/temporary_file.h"

#include <fcntl.h>

#include <cerrno>

#include "files/export_paths.h"

int TemporaryFile::create(const std::string& base, mode_t mode,
                          const std::function<std::uint64_t()>& unpredictableNumber) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string candidate = base.substr(0, 200) + ".unfinished-export-XXXXXX";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // One number gives all six letters as base-62 digits, lowest first: 63 becomes "bbaaaa".
    std::uint64_t random = unpredictableNumber();
    for (std::size_t i = candidate.size() - 6; i < candidate.size(); ++i) {
      candidate[i] = kLetters[random % 62];
      random /= 62;
    }
    const int opened =
        files.openAt(folder, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, mode);
    if (opened >= 0) {
      file.reset(opened);
      // A swap allocates nothing, so it cannot fail and leave the new file without a recorded
      // name.
      name.swap(candidate);
      const int seen = files.status(opened, made);
      if (seen < 0) discard();
      return seen;
    }
    if (opened != -EEXIST) return opened;
  }
  return -EEXIST;
}

void TemporaryFile::discard() {
  if (file.get() >= 0) file.close();
  if (!name.empty() && !placed) files.removeAt(folder, name);
  name.clear();
}

int TemporaryFile::reopen(int flags) {
  if (name.empty()) return -ENOENT;
  const int opened = files.openAt(folder, name, flags | O_NOFOLLOW, 0);
  if (opened < 0) return opened;
  struct stat found {};
  const int seen = files.status(opened, found);
  if (seen < 0 || !sameFile(found, made)) {
    files.close(opened);
    return seen < 0 ? seen : -ESTALE;
  }
  return opened;
}
