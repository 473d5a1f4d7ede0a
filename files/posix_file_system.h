#pragma once

#include <string>
#include <utility>

#include "files/export_file_system.h"

// The export's file operations on the real file system, through POSIX calls: one call each,
// answered as it came back (-EINTR for one a signal cut short; files/retrying_file_system.h
// makes it again). It reads no signal flag and keeps no clock.
class PosixFileSystem : public ExportFileSystem {
 public:
  // Which calls lock a file and rename one without replacing another: the system's own
  // (flock(2), renameat2(2)'s RENAME_NOREPLACE) where it has them, or POSIX's stand-ins
  // (fcntl(2)'s lock, link and unlink), which a build without them always takes, and any
  // build is given when it asks, so that its tests run them too.
  enum class Calls { kSystems, kPosix };

  // `settings`: where the kernel's settings are read from (kernelSetting).
  explicit PosixFileSystem(Calls calls = Calls::kSystems, std::string settings = "/proc/sys")
      : calls(calls), settings(std::move(settings)) {}

  int open(const std::string& path, int flags, mode_t mode) override;
  int openAt(int folder, const std::string& name, int flags, mode_t mode) override;
  int openFolderAt(int folder, const std::string& path) override;
  int status(int file, struct stat& status) override;
  int statusAt(int folder, const std::string& name, struct stat& status) override;
  int linkStatusAt(int folder, const std::string& name, struct stat& status) override;
  int readLinkAt(int folder, const std::string& name, std::string& target) override;
  int kernelSetting(const std::string& name) override;
  long read(int file, char* data, std::size_t size) override;
  long write(int file, const char* data, std::size_t size) override;
  int seekToStart(int file) override;
  int reserve(int file, std::uint64_t length) override;
  int truncate(int file, std::uint64_t length) override;
  int changeOwner(int file, uid_t owner, gid_t group) override;
  int changeMode(int file, mode_t mode) override;
  int listAttributes(int file, std::string& names) override;
  int getAttribute(int file, const std::string& name, std::string& value) override;
  int setAttribute(int file, const std::string& name, const std::string& value) override;
  int removeAttribute(int file, const std::string& name) override;
  int copyFlags(int from, int to) override;
  int folderIsAppendOnly(int folder) override;
  int lockExclusive(int file) override;
  int sync(int file) override;
  int close(int file) override;
  int renameAt(int folder, const std::string& from, const std::string& to, bool noReplace) override;
  int removeAt(int folder, const std::string& name) override;

 private:
  Calls calls;
  std::string settings;
};
