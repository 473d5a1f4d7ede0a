/*
 * Passes each file system call on to the wrapped `files` and hands its answer back unchanged.
 * Calls go through `again`, which repeats interrupted ones, except `close`, which goes straight
 * through. Both paths note a negative answer in `failure`, which a later success does not clear,
 * so it outlives the call that set it until forgetFailures.
 */
#include "files/retrying_file_system.h"

#include <cerrno>
#include <utility>

// Only a reference to `files` is kept, so the wrapped object must outlive this one.
// `stopRequested` may be empty; interrupted calls are then repeated without limit.
RetryingFileSystem::RetryingFileSystem(ExportFileSystem& files, std::function<bool()> stopRequested)
    : files(files), stopRequested(std::move(stopRequested)) {}

template <typename Call>
auto RetryingFileSystem::again(Call call) -> decltype(call()) {
  for (;;) {
    const auto answer = call();
    // The stop is asked about only after -EINTR, so a call that finished keeps its real answer
    // even when a stop is pending. The test for an empty function comes first because calling one
    // throws std::bad_function_call.
    if (answer != -EINTR || (stopRequested && stopRequested())) {
      // The sign test keeps byte counts from `read` and `write` out of the narrowing to int. An
      // -EINTR given back because of a stop is noted too.
      if (answer < 0) failure = static_cast<int>(answer);
      return answer;
    }
  }
}

int RetryingFileSystem::open(const std::string& path, int flags, mode_t mode) {
  return again([&] { return files.open(path, flags, mode); });
}
int RetryingFileSystem::openAt(int folder, const std::string& name, int flags, mode_t mode) {
  return again([&] { return files.openAt(folder, name, flags, mode); });
}
int RetryingFileSystem::openFolderAt(int folder, const std::string& path) {
  return again([&] { return files.openFolderAt(folder, path); });
}
int RetryingFileSystem::status(int file, struct stat& status) {
  return again([&] { return files.status(file, status); });
}
// A probe for a name that does not exist counts as a failure here as well: an answer of -ENOENT
// stays in `failure` even if the caller expected it.
int RetryingFileSystem::statusAt(int folder, const std::string& name, struct stat& status) {
  return again([&] { return files.statusAt(folder, name, status); });
}

int RetryingFileSystem::linkStatusAt(int folder, const std::string& name, struct stat& status) {
  return again([&] { return files.linkStatusAt(folder, name, status); });
}
int RetryingFileSystem::readLinkAt(int folder, const std::string& name, std::string& target) {
  return again([&] { return files.readLinkAt(folder, name, target); });
}
int RetryingFileSystem::kernelSetting(const std::string& name) {
  return again([&] { return files.kernelSetting(name); });
}
long RetryingFileSystem::read(int file, char* data, std::size_t size) {
  return again([&] { return files.read(file, data, size); });
}
// Only -EINTR leads to another try. A short count does not: if 1000 of 4096 bytes are taken, 1000
// is returned and the caller must write the rest.
long RetryingFileSystem::write(int file, const char* data, std::size_t size) {
  return again([&] { return files.write(file, data, size); });
}
int RetryingFileSystem::seekToStart(int file) {
  return again([&] { return files.seekToStart(file); });
}
int RetryingFileSystem::reserve(int file, std::uint64_t length) {
  return again([&] { return files.reserve(file, length); });
}
int RetryingFileSystem::truncate(int file, std::uint64_t length) {
  return again([&] { return files.truncate(file, length); });
}
int RetryingFileSystem::changeOwner(int file, uid_t owner, gid_t group) {
  return again([&] { return files.changeOwner(file, owner, group); });
}
int RetryingFileSystem::changeMode(int file, mode_t mode) {
  return again([&] { return files.changeMode(file, mode); });
}
int RetryingFileSystem::listAttributes(int file, std::string& names) {
  return again([&] { return files.listAttributes(file, names); });
}
int RetryingFileSystem::getAttribute(int file, const std::string& name, std::string& value) {
  return again([&] { return files.getAttribute(file, name, value); });
}
int RetryingFileSystem::setAttribute(int file, const std::string& name, const std::string& value) {
  return again([&] { return files.setAttribute(file, name, value); });
}
int RetryingFileSystem::removeAttribute(int file, const std::string& name) {
  return again([&] { return files.removeAttribute(file, name); });
}
int RetryingFileSystem::copyFlags(int from, int to) {
  return again([&] { return files.copyFlags(from, to); });
}
int RetryingFileSystem::folderIsAppendOnly(int folder) {
  return again([&] { return files.folderIsAppendOnly(folder); });
}
int RetryingFileSystem::lockExclusive(int file) {
  return again([&] { return files.lockExclusive(file); });
}
int RetryingFileSystem::sync(int file) {
  return again([&] { return files.sync(file); });
}
// Repeating this after -EINTR could close an unrelated file that has meanwhile been given the same
// descriptor number.
int RetryingFileSystem::close(int file) {
  const int answer = files.close(file);
  if (answer < 0) failure = answer;
  return answer;
}
int RetryingFileSystem::renameAt(int folder, const std::string& from, const std::string& to,
                                 bool noReplace) {
  return again([&] { return files.renameAt(folder, from, to, noReplace); });
}
int RetryingFileSystem::removeAt(int folder, const std::string& name) {
  return again([&] { return files.removeAt(folder, name); });
}
