// A whole console session per input, run in this process. The input's first two bytes give,
// little-endian, the length of the starter file that follows them; the rest is standard input.
// The session must end by itself: once the input is used up every read is empty, and an empty
// line at the menu ends the session.

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "files/export_file_system.h"
#include "files/exporter.h"
#include "files/running_process.h"

namespace {

// Counts what the session writes and keeps none of it.
class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Made-up sessions name made-up files: every name is new, every export is written whole, and
// kept nowhere.
class NowhereFileSystem : public ExportFileSystem {
 public:
  int open(const std::string&, int, mode_t) override { return -ENOENT; }
  int openAt(int, const std::string&, int, mode_t) override { return kFile; }
  int openFolderAt(int, const std::string&) override { return kFolder; }
  int status(int, struct stat& status) override {
    status = {};
    status.st_mode = S_IFREG | 0644;
    return 0;
  }
  int statusAt(int, const std::string&, struct stat&) override { return -ENOENT; }
  int linkStatusAt(int, const std::string&, struct stat&) override { return -ENOENT; }
  int readLinkAt(int, const std::string&, std::string&) override { return -EINVAL; }
  int kernelSetting(const std::string&) override { return -ENOENT; }
  long read(int, char*, std::size_t) override { return 0; }
  long write(int, const char*, std::size_t size) override { return static_cast<long>(size); }
  int seekToStart(int) override { return 0; }
  int reserve(int, std::uint64_t) override { return 0; }
  int truncate(int, std::uint64_t) override { return 0; }
  int changeOwner(int, uid_t, gid_t) override { return 0; }
  int changeMode(int, mode_t) override { return 0; }
  int listAttributes(int, std::string& names) override {
    names.clear();
    return 0;
  }
  int getAttribute(int, const std::string&, std::string&) override { return -ENODATA; }
  int setAttribute(int, const std::string&, const std::string&) override { return 0; }
  int removeAttribute(int, const std::string&) override { return 0; }
  int copyFlags(int, int) override { return 0; }
  int folderIsAppendOnly(int) override { return 0; }
  int lockExclusive(int) override { return 0; }
  int sync(int) override { return 0; }
  int close(int) override { return 0; }
  int renameAt(int, const std::string&, const std::string&, bool) override { return 0; }
  int removeAt(int, const std::string&) override { return 0; }

 private:
  static constexpr int kFolder = 3;
  static constexpr int kFile = 4;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t starterSize = size >= 2 ? (data[0] | static_cast<std::size_t>(data[1]) << 8) : 0;
  const std::size_t rest = size >= 2 ? size - 2 : 0;
  if (starterSize > rest) starterSize = rest;
  const char* bytes = reinterpret_cast<const char*>(data) + (size >= 2 ? 2 : size);
  std::istringstream starter(std::string(bytes, starterSize));
  std::istringstream input(std::string(bytes + starterSize, rest - starterSize));
  DiscardingBuffer output;
  NowhereFileSystem files;
  Exporter exporter(files, runningProcess());

  Console console(*input.rdbuf(), output, Console::Terminals{});
  runCatalogue(starter, exporter);
  return 0;
}
