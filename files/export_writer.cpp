#include "files/export_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "files/file_sink.h"

void writePlaylists(const Playlists& playlists, std::ostream& out) {
  for (const Playlist* playlist : playlists) {
    playlist->writeTo(out);
    out << '\n';
  }
}

namespace {

// A descriptor that is closed however the export ends.
class Descriptor {
 public:
  Descriptor(ExportFileSystem& files, int handle) : files(files), handle(handle) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (handle >= 0) files.close(handle);
  }

  int get() const { return handle; }
  // Closes it now; the answer tells whether what was written made it.
  int close() {
    const int closing = handle;
    handle = -1;
    return files.close(closing);
  }

 private:
  ExportFileSystem& files;
  int handle;
};

// A temporary file beside the one it will become, closed and removed again unless it has
// been put in place; an allocation that fails on the way unwinds through here too. Its name
// says what it is, should a kill leave it behind.
class TemporaryFile {
 public:
  TemporaryFile(ExportFileSystem& files, int folder) : files(files), folder(folder) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (handle >= 0) files.close(handle);
    if (!name.empty() && !placed) files.removeAt(folder, name);
  }

  // Creates "<base>.unfinished-export-XXXXXX" with `mode` (less the umask, as for any new
  // file); the base is cut so that the name stays within the 255 bytes file systems allow.
  // Returns minus the error number if it cannot.
  int create(const std::string& base, mode_t mode) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string candidate = base.substr(0, 200) + ".unfinished-export-XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::uint64_t random = files.randomNumber();
      for (std::size_t i = candidate.size() - 6; i < candidate.size(); ++i) {
        candidate[i] = kLetters[random % 62];
        random /= 62;
      }
      handle = files.openAt(folder, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, mode);
      if (handle >= 0) {
        name.swap(candidate);
        return 0;
      }
      if (handle != -EEXIST) return handle;
    }
    return -EEXIST;
  }

  int get() const { return handle; }
  const std::string& path() const { return name; }
  int close() {
    const int closing = handle;
    handle = -1;
    return files.close(closing);
  }
  void markPlaced() { placed = true; }

 private:
  ExportFileSystem& files;
  int folder;
  int handle = -1;
  std::string name;
  bool placed = false;
};

// Every playlist into `file` from where it stands; false if a byte could not be written or a
// signal asked the process to end.
bool writeAll(const Playlists& playlists, ExportFileSystem& files, int file) {
  FileSink sink(files, file);
  std::ostream out(&sink);
  writePlaylists(playlists, out);
  out.flush();
  return out.good() && sink.good();
}

// Counts the bytes of the export without keeping any.
class CountingBuffer : public std::streambuf {
 public:
  CountingBuffer() { setp(block, block + sizeof block); }
  std::uint64_t total() {
    sync();
    return counted;
  }

 protected:
  int_type overflow(int_type c) override {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      ++counted;
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    counted += static_cast<std::uint64_t>(pptr() - pbase());
    setp(block, block + sizeof block);
    return 0;
  }

 private:
  std::uint64_t counted = 0;
  char block[1 << 12] = {};
};

std::uint64_t exportLength(const Playlists& playlists) {
  CountingBuffer counter;
  std::ostream out(&counter);
  writePlaylists(playlists, out);
  out.flush();
  return counter.total();
}

bool writeBytes(ExportFileSystem& files, int file, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const long written = files.write(file, bytes.data() + at, bytes.size() - at);
    if (written <= 0) return false;
    at += static_cast<std::size_t>(written);
  }
  return true;
}

// The folder of `path`: "." for a name without a slash, "/" for a name right under the root.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The permission bits of a file once it has been written: a write by an ordinary user clears
// set-user-ID, and set-group-ID where the group may execute, so written content never runs
// with rights its writer chose no one to grant. The same holds here for every user.
mode_t keptMode(mode_t mode) {
  mode &= 07777;
  mode &= ~static_cast<mode_t>(S_ISUID);
  if ((mode & S_IXGRP) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  return mode;
}

// A device, a FIFO with a reader, a terminal: written where it is.
bool writeOther(const Playlists& playlists, ExportFileSystem& files, Descriptor& file) {
  if (files.makeBlocking(file.get()) < 0) return false;
  const bool written = writeAll(playlists, files, file.get());
  return file.close() >= 0 && written;
}

enum class Outcome { kWritten, kFailed, kOtherWay };

struct Attribute {
  std::string name;
  std::string value;
};

// The file's extended attributes, its ACL among them, but never security.capability, which
// the kernel takes from any file that is written. False if some could not be read.
bool readAttributes(ExportFileSystem& files, int file, std::vector<Attribute>& attributes) {
  std::string names;
  const int listed = files.listAttributes(file, names);
  if (listed == -ENOTSUP) return true;  // a file system without attributes
  if (listed < 0) return false;
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    Attribute attribute{names.substr(at, end - at), {}};
    at = end == std::string::npos ? names.size() : end + 1;
    if (attribute.name.empty() || attribute.name == "security.capability") continue;
    if (files.getAttribute(file, attribute.name, attribute.value) < 0) return false;
    attributes.push_back(std::move(attribute));
  }
  return true;
}

// Writes a new file in the folder of `path` and renames it over the old one: the old file
// stays whole until the new one is complete and on the disk. kOtherWay when the new file could
// not be the old one in every respect (owner, group, attributes, its one name) or the folder
// takes no new file or rename; nothing is changed then.
Outcome replaceFile(const Playlists& playlists, const std::string& path, const struct stat& status,
                    int old, ExportFileSystem& files) {
  const std::string base = baseOf(path);
  const int opened = files.open(folderOf(path), O_RDONLY | O_DIRECTORY, 0);
  if (opened < 0) return Outcome::kOtherWay;
  const Descriptor folder(files, opened);
  // A temporary file there could be made but never renamed nor removed.
  if (files.folderIsAppendOnly(folder.get()) != 0) return Outcome::kOtherWay;
  std::vector<Attribute> attributes;
  if (!readAttributes(files, old, attributes)) return Outcome::kOtherWay;

  TemporaryFile temporary(files, folder.get());
  if (temporary.create(base, 0600) < 0) return Outcome::kOtherWay;
  struct stat made {};
  if (files.status(temporary.get(), made) < 0) return Outcome::kFailed;
  if ((made.st_uid != status.st_uid || made.st_gid != status.st_gid) &&
      files.changeOwner(temporary.get(), status.st_uid, status.st_gid) < 0) {
    return Outcome::kOtherWay;
  }
  const bool attributeRefused =
      std::any_of(attributes.begin(), attributes.end(), [&](const Attribute& attribute) {
        return files.setAttribute(temporary.get(), attribute.name, attribute.value) < 0;
      });
  if (attributeRefused) return Outcome::kOtherWay;
  // The mode comes after the ACL, whose mask is the group's bits: both end as they were.
  if (!writeAll(playlists, files, temporary.get()) ||
      files.changeMode(temporary.get(), keptMode(status.st_mode)) < 0 ||
      files.sync(temporary.get()) < 0 || temporary.close() < 0 || files.interrupted()) {
    return Outcome::kFailed;
  }
  const int renamed = files.renameAt(folder.get(), temporary.path(), base, false);
  if (renamed < 0) return renameRefused(renamed) ? Outcome::kOtherWay : Outcome::kFailed;
  temporary.markPlaced();
  // The file already holds the new export; a folder that cannot be synced changes nothing.
  files.sync(folder.get());
  return Outcome::kWritten;
}

// Puts `old` back as the whole content of `file`, with its mode.
void putBack(ExportFileSystem& files, int file, const std::string& old, mode_t mode,
             bool modeChanged) {
  if (files.seekToStart(file) < 0 || !writeBytes(files, file, old)) return;
  files.truncate(file, old.size());
  if (modeChanged) files.changeMode(file, mode);
  files.sync(file);
}

// Writes the new export over the old one in the file itself, for a file that cannot be
// replaced. The old content is held first, room for the new one is reserved where the file
// system can, and on any failure the old content is written back.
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

// A name that is not there yet, or a symlink that leads to no file: the file it names is made
// as a temporary file beside it and put in place only if the name is still free. It gets what
// any new file in its folder gets (the umask and a default ACL apply).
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

}  // namespace

bool renameRefused(int error) {
  return error == -EPERM || error == -EACCES || error == -EROFS || error == -EBUSY ||
         error == -EXDEV || error == -ENOTSUP;
}

bool exportPlaylists(const Playlists& playlists, const std::string& filename,
                     ExportFileSystem& files) {
  // A NUL byte cannot be part of a file name; opening the name cut short at it would write to
  // a file the user never named.
  if (filename.find('\0') != std::string::npos) return false;
  // The name is opened once and what it leads to is judged from that descriptor. Non-blocking,
  // so that a FIFO nobody reads fails at once instead of waiting for a reader.
  const int opened = files.open(filename, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (opened == -ENOENT) return writeNewFile(playlists, filename, files);
  if (opened < 0) return false;
  Descriptor file(files, opened);
  struct stat status {};
  if (files.status(file.get(), status) < 0) return false;
  if (!S_ISREG(status.st_mode)) return writeOther(playlists, files, file);

  // The file itself: for a symlink, the one it finally leads to, checked to be the one opened.
  // A symlink whose target cannot be worked out is never replaced by a file of its own.
  std::string path = filename;
  struct stat link {};
  if (files.linkStatus(filename, link) < 0) return false;
  if (S_ISLNK(link.st_mode)) {
    if (files.resolve(filename, path) < 0 || files.linkStatus(path, link) < 0 ||
        !sameFile(link, status)) {
      return false;
    }
  }
  if (status.st_nlink == 1) {
    const Outcome replaced = replaceFile(playlists, path, status, file.get(), files);
    if (replaced != Outcome::kOtherWay) return replaced == Outcome::kWritten;
  }
  return rewriteInPlace(playlists, path, status, file, files);
}
