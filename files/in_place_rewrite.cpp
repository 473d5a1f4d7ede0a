#include "files/in_place_rewrite.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// Puts `old` back as the whole content of `file`, with its mode where the writer may set it
// (a write by an ordinary user clears set-ID bits that only the owner may set again).
void putBack(ExportFileSystem& files, int file, const std::string& old, mode_t mode) {
  if (files.seekToStart(file) < 0 || !writeBytes(files, file, old)) return;
  files.truncate(file, old.size());
  struct stat now {};
  if (files.status(file, now) < 0 || (now.st_mode & 07777) != mode) files.changeMode(file, mode);
  files.sync(file);
}

// Reads the whole of `file`, of `expected` bytes, into `old`; false if it cannot be read or
// could not be written back whole (beyond what a string holds, or beyond the size limit).
bool holdOldContent(ExportFileSystem& files, int file, std::uint64_t expected, std::string& old) {
  const std::uint64_t limit = std::min<std::uint64_t>(files.fileSizeLimit(), old.max_size() / 2);
  if (expected >= limit) return false;
  // Read straight into the string, with a byte to spare so that the end shows at once.
  old.assign(static_cast<std::size_t>(expected) + 1, '\0');
  std::size_t held = 0;
  for (;;) {
    if (held == old.size()) {
      if (old.size() >= limit) return false;  // it grew while being read
      old.resize(std::min<std::size_t>(old.size() * 2, static_cast<std::size_t>(limit)));
    }
    const long got = files.read(file, old.data() + held, old.size() - held);
    if (got < 0) return false;
    if (got == 0) break;
    held += static_cast<std::size_t>(got);
  }
  old.resize(held);
  return true;
}

}  // namespace

bool rewriteInPlace(const Playlists& playlists, int folder, const std::string& base,
                    const struct stat& status, Descriptor& first, ExportFileSystem& files) {
  const int opened = files.openAt(folder, base, O_RDWR | O_NOCTTY | O_NOFOLLOW, 0);
  if (opened < 0) return false;  // it cannot be read back: then it is not touched
  Descriptor file(files, opened);
  struct stat again {};
  if (files.status(file.get(), again) < 0 || !sameFile(status, again)) return false;
  first.close();  // nothing was written through it
  // Another export rewriting the same file waits its turn, so that neither writes into the
  // other's content nor puts back an old content the other has since replaced; the lock goes
  // with the descriptor, once the rewrite is synced and closed.
  if (files.lockExclusive(file.get()) < 0) return false;

  // What could not be put back whole is never overwritten.
  std::string old;
  if (!holdOldContent(files, file.get(), static_cast<std::uint64_t>(again.st_size), old)) {
    return false;
  }
  const std::uint64_t length = exportLength(playlists);
  if (length > files.fileSizeLimit()) return false;
  if (length > old.size()) {
    const int reserved = files.reserve(file.get(), length);
    // Where the file system cannot reserve, the writes below find out, and the old content
    // goes back.
    if (reserved < 0 && reserved != -EOPNOTSUPP && reserved != -ENOSYS && reserved != -EINVAL) {
      files.truncate(file.get(), old.size());  // a reservation cut short may have grown it
      return false;
    }
  }

  const mode_t oldMode = again.st_mode & 07777;
  const mode_t newMode = keptMode(again.st_mode);
  // The new content, its mode and its sync come first; only then is an old tail cut off, so
  // that whatever fails before finds the old content whole beyond the new.
  const auto keepMode = [&] {
    struct stat written {};
    if (files.status(file.get(), written) < 0) return false;
    // A write by an ordinary user has already cleared the bits that must go.
    return (written.st_mode & 07777) == newMode || files.changeMode(file.get(), newMode) >= 0;
  };
  bool written = false;
  try {
    written = files.seekToStart(file.get()) >= 0 && writeAll(playlists, files, file.get()) &&
              keepMode() && files.sync(file.get()) >= 0 && !files.interrupted() &&
              (length >= old.size() ||
               (files.truncate(file.get(), length) >= 0 && files.sync(file.get()) >= 0));
  } catch (...) {
    putBack(files, file.get(), old, oldMode);
    throw;
  }
  if (!written) {
    putBack(files, file.get(), old, oldMode);
    return false;
  }
  if (file.close() >= 0) return true;
  // The close said the data may not have made it: the old content goes back under the name.
  const int reopened = files.openAt(folder, base, O_WRONLY | O_NOCTTY | O_NOFOLLOW, 0);
  if (reopened >= 0) {
    Descriptor retry(files, reopened);
    if (files.status(retry.get(), again) >= 0 && sameFile(status, again)) {
      putBack(files, retry.get(), old, oldMode);
    }
  }
  return false;
}
