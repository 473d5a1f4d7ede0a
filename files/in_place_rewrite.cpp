#include "files/in_place_rewrite.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace {

// Puts `old` back as the whole content of `file`, with its mode.
void putBack(ExportFileSystem& files, int file, const std::string& old, mode_t mode,
             bool modeChanged) {
  if (files.seekToStart(file) < 0 || !writeBytes(files, file, old)) return;
  files.truncate(file, old.size());
  if (modeChanged) files.changeMode(file, mode);
  files.sync(file);
}

}  // namespace

bool rewriteInPlace(const Playlists& playlists, const std::string& path, const struct stat& status,
                    Descriptor& first, ExportFileSystem& files) {
  const int opened = files.open(path, O_RDWR | O_NOCTTY, 0);
  if (opened < 0) return false;  // it cannot be read back: then it is not touched
  Descriptor file(files, opened);
  struct stat again {};
  if (files.status(file.get(), again) < 0 || !sameFile(status, again)) return false;
  first.close();  // nothing was written through it

  // Read straight into the string, with a byte to spare so that the end shows at once.
  std::string old(static_cast<std::size_t>(again.st_size) + 1, '\0');
  std::size_t held = 0;
  for (;;) {
    if (held == old.size()) old.resize(old.size() * 2);
    const long got = files.read(file.get(), old.data() + held, old.size() - held);
    if (got < 0) return false;
    if (got == 0) break;
    held += static_cast<std::size_t>(got);
  }
  old.resize(held);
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
  bool written = false;
  try {
    written = files.seekToStart(file.get()) >= 0 && writeAll(playlists, files, file.get()) &&
              files.truncate(file.get(), length) >= 0 &&
              (newMode == oldMode || files.changeMode(file.get(), newMode) >= 0) &&
              files.sync(file.get()) >= 0 && !files.interrupted();
  } catch (...) {
    putBack(files, file.get(), old, oldMode, newMode != oldMode);
    throw;
  }
  if (!written) {
    putBack(files, file.get(), old, oldMode, newMode != oldMode);
    return false;
  }
  if (file.close() >= 0) return true;
  // The close said the data may not have made it: the old content goes back under the name.
  const int reopened = files.open(path, O_WRONLY | O_NOCTTY, 0);
  if (reopened >= 0) {
    Descriptor retry(files, reopened);
    if (files.status(retry.get(), again) >= 0 && sameFile(status, again)) {
      putBack(files, retry.get(), old, oldMode, newMode != oldMode);
    }
  }
  return false;
}
