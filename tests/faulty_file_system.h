#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/posix_file_system.h"
#include "files/running_process.h"

// The real file system, where any one call can be made to fail, a signal can be made to come
// at any call or cut one short, and the disk can be made to fill up. It keeps a trace of the
// calls.
class FaultyFileSystem : public PosixFileSystem {
 public:
  // `settings`: where the kernel's settings are read from.
  explicit FaultyFileSystem(std::string settings = "/proc/sys")
      : PosixFileSystem(Calls::kSystems, std::move(settings)) {}

  int failAt = 0;       // the call to fail, counted from 1; 0: none
  int interruptAt = 0;  // from this call on, a signal has come; 0: never
  // The call a signal cuts short (it answers -EINTR, having done nothing), counted from 1; 0:
  // none. With `cutShortOnward`, every call from there on is, as a stream of signals would,
  // up to and including the one at which a stop is requested (`interruptAt`).
  int cutShortAt = 0;
  bool cutShortOnward = false;
  bool retriedPastStop = false;  // a call cut short was made again though a stop was requested
  int cutsShort = 0;             // how many calls were cut short
  long long freeBytes = -1;      // room left on the disk beyond what files hold; -1: no end
  int fullError = ENOSPC;        // what a write finds when there is no room: or EDQUOT
  bool cannotReserve = false;    // the file system reserves nothing (copy-on-write)
  long long claimedSize = -1;    // the size every regular file claims to have; -1: its own
  std::uint64_t sizeLimit = ~std::uint64_t{0};  // RLIMIT_FSIZE as the export is told it
  std::function<void()> beforeFolderOpen;       // runs once, before the next folder is opened
  bool appendOnlyFolder = false;   // folders take new files but no rename nor removal (chattr +a)
  bool noAttributes = false;       // the file system has no extended attributes (ENOTSUP)
  std::string cannotTell;          // the call that answers ENOSYS: this system cannot ask it
  bool closeWrittenFails = false;  // every close of a descriptor written through fails (EIO)
  bool shortWrites = false;        // every write takes 7 bytes at most, as a pipe or signal may
  bool otherDevice = false;        // a name looked up in a folder is on another device
  // No folder can be opened as one (EACCES): each is searched, never read, as in a build
  // without search-only opens, in a folder of mode 0111.
  bool foldersSearchOnly = false;
  bool renamesRefused = false;         // no file is renamed over another (EPERM: a sticky folder)
  bool shortReadBack = false;          // a temporary file opened again for reading gives 0 at once
  bool reserveGrowsThenFails = false;  // a reservation grows the file, then fails (EIO)
  // Run just before the call of that name, or the openAt of that name, goes to the disk.
  std::function<void(const std::string& call)> beforeCall;
  std::function<void(const std::string& name, int flags)> beforeOpenAt;
  std::vector<std::string> trace;          // every call, by name
  std::vector<std::string> attributesSet;  // the name of every attribute given to a file
  std::string failed;                      // the call that failed, if any
  int closesOfNone = 0;                    // closes of a descriptor that was not open

  int open(const std::string& path, int flags, mode_t mode) override {
    const int error = step("open");
    return error != 0 ? error
                      : track(PosixFileSystem::open(path, flags, mode), (flags & O_DIRECTORY) != 0);
  }
  int openAt(int folder, const std::string& name, int flags, mode_t mode) override {
    const int error = step("openAt");
    if (error != 0) return error;
    if (beforeOpenAt) beforeOpenAt(name, flags);
    const int opened =
        track(PosixFileSystem::openAt(folder, name, flags, mode), (flags & O_DIRECTORY) != 0);
    if (opened >= 0 && shortReadBack && (flags & O_ACCMODE) == O_RDONLY &&
        name.find(".unfinished-export-") != std::string::npos) {
      files[opened].endsAtOnce = true;
    }
    return opened;
  }
  int openFolderAt(int folder, const std::string& path) override {
    const int error = step("openFolderAt");
    if (error != 0) return error;
    if (foldersSearchOnly) return -EACCES;
    if (beforeFolderOpen) {
      const std::function<void()> once = std::move(beforeFolderOpen);
      beforeFolderOpen = nullptr;
      once();
    }
    return track(PosixFileSystem::openFolderAt(folder, path), true);
  }
  int status(int file, struct stat& status) override {
    const int error = step("status");
    if (error != 0) return error;
    const int got = PosixFileSystem::status(file, status);
    if (got == 0 && claimedSize >= 0 && S_ISREG(status.st_mode)) status.st_size = claimedSize;
    return got;
  }
  int statusAt(int folder, const std::string& name, struct stat& status) override {
    const int error = step("statusAt");
    return error != 0 ? error : PosixFileSystem::statusAt(folder, name, status);
  }
  int linkStatusAt(int folder, const std::string& name, struct stat& status) override {
    const int error = step("linkStatusAt");
    if (error != 0) return error;
    const int got = PosixFileSystem::linkStatusAt(folder, name, status);
    if (otherDevice) ++status.st_dev;  // the same inode number, on another device
    return got;
  }
  int readLinkAt(int folder, const std::string& name, std::string& target) override {
    const int error = step("readLinkAt");
    return error != 0 ? error : PosixFileSystem::readLinkAt(folder, name, target);
  }
  int kernelSetting(const std::string& name) override {
    const int error = step("kernelSetting");
    return error != 0 ? error : PosixFileSystem::kernelSetting(name);
  }
  long read(int file, char* data, std::size_t size) override {
    const int error = step("read");
    if (error != 0) return error;
    return files[file].endsAtOnce ? 0 : PosixFileSystem::read(file, data, size);
  }
  long write(int file, const char* data, std::size_t size) override {
    const int error = step("write", ENOSPC);
    if (error != 0) return error;
    File& known = files[file];
    if (freeBytes >= 0) {
      const long long room = known.limit - known.offset;
      if (room <= 0) return -fullError;
      size = std::min<std::size_t>(size, static_cast<std::size_t>(room));
    }
    if (shortWrites) size = std::min<std::size_t>(size, 7);
    const long written = PosixFileSystem::write(file, data, size);
    if (written > 0) {
      known.offset += written;
      known.written = true;
    }
    return written;
  }
  int seekToStart(int file) override {
    const int error = step("seekToStart");
    if (error != 0) return error;
    files[file].offset = 0;
    return PosixFileSystem::seekToStart(file);
  }
  int reserve(int file, std::uint64_t length) override {
    const int error = step("reserve", ENOSPC);
    if (error != 0) return error;
    if (cannotReserve) return -EOPNOTSUPP;
    if (freeBytes >= 0 && static_cast<long long>(length) > files[file].limit) return -ENOSPC;
    if (reserveGrowsThenFails) {  // as a reservation cut short may leave it
      PosixFileSystem::truncate(file, length);
      return -EIO;
    }
    return PosixFileSystem::reserve(file, length);
  }
  int truncate(int file, std::uint64_t length) override {
    const int error = step("truncate");
    return error != 0 ? error : PosixFileSystem::truncate(file, length);
  }
  int changeOwner(int file, uid_t owner, gid_t group) override {
    const int error = step("changeOwner", EPERM);
    return error != 0 ? error : PosixFileSystem::changeOwner(file, owner, group);
  }
  int changeMode(int file, mode_t mode) override {
    const int error = step("changeMode");
    return error != 0 ? error : PosixFileSystem::changeMode(file, mode);
  }
  int listAttributes(int file, std::string& names) override {
    const int error = step("listAttributes");
    if (error != 0) return error;
    if (cannotTell == "listAttributes") return -ENOSYS;
    return noAttributes ? -ENOTSUP : PosixFileSystem::listAttributes(file, names);
  }
  int getAttribute(int file, const std::string& name, std::string& value) override {
    const int error = step("getAttribute");
    return error != 0 ? error : PosixFileSystem::getAttribute(file, name, value);
  }
  int setAttribute(int file, const std::string& name, const std::string& value) override {
    const int error = step("setAttribute", EPERM);
    if (error != 0) return error;
    attributesSet.push_back(name);
    return PosixFileSystem::setAttribute(file, name, value);
  }
  int removeAttribute(int file, const std::string& name) override {
    const int error = step("removeAttribute", EPERM);
    return error != 0 ? error : PosixFileSystem::removeAttribute(file, name);
  }
  int copyFlags(int from, int to) override {
    const int error = step("copyFlags", EPERM);
    if (error != 0) return error;
    return cannotTell == "copyFlags" ? -ENOSYS : PosixFileSystem::copyFlags(from, to);
  }
  int folderIsAppendOnly(int folder) override {
    const int error = step("folderIsAppendOnly");
    if (error != 0) return error;
    if (cannotTell == "folderIsAppendOnly") return -ENOSYS;
    return appendOnlyFolder ? 1 : PosixFileSystem::folderIsAppendOnly(folder);
  }
  int lockExclusive(int file) override {
    const int error = step("lockExclusive", EWOULDBLOCK);
    return error != 0 ? error : PosixFileSystem::lockExclusive(file);
  }
  int sync(int file) override {
    const int error = step(files[file].folder ? "sync folder" : "sync");
    return error != 0 ? error : PosixFileSystem::sync(file);
  }
  int close(int file) override {
    const bool written = files[file].written;
    files.erase(file);
    const int closed = PosixFileSystem::close(file);  // the descriptor goes either way
    if (closed == -EBADF) ++closesOfNone;
    const int error = step(written ? "close written" : "close");
    if (written && closeWrittenFails) return -EIO;
    return error != 0 ? error : closed;
  }
  int renameAt(int folder, const std::string& from, const std::string& to,
               bool noReplace) override {
    const int error = step("renameAt", EPERM);
    if (error != 0) return error;
    if (renamesRefused && !noReplace) return -EPERM;
    return PosixFileSystem::renameAt(folder, from, to, noReplace);
  }
  int removeAt(int folder, const std::string& name) override {
    const int error = step("removeAt");
    if (error != 0) return error;
    return appendOnlyFolder ? -EPERM : PosixFileSystem::removeAt(folder, name);
  }

  // The process as these faults have it: a signal from call `interruptAt` on, and `sizeLimit`.
  ExportProcess process() {
    ExportProcess process = runningProcess();
    process.stopRequested = [this] {
      return interruptAt != 0 && static_cast<int>(trace.size()) >= interruptAt;
    };
    process.fileSizeLimit = [limit = sizeLimit] { return limit; };
    return process;
  }

 private:
  struct File {
    bool folder = false;
    bool written = false;
    bool endsAtOnce = false;  // every read gives 0 (shortReadBack)
    long long offset = 0;
    long long limit = 0;  // the size it may reach on a full disk
  };

  // Counts the call; returns its injected error, or 0 to let it through. The error is one the
  // call really gives: a refusal where a refusal has a way around it, else an I/O error.
  int step(const char* name, int error = EIO) {
    if (beforeCall) beforeCall(name);
    trace.emplace_back(name);
    const int call = static_cast<int>(trace.size());
    const bool stopped = interruptAt != 0 && call >= interruptAt;
    // The call just cut short, made again at once though the stop had come with it.
    if (!cutPastStop.empty() && cutPastStop == name) retriedPastStop = true;
    cutPastStop.clear();
    const bool stillCut =
        cutShortOnward && call > cutShortAt && (interruptAt == 0 || call <= interruptAt);
    if (cutShortAt != 0 && (call == cutShortAt || stillCut)) {
      // A retry that never stops would spin here: it is stopped, and told.
      if (++cutsShort > 100000) {
        ADD_FAILURE() << "calls cut short are made again and again, past a stop";
        return -EIO;
      }
      if (stopped) cutPastStop = name;
      return -EINTR;
    }
    if (call != failAt) return 0;
    failed = name;
    return -error;
  }

  int track(int file, bool folder) {
    if (file < 0) return file;
    struct stat found {};
    PosixFileSystem::status(file, found);
    File& known = files[file];
    known = File{};
    known.folder = folder;
    known.limit = static_cast<long long>(found.st_size) + freeBytes;
    return file;
  }

  std::map<int, File> files;
  std::string cutPastStop;  // the last call, where a stop came as it was cut short
};
