#include "files/export_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "files/export_steps.h"
#include "files/file_replacement.h"
#include "files/in_place_rewrite.h"
#include "files/new_file_export.h"

namespace {

// A device, a FIFO with a reader, a terminal: written where it is.
bool writeOther(const Playlists& playlists, ExportFileSystem& files, Descriptor& file) {
  if (files.makeBlocking(file.get()) < 0) return false;
  const bool written = writeAll(playlists, files, file.get());
  return file.close() >= 0 && written;
}

}  // namespace

bool exportPlaylists(const Playlists& playlists, const std::string& filename,
                     ExportFileSystem& files, bool* toRegularFile) {
  bool regular = false;
  if (toRegularFile == nullptr) toRegularFile = &regular;
  *toRegularFile = false;
  // A NUL byte cannot be part of a file name; opening the name cut short at it would write to
  // a file the user never named.
  if (filename.find('\0') != std::string::npos) return false;
  // The name is opened once and what it leads to is judged from that descriptor. Non-blocking,
  // so that a FIFO nobody reads fails at once instead of waiting for a reader.
  const int opened = files.open(filename, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (opened == -ENOENT) {
    *toRegularFile = true;
    return writeNewFile(playlists, filename, files);
  }
  if (opened < 0) return false;
  Descriptor file(files, opened);
  struct stat status {};
  if (files.status(file.get(), status) < 0) return false;
  if (!S_ISREG(status.st_mode)) return writeOther(playlists, files, file);
  *toRegularFile = true;

  // The file itself: for a symlink, the one it finally leads to. A symlink whose target cannot
  // be worked out is never replaced by a file of its own.
  std::string path = filename;
  struct stat link {};
  if (files.linkStatus(filename, link) < 0) return false;
  if (S_ISLNK(link.st_mode) && files.resolve(filename, path) < 0) return false;
  // Its folder is opened once, and all that follows happens in it: the name is checked there
  // to be the file opened, so that a folder swapped for another meanwhile (a symlink to a
  // folder its owner may not write, say) is never written into.
  const std::string base = baseOf(path);
  const int openedFolder = files.open(folderOf(path), O_RDONLY | O_DIRECTORY, 0);
  if (openedFolder < 0) return false;
  const Descriptor folder(files, openedFolder);
  if (files.linkStatusAt(folder.get(), base, link) < 0 || !S_ISREG(link.st_mode) ||
      !sameFile(link, status)) {
    return false;
  }
  if (status.st_nlink == 1) {
    const Replacement replaced =
        replaceFile(playlists, folder.get(), base, status, file.get(), files);
    if (replaced != Replacement::kNotPossible) return replaced == Replacement::kWritten;
  }
  return rewriteInPlace(playlists, folder.get(), base, status, file, files);
}
