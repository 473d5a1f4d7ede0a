#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "files/descriptor.h"
#include "files/export_file_system.h"

// A temporary file beside the one it will become, closed and removed again unless it has
// been put in place; an allocation that fails on the way unwinds through here too. Its name
// says what it is, should a kill leave it behind.
class TemporaryFile {
 public:
  TemporaryFile(ExportFileSystem& files, int folder) : files(files), folder(folder) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { discard(); }

  // Creates "<base>.unfinished-export-XXXXXX" with `mode` (less the umask, as for any new
  // file), the Xs drawn from `unpredictableNumber`; the base is cut so that the name stays
  // within the 255 bytes file systems allow. Returns minus the error number if it cannot.
  int create(const std::string& base, mode_t mode,
             const std::function<std::uint64_t()>& unpredictableNumber);

  int get() const { return file.get(); }
  const std::string& path() const { return name; }
  // What it was found to be once made.
  const struct stat& status() const { return made; }
  int close() { return file.close(); }
  // Opens it again by its name, after close(), never through a symlink: a new descriptor the
  // caller closes, once it is found to be the same file, or minus the error number.
  int reopen(int flags);
  // It is the file now: it stays.
  void markPlaced() { placed = true; }
  // Closes and removes it now, unless it has been placed; nothing is left of it after.
  void discard();

 private:
  ExportFileSystem& files;
  int folder;
  Descriptor file{files, -1};
  std::string name;
  struct stat made {};
  bool placed = false;
};
