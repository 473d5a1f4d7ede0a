#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The file operations an export goes through, and nothing else: each one POSIX call (or what
// stands for one), so that a test can fail any of them and the export must still keep its
// promise. The program uses the real file system (files/posix_file_system.h); tests put one in
// that fails the operation they choose, and the fuzz target one that keeps nothing. What the
// export needs from the process around it is an ExportProcess (files/export_process.h).
//
// Every operation returns what its POSIX namesake returns on success (zero, a descriptor, a
// count), or minus the error number (-ENOENT, -EIO, ...) on failure; none sets errno.
class ExportFileSystem {
 public:
  virtual ~ExportFileSystem() = default;

  // open(2) and openat(2); the descriptor is close-on-exec whatever `flags` say. `folder` may
  // be AT_FDCWD, and `name` then a whole path, wherever a call takes a folder and a name.
  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual int openAt(int folder, const std::string& name, int flags, mode_t mode) = 0;
  // The folder `path` names, taken from `folder` as openat(2) takes it, opened for search only
  // (O_PATH) where the system can, so that a folder its user may enter but not list can be
  // worked in; elsewhere for reading. Such a descriptor answers no read, flag query nor sync:
  // open "." in it for those.
  virtual int openFolderAt(int folder, const std::string& path) = 0;
  // fstat(2); fstatat(2) in `folder`, following symlinks (statusAt) or not (linkStatusAt).
  virtual int status(int file, struct stat& status) = 0;
  virtual int statusAt(int folder, const std::string& name, struct stat& status) = 0;
  virtual int linkStatusAt(int folder, const std::string& name, struct stat& status) = 0;
  // readlinkat(2) into `target`.
  virtual int readLinkAt(int folder, const std::string& name, std::string& target) = 0;
  // The kernel's setting `name` (under /proc/sys, such as "fs/protected_symlinks") as a
  // number. -ENOENT only where its folder (/proc/sys/fs) can be read and the setting is not in
  // it: this kernel has no such setting. Where it cannot be read, another error, never
  // -ENOENT: -ENODEV where its folder is missing (no /proc here: a chroot, a container, a
  // system without one), else what the failing call answered.
  virtual int kernelSetting(const std::string& name) = 0;

  // read(2) and write(2): some bytes, at least one, or 0 at the end (read). A call that a
  // signal cuts short answers -EINTR, as every call here does; making it again is
  // files/retrying_file_system.h's.
  virtual long read(int file, char* data, std::size_t size) = 0;
  virtual long write(int file, const char* data, std::size_t size) = 0;
  // lseek(2) to the start; fallocate(2) of the first `length` bytes (never a stand-in that
  // writes into the file; a file system that cannot reserve says so); ftruncate(2).
  virtual int seekToStart(int file) = 0;
  virtual int reserve(int file, std::uint64_t length) = 0;
  virtual int truncate(int file, std::uint64_t length) = 0;

  // fchown(2), fchmod(2).
  virtual int changeOwner(int file, uid_t owner, gid_t group) = 0;
  virtual int changeMode(int file, mode_t mode) = 0;
  // flistxattr(2) into `names` (each ended by a NUL byte), fgetxattr(2), fsetxattr(2) and
  // fremovexattr(2). -ENOTSUP: this file system keeps none; -ENOSYS: this system cannot tell.
  virtual int listAttributes(int file, std::string& names) = 0;
  virtual int getAttribute(int file, const std::string& name, std::string& value) = 0;
  virtual int setAttribute(int file, const std::string& name, const std::string& value) = 0;
  virtual int removeAttribute(int file, const std::string& name) = 0;
  // Gives `to` the file flags of `from` (chattr's: synchronous writes, no dump, ...): 0 once
  // they agree, or where the file system has no such flags; minus the error number if `to`
  // cannot be given them, or (-ENOSYS) if this system cannot read them.
  virtual int copyFlags(int from, int to) = 0;
  // Whether the folder takes no renames or removals (chattr +a or +i): 1 if so, 0 if not or
  // where the file system has no such flags, minus the error number if it cannot be told
  // (-ENOSYS: this system never can; -EACCES: the folder may be searched but not read, and
  // its file system does not say).
  virtual int folderIsAppendOnly(int folder) = 0;

  // An exclusive advisory lock on the file (flock(2), which only a close of every descriptor of
  // this opening lets go, never a close of another one), so that two exports take turns. It
  // answers at once: 0 once held, or where the file system keeps no locks; -EWOULDBLOCK while
  // another holds it, else minus the error number. The waiting is the caller's. Other
  // programs are denied nothing.
  virtual int lockExclusive(int file) = 0;

  // fsync(2), close(2). A descriptor is gone after close whatever it returns.
  virtual int sync(int file) = 0;
  virtual int close(int file) = 0;
  // renameat(2) within one folder; with `noReplace`, fails with -EEXIST rather than replace a
  // file that is there (renameat2's RENAME_NOREPLACE, or link and unlink where that is
  // missing: an unlink that fails then takes the new name away again and fails the call, so
  // that no file is left with two names). unlinkat(2).
  virtual int renameAt(int folder, const std::string& from, const std::string& to,
                       bool noReplace) = 0;
  virtual int removeAt(int folder, const std::string& name) = 0;
};
