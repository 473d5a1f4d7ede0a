#include "files/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if CATALOGUE_HAVE_FLOCK
#include <sys/file.h>
#endif
#if CATALOGUE_HAVE_FILE_FLAGS
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#if CATALOGUE_HAVE_LINUX_XATTR
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/export_paths.h"

namespace {

// What a call returned, or minus its error number, -EINTR included: a call a signal cut short
// is the caller's to make again.
template <typename Returned>
Returned result(Returned returned) {
  return returned >= 0 ? returned : static_cast<Returned>(-errno);
}

// Reads an attribute list or value whose size is only known by asking: ask, make room, read,
// and ask again should it have grown in between.
template <typename Get>
int sized(std::string& into, Get get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return -errno;
    into.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(into.data(), into.size());
    if (got >= 0) {
      into.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return -errno;
  }
}

}  // namespace

int PosixFileSystem::open(const std::string& path, int flags, mode_t mode) {
  return result(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

int PosixFileSystem::openAt(int folder, const std::string& name, int flags, mode_t mode) {
  return result(::openat(folder, name.c_str(), flags | O_CLOEXEC, mode));
}

int PosixFileSystem::openFolderAt(int folder, const std::string& path) {
#if CATALOGUE_HAVE_O_PATH
  constexpr int kSearchOnly = O_PATH;
#else
  constexpr int kSearchOnly = O_RDONLY;  // the caller works by name where this is refused
#endif
  return PosixFileSystem::openAt(folder, path, kSearchOnly | O_DIRECTORY, 0);
}

int PosixFileSystem::status(int file, struct stat& status) {
  return result(::fstat(file, &status));
}

int PosixFileSystem::statusAt(int folder, const std::string& name, struct stat& status) {
  return result(::fstatat(folder, name.c_str(), &status, 0));
}

int PosixFileSystem::linkStatusAt(int folder, const std::string& name, struct stat& status) {
  return result(::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW));
}

// First into a buffer of PATH_MAX bytes, which holds any target a link can have here and lets
// the checked variant watch its end; a longer one, where a system allows it, into more room.
int PosixFileSystem::readLinkAt(int folder, const std::string& name, std::string& target) {
  char first[PATH_MAX];
  const ssize_t got = ::readlinkat(folder, name.c_str(), first, sizeof first);
  if (got < 0) return -errno;
  // All of it, or it would have filled the room.
  if (static_cast<std::size_t>(got) < sizeof first) {
    target.assign(first, static_cast<std::size_t>(got));
    return 0;
  }
  for (std::size_t size = 2 * sizeof first;; size *= 2) {
    target.resize(size);
    const ssize_t longer = ::readlinkat(folder, name.c_str(), target.data(), size);
    if (longer < 0) return -errno;
    if (static_cast<std::size_t>(longer) < size) {
      target.resize(static_cast<std::size_t>(longer));
      return 0;
    }
  }
}

int PosixFileSystem::kernelSetting(const std::string& name) {
  // The setting's folder first: only where it is there does a missing file mean that this
  // kernel has no such setting.
  const int folder =
      PosixFileSystem::open(settings + '/' + folderOf(name), O_RDONLY | O_DIRECTORY | O_NOCTTY, 0);
  if (folder < 0) return folder == -ENOENT ? -ENODEV : folder;
  const int file = PosixFileSystem::openAt(folder, baseOf(name), O_RDONLY | O_NOCTTY, 0);
  ::close(folder);
  if (file < 0) return file;
  char text[32];
  const long got = PosixFileSystem::read(file, text, sizeof text - 1);
  ::close(file);
  if (got < 0) return static_cast<int>(got);
  text[got] = '\0';
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno != 0 || value < 0 || value > INT_MAX) return -EINVAL;
  return static_cast<int>(value);
}

long PosixFileSystem::read(int file, char* data, std::size_t size) {
  return result(::read(file, data, size));
}

long PosixFileSystem::write(int file, const char* data, std::size_t size) {
  return result(::write(file, data, size));
}

int PosixFileSystem::seekToStart(int file) { return ::lseek(file, 0, SEEK_SET) == 0 ? 0 : -errno; }

int PosixFileSystem::reserve(int file, std::uint64_t length) {
  // fallocate, not posix_fallocate: where the file system cannot reserve, the library's stand-in
  // would write into the file, and the caller wants to know instead.
  if (length == 0) return 0;
#if CATALOGUE_HAVE_FALLOCATE
  return result(::fallocate(file, 0, 0, static_cast<off_t>(length)));
#else
  static_cast<void>(file);
  return -EOPNOTSUPP;  // the writes find out whether there is room
#endif
}

int PosixFileSystem::truncate(int file, std::uint64_t length) {
  return result(::ftruncate(file, static_cast<off_t>(length)));
}

int PosixFileSystem::changeOwner(int file, uid_t owner, gid_t group) {
  return result(::fchown(file, owner, group));
}

int PosixFileSystem::changeMode(int file, mode_t mode) { return result(::fchmod(file, mode)); }

#if CATALOGUE_HAVE_LINUX_XATTR
int PosixFileSystem::listAttributes(int file, std::string& names) {
  return sized(names, [&](char* into, std::size_t size) { return ::flistxattr(file, into, size); });
}

int PosixFileSystem::getAttribute(int file, const std::string& name, std::string& value) {
  return sized(value, [&](char* into, std::size_t size) {
    return ::fgetxattr(file, name.c_str(), into, size);
  });
}

int PosixFileSystem::setAttribute(int file, const std::string& name, const std::string& value) {
  return result(::fsetxattr(file, name.c_str(), value.data(), value.size(), 0));
}

int PosixFileSystem::removeAttribute(int file, const std::string& name) {
  return result(::fremovexattr(file, name.c_str()));
}
#else
// A system without these calls may still keep attributes (or an ACL) that they would read:
// -ENOSYS, unlike a file system's -ENOTSUP, says that they cannot be known, and an existing
// file is then rewritten in place rather than replaced by one without them.
int PosixFileSystem::listAttributes(int, std::string&) { return -ENOSYS; }
int PosixFileSystem::getAttribute(int, const std::string&, std::string&) { return -ENOSYS; }
int PosixFileSystem::setAttribute(int, const std::string&, const std::string&) { return -ENOSYS; }
int PosixFileSystem::removeAttribute(int, const std::string&) { return -ENOSYS; }
#endif

#if CATALOGUE_HAVE_FILE_FLAGS
int PosixFileSystem::copyFlags(int from, int to) {
  int wanted = 0;
  int had = 0;
  // A file system without such flags answers the first call with an error of its own choice.
  if (::ioctl(from, FS_IOC_GETFLAGS, &wanted) != 0) return 0;
  if (::ioctl(to, FS_IOC_GETFLAGS, &had) != 0) return -errno;
  if (had == wanted) return 0;
  return result(::ioctl(to, FS_IOC_SETFLAGS, &wanted));
}

int PosixFileSystem::folderIsAppendOnly(int folder) {
  constexpr unsigned kEither = FS_APPEND_FL | FS_IMMUTABLE_FL;
#if CATALOGUE_HAVE_STATX
  // The file system says so itself where it reports these attributes, to any descriptor.
  constexpr std::uint64_t kBoth = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  struct statx seen {};
  if (::statx(folder, "", AT_EMPTY_PATH, 0, &seen) == 0 &&
      (seen.stx_attributes_mask & kBoth) == kBoth) {
    return (seen.stx_attributes & kBoth) != 0 ? 1 : 0;
  }
#endif
  // A descriptor for search only answers no flag query: the folder is opened for reading.
  const int readable = result(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable < 0) return readable;
  int flags = 0;
  const bool answered = ::ioctl(readable, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(readable);
  if (!answered) return 0;  // no such flags here
  return (static_cast<unsigned>(flags) & kEither) != 0 ? 1 : 0;
}
#else
// Flags this program cannot read may still be there: neither can be told.
int PosixFileSystem::copyFlags(int, int) { return -ENOSYS; }
int PosixFileSystem::folderIsAppendOnly(int) { return -ENOSYS; }
#endif

namespace {

// POSIX's lock of the whole file: let go at the first close of any of the process's
// descriptors of it, which the rewrite holds only one of until it is done.
bool lockWithFcntl(int file) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(file, F_SETLK, &whole) == 0) return true;
  if (errno == EACCES || errno == EAGAIN) errno = EWOULDBLOCK;
  return false;
}

}  // namespace

int PosixFileSystem::lockExclusive(int file) {
#if CATALOGUE_HAVE_FLOCK
  const bool locked =
      calls == Calls::kSystems ? ::flock(file, LOCK_EX | LOCK_NB) == 0 : lockWithFcntl(file);
#else
  static_cast<void>(calls);  // POSIX's stand-in is all this build has
  const bool locked = lockWithFcntl(file);
#endif
  if (locked) return 0;
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return 0;  // no locks here
  return -errno;
}

int PosixFileSystem::sync(int file) { return result(::fsync(file)); }

int PosixFileSystem::close(int file) { return result(::close(file)); }

int PosixFileSystem::renameAt(int folder, const std::string& from, const std::string& to,
                              bool noReplace) {
  if (!noReplace) return result(::renameat(folder, from.c_str(), folder, to.c_str()));
#if CATALOGUE_HAVE_RENAMEAT2
  if (calls == Calls::kSystems) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -errno;
  }
#endif
  // A file system without RENAME_NOREPLACE: a link fails just the same when the name is taken.
  // The caller comes here only in a folder known to let names go; should the old one stay
  // after all, the new one goes again, and no file is left with two names.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return -errno;
  if (::unlinkat(folder, from.c_str(), 0) == 0) return 0;
  const int error = -errno;
  ::unlinkat(folder, to.c_str(), 0);
  return error;
}

int PosixFileSystem::removeAt(int folder, const std::string& name) {
  return result(::unlinkat(folder, name.c_str(), 0));
}
