#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "files/export_file_system.h"
#include "model/playlist.h"

// The steps that every way of exporting shares; files/export_writer.cpp picks the way.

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
  void reset(int opened) { handle = opened; }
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
    if (file.get() >= 0) file.close();
    if (!name.empty() && !placed) files.removeAt(folder, name);
  }

  // Creates "<base>.unfinished-export-XXXXXX" with `mode` (less the umask, as for any new
  // file); the base is cut so that the name stays within the 255 bytes file systems allow.
  // Returns minus the error number if it cannot.
  int create(const std::string& base, mode_t mode);

  int get() const { return file.get(); }
  const std::string& path() const { return name; }
  int close() { return file.close(); }
  void markPlaced() { placed = true; }

 private:
  ExportFileSystem& files;
  int folder;
  Descriptor file{files, -1};
  std::string name;
  bool placed = false;
};

// Every playlist into `file` from where it stands; false if a byte could not be written or a
// signal asked the process to end. `error`, where given, is set to what the write that failed
// answered (minus the error number), or 0.
bool writeAll(const Playlists& playlists, ExportFileSystem& files, int file, int* error = nullptr);

// Whether minus `error` says that the disk or the user's quota is full: a file that takes more
// room fails, while one rewritten where it is may still fit.
bool diskFull(int error);

// The number of bytes the export takes, worked out without keeping any of them.
std::uint64_t exportLength(const Playlists& playlists);

// Writes the whole of `bytes` from where the file stands; false if a write fails.
bool writeBytes(ExportFileSystem& files, int file, const std::string& bytes);

// The folder of `path`: "." for a name without a slash, "/" for a name right under the root.
std::string folderOf(const std::string& path);
// What follows the last slash of `path`, or all of it.
std::string baseOf(const std::string& path);

// Whether the two describe one and the same file.
bool sameFile(const struct stat& one, const struct stat& other);

// The permission bits of a file once it has been written: a write by an ordinary user clears
// set-user-ID, and set-group-ID where the group may execute, so written content never runs
// with rights its writer chose no one to grant. The same holds here for every user.
mode_t keptMode(mode_t mode);

// Whether a rename that failed with minus `error` means that the folder takes no rename of
// this file (a sticky folder, a read-only one, another mount), so that the file is to be
// rewritten in place instead; any other error fails the export. EPERM and EACCES only ever
// come to users without root's rights, so they are checked here, where every user's answer
// can be tried.
bool renameRefused(int error);
