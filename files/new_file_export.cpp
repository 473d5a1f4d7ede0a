#include "files/new_file_export.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/export_steps.h"

namespace {

// In a folder that lets files be made but never renamed nor removed (chattr +a), a temporary
// file could only be left behind: the new file is made under its own name, and emptied again
// if it cannot be written whole.
bool writeNewInAppendOnlyFolder(const Playlists& playlists, int folder, const std::string& base,
                                ExportFileSystem& files) {
  const int made = files.openAt(folder, base, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
  if (made < 0) return false;
  Descriptor file(files, made);
  bool written = false;
  try {
    written = writeAll(playlists, files, file.get()) && files.sync(file.get()) >= 0 &&
              !files.interrupted();
  } catch (...) {
    files.truncate(file.get(), 0);
    throw;
  }
  if (written && file.close() >= 0) return true;
  if (file.get() >= 0) files.truncate(file.get(), 0);
  files.removeAt(folder, base);  // where the folder allows it after all
  return false;
}

}  // namespace

bool writeNewFile(const Playlists& playlists, const std::string& filename,
                  ExportFileSystem& files) {
  std::string path = filename;
  for (int links = 0;; ++links) {
    struct stat link {};
    const int seen = files.linkStatus(path, link);
    if (seen == -ENOENT) break;
    if (seen < 0 || !S_ISLNK(link.st_mode) || links == 40) return false;  // 40: as the kernel
    std::string target;
    if (files.readLink(path, target) < 0 || target.empty()) return false;
    if (target[0] != '/') target.insert(0, folderOf(path) + '/');
    path.swap(target);
  }
  const std::string base = baseOf(path);
  if (base.empty()) return false;
  const int opened = files.open(folderOf(path), O_RDONLY | O_DIRECTORY, 0);
  if (opened < 0) return false;
  const Descriptor folder(files, opened);
  if (files.folderIsAppendOnly(folder.get()) != 0) {
    return writeNewInAppendOnlyFolder(playlists, folder.get(), base, files);
  }
  TemporaryFile temporary(files, folder.get());
  if (temporary.create(base, 0666) < 0) return false;
  if (!writeAll(playlists, files, temporary.get()) || files.sync(temporary.get()) < 0 ||
      temporary.close() < 0 || files.interrupted() ||
      files.renameAt(folder.get(), temporary.path(), base, true) < 0) {
    return false;
  }
  temporary.markPlaced();
  files.sync(folder.get());
  return true;
}
