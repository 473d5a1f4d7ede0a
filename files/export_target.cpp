#include "files/export_target.h"

#include <cerrno>

#include "files/export_paths.h"

namespace {

// The kernel's setting `name`, read now: where it cannot be read, `strictest`, and `unseen`
// set; where the system has no such setting, no rule (0).
int settingOf(ExportFileSystem& files, const char* name, int strictest, bool& unseen) {
  const int value = files.kernelSetting(name);
  if (value >= 0) return value;
  if (value == -ENOENT) return 0;
  unseen = true;
  return strictest;
}

bool sticky(const struct stat& folder) { return (folder.st_mode & S_ISVTX) != 0; }

// Whether the kernel would follow the symlink `link` in `folder` for `user`.
bool kernelFollows(ExportFileSystem& files, const struct stat& folder, const struct stat& link,
                   uid_t user, bool& settingsUnseen) {
  if (link.st_uid == user || link.st_uid == folder.st_uid) return true;
  if (!sticky(folder) || (folder.st_mode & S_IWOTH) == 0) return true;
  return settingOf(files, "fs/protected_symlinks", 1, settingsUnseen) == 0;
}

// The folder that holds `path`, taken from the folder `target` holds now (a link's, or none:
// the working directory), opened into `target` with its status. Where it can be looked at but
// not opened, it is worked in by name, by `whole`: the same path from the working directory.
int openFolderOf(ExportFileSystem& files, const std::string& path, const std::string& whole,
                 ExportTarget& target) {
  target.name = baseOf(path);
  if (target.name.empty()) return -EISDIR;  // a name that ends in a slash names a folder
  const int opened = files.openFolderAt(target.at(), folderOf(path));
  if (opened >= 0) {
    target.folder.reset(opened);
    return files.status(opened, target.folderStatus);
  }
  if (opened != -EACCES) return opened;
  // Searched, not read: "." within it is the folder itself, resolved by the kernel.
  target.folder.reset(-1);
  const std::string folder = folderOf(whole);
  const std::string within = folder == "/" ? "/" : folder + '/';
  target.name.insert(0, within);
  return files.linkStatusAt(AT_FDCWD, within + '.', target.folderStatus);
}

}  // namespace

int findExportTarget(ExportFileSystem& files, const ExportProcess& process,
                     const std::string& filename, ExportTarget& target) {
  constexpr int kMostLinks = 40;  // as the kernel allows
  // The name to look up, from the folder `target` holds (none at first: the working
  // directory), and the same from the working directory, for a folder worked in by name.
  std::string path = filename;
  std::string whole = filename;
  for (int links = 0;; ++links) {
    int answer = openFolderOf(files, path, whole, target);
    if (answer < 0) return answer;
    answer = files.linkStatusAt(target.at(), target.name, target.status);
    target.exists = answer == 0;
    if (answer == -ENOENT || (answer == 0 && !S_ISLNK(target.status.st_mode))) return 0;
    if (answer < 0) return answer;
    if (!kernelFollows(files, target.folderStatus, target.status, process.effectiveUser,
                       target.settingsUnseen)) {
      target.refusal = ExportRefusal::kOthersLinkInSharedFolder;
      return -EACCES;
    }
    if (links == kMostLinks) return -ELOOP;
    std::string link;
    answer = files.readLinkAt(target.at(), target.name, link);
    if (answer < 0) return answer;
    if (link.empty()) return -ENOENT;  // as the kernel finds an empty link
    // A relative target is taken from the link's own folder: the one open now, or, where that
    // is worked in by name, its path, which the kernel may then find too long.
    whole = link[0] == '/' ? link : folderOf(whole).append(1, '/').append(link);
    path = target.byName() ? whole : std::move(link);
  }
}

bool leadsToTarget(ExportFileSystem& files, const ExportProcess& process, const std::string& name,
                   const ExportTarget& target) {
  ExportTarget other(files);
  if (findExportTarget(files, process, name, other) < 0 || other.exists != target.exists) {
    return false;
  }
  if (other.exists) return S_ISREG(other.status.st_mode) && sameFile(other.status, target.status);
  return sameFile(other.folderStatus, target.folderStatus) &&
         baseOf(other.name) == baseOf(target.name);
}

bool mayWriteExisting(ExportFileSystem& files, const ExportProcess& process, ExportTarget& target) {
  const struct stat& folder = target.folderStatus;
  const struct stat& file = target.status;
  if (!target.exists || !sticky(folder) || file.st_uid == folder.st_uid ||
      file.st_uid == process.effectiveUser) {
    return true;
  }
  const bool worldWritable = (folder.st_mode & S_IWOTH) != 0;
  const bool regular = S_ISREG(file.st_mode);
  // Any other kind (a device, a socket) there is refused whatever the settings say.
  if (!regular && !S_ISFIFO(file.st_mode)) {
    if (worldWritable) target.refusal = ExportRefusal::kOthersDeviceInSharedFolder;
    return !worldWritable;
  }
  if (!worldWritable && (folder.st_mode & S_IWGRP) == 0) return true;
  const int setting = settingOf(files, regular ? "fs/protected_regular" : "fs/protected_fifos", 2,
                                target.settingsUnseen);
  if (setting == 0 || (!worldWritable && setting < 2)) return true;
  target.refusal =
      regular ? ExportRefusal::kOthersFileInSharedFolder : ExportRefusal::kOthersFifoInSharedFolder;
  return false;
}
