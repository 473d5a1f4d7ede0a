#include "files/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// What an ordinary new file gets: read and write for all, less the process's umask. The umask
// can only be read by setting it, so it is set straight back.
std::uint32_t newFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666U & ~static_cast<std::uint32_t>(mask);
}

// The file a symlink leads to, through any number of links; the name itself if that fails.
std::string resolved(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> path(::realpath(name.c_str(), nullptr),
                                                         &std::free);
  return path != nullptr ? std::string(path.get()) : name;
}

}  // namespace

ExportFileSystem::NameInfo PosixFileSystem::inspect(const std::string& name) {
  NameInfo info;
  info.path = name;
  struct stat target {};
  if (::stat(name.c_str(), &target) != 0) {
    struct stat link {};
    // A symlink that leads nowhere is written through, as opening it for writing does.
    info.kind = ::lstat(name.c_str(), &link) == 0 ? Kind::kOther : Kind::kMissing;
    info.permissions = newFilePermissions();
    return info;
  }
  if (!S_ISREG(target.st_mode)) {
    info.kind = Kind::kOther;
    return info;
  }
  info.kind = Kind::kRegularFile;
  info.permissions = static_cast<std::uint32_t>(target.st_mode) & 07777U;
  info.writable = ::access(name.c_str(), W_OK) == 0;
  struct stat link {};
  if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) info.path = resolved(name);
  return info;
}

int PosixFileSystem::createTemporary(const std::string& prefix, std::string& name,
                                     bool& folderRefuses) {
  // The name is made whole first: once the file exists, nothing may fail before it is named.
  std::string pattern = prefix + "XXXXXX";
  const int file = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (file < 0) {
    folderRefuses = errno == EACCES || errno == EPERM || errno == EROFS;
    return -1;
  }
  name.swap(pattern);
  return file;
}

int PosixFileSystem::openInPlace(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

long PosixFileSystem::write(int file, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t written = ::write(file, data, size);
    if (written > 0) return static_cast<long>(written);
    if (written < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool PosixFileSystem::setPermissions(int file, std::uint32_t permissions) {
  return ::fchmod(file, static_cast<mode_t>(permissions)) == 0;
}

bool PosixFileSystem::sync(int file) { return ::fsync(file) == 0; }

// The handle is gone whatever close says; its answer only tells whether the data made it.
bool PosixFileSystem::close(int file) { return ::close(file) == 0; }

bool PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void PosixFileSystem::remove(const std::string& name) { ::unlink(name.c_str()); }

void PosixFileSystem::syncFolder(const std::string& folder) {
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  ::fsync(handle);
  ::close(handle);
}
