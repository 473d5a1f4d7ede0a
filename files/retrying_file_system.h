#pragma once

#include <functional>
#include <string>

#include "files/export_file_system.h"

// The export's file system as the export uses it: every call that a signal cut short
// (-EINTR) is made again, in this one place, unless `stopRequested` says the process is to
// end or the command to be abandoned, when -EINTR is the answer. A close is never made
// again: its descriptor is gone whatever it answered. It also notes what the last call that
// failed answered, so that an export that gives up can say why.
class RetryingFileSystem : public ExportFileSystem {
 public:
  RetryingFileSystem(ExportFileSystem& files, std::function<bool()> stopRequested);

  // Minus the error number the last failing call answered since forgetFailures, or 0.
  int lastFailure() const { return failure; }
  void forgetFailures() { failure = 0; }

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
  // Makes `call` until it answers anything but -EINTR, or a stop is requested.
  template <typename Call>
  auto again(Call call) -> decltype(call());

  ExportFileSystem& files;
  std::function<bool()> stopRequested;
  int failure = 0;
};
