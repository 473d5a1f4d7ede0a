#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file operations an export goes through, and nothing else. The program uses the real file
// system (files/posix_file_system.h); tests put one in that fails any operation they choose, and
// the fuzz target one that keeps nothing. A file is a small non-negative handle; -1 means none.
class ExportFileSystem {
 public:
  virtual ~ExportFileSystem() = default;

  enum class Kind {
    kMissing,      // nothing there yet (or nothing that can be seen)
    kRegularFile,  // a regular file, or a symlink to one
    kOther,        // a device, a FIFO, a folder, a dangling symlink: written in place
  };
  struct NameInfo {
    Kind kind = Kind::kMissing;
    // The permission bits the written file must end with: the replaced file's own, or, for a
    // new file, those an ordinary new file would get.
    std::uint32_t permissions = 0;
    // Whether the user may write the file that is there.
    bool writable = true;
    // The file itself: for a symlink to a regular file the file it leads to, else the name.
    std::string path;
  };

  virtual NameInfo inspect(const std::string& name) = 0;
  // Creates a new, empty file for writing whose name is `prefix` and a few characters chosen so
  // that no existing file is met, and sets `name` to it. Returns -1 if it cannot; then
  // `folderRefuses` tells whether the folder allows no new file (no permission, read-only).
  virtual int createTemporary(const std::string& prefix, std::string& name,
                              bool& folderRefuses) = 0;
  // Opens `name` for writing, created if missing (as an ordinary new file), emptied if there.
  virtual int openInPlace(const std::string& name) = 0;
  // Writes some of `data`: returns how many bytes went out (at least one), or -1 on failure.
  virtual long write(int file, const char* data, std::size_t size) = 0;
  virtual bool setPermissions(int file, std::uint32_t permissions) = 0;
  // Returns once everything written to `file` is on the disk.
  virtual bool sync(int file) = 0;
  virtual bool close(int file) = 0;
  // Puts `from` in place of `to` in one step: `to` names the old file or the new, never neither.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual void remove(const std::string& name) = 0;
  // Makes a rename in `folder` last through a crash; a folder that cannot be synced is no error.
  virtual void syncFolder(const std::string& folder) = 0;
};
