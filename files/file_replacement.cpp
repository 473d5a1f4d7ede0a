#include "files/file_replacement.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "files/export_steps.h"

namespace {

struct Attribute {
  std::string name;
  std::string value;
};

// The names of the file's extended attributes, none empty; false if they could not be
// listed. A file system without attributes has none.
bool attributeNames(ExportFileSystem& files, int file, std::vector<std::string>& names) {
  std::string listed;
  const int got = files.listAttributes(file, listed);
  if (got == -ENOTSUP) return true;
  if (got < 0) return false;
  for (std::size_t at = 0; at < listed.size();) {
    const std::size_t end = std::min(listed.find('\0', at), listed.size());
    if (end > at) names.push_back(listed.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// The file's extended attributes, its ACL among them, but never security.capability, which
// the kernel takes from any file that is written. False if some could not be read.
bool readAttributes(ExportFileSystem& files, int file, std::vector<Attribute>& attributes) {
  std::vector<std::string> names;
  if (!attributeNames(files, file, names)) return false;
  for (std::string& name : names) {
    if (name == "security.capability") continue;
    Attribute attribute{std::move(name), {}};
    if (files.getAttribute(file, attribute.name, attribute.value) < 0) return false;
    attributes.push_back(std::move(attribute));
  }
  return true;
}

// Removes from `file` every attribute that is not among `kept`, as a folder's default ACL
// gives a new file one its old file lacks; false if one cannot be removed.
bool removeAttributesNotIn(ExportFileSystem& files, int file, const std::vector<Attribute>& kept) {
  std::vector<std::string> names;
  if (!attributeNames(files, file, names)) return false;
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    const bool keptToo = std::any_of(kept.begin(), kept.end(), [&](const Attribute& attribute) {
      return attribute.name == name;
    });
    return keptToo || files.removeAttribute(file, name) >= 0;
  });
}

}  // namespace

Replacement replaceFile(const Playlists& playlists, int folder, const std::string& base,
                        const struct stat& status, int old, ExportFileSystem& files) {
  // A temporary file there could be made but never renamed nor removed.
  if (files.folderIsAppendOnly(folder) != 0) return Replacement::kNotPossible;
  std::vector<Attribute> attributes;
  if (!readAttributes(files, old, attributes)) return Replacement::kNotPossible;

  TemporaryFile temporary(files, folder);
  if (temporary.create(base, 0600) < 0) return Replacement::kNotPossible;
  struct stat made {};
  if (files.status(temporary.get(), made) < 0) return Replacement::kFailed;
  if ((made.st_uid != status.st_uid || made.st_gid != status.st_gid) &&
      files.changeOwner(temporary.get(), status.st_uid, status.st_gid) < 0) {
    return Replacement::kNotPossible;
  }
  // Its attributes and flags become the old file's, no more and no less, before anything is
  // written to it.
  const bool attributeRefused =
      std::any_of(attributes.begin(), attributes.end(), [&](const Attribute& attribute) {
        return files.setAttribute(temporary.get(), attribute.name, attribute.value) < 0;
      });
  if (attributeRefused || !removeAttributesNotIn(files, temporary.get(), attributes) ||
      files.copyFlags(old, temporary.get()) < 0) {
    return Replacement::kNotPossible;
  }
  // A disk without room for a second copy may still take the export where the old one is:
  // the temporary file goes, and the export is rewritten in place.
  const auto failed = [](int error) {
    return diskFull(error) ? Replacement::kNotPossible : Replacement::kFailed;
  };
  int error = 0;
  if (!writeAll(playlists, files, temporary.get(), &error)) return failed(error);
  // The mode comes after the ACL, whose mask is the group's bits: both end as they were.
  if (files.changeMode(temporary.get(), keptMode(status.st_mode)) < 0) return Replacement::kFailed;
  if ((error = files.sync(temporary.get())) < 0 || (error = temporary.close()) < 0) {
    return failed(error);
  }
  if (files.interrupted()) return Replacement::kFailed;
  const int renamed = files.renameAt(folder, temporary.path(), base, false);
  if (renamed < 0) return renameRefused(renamed) ? Replacement::kNotPossible : Replacement::kFailed;
  temporary.markPlaced();
  // The file already holds the new export; a folder that cannot be synced changes nothing.
  files.sync(folder);
  return Replacement::kWritten;
}
