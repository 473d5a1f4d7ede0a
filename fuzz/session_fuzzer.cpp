// A whole console session per input, run in this process. The input's first two bytes give,
// little-endian, the length of the starter file that follows them; the rest is standard input.
// The session must end by itself: once the input is used up every read is empty, and an empty
// line at the menu ends the session.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "console/menu.h"
#include "files/export_file_system.h"
#include "tests/test_util.h"

namespace {

// Counts what the session writes and keeps none of it.
class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Made-up sessions name made-up files: every export is written whole, and kept nowhere.
class NowhereFileSystem : public ExportFileSystem {
 public:
  NameInfo inspect(const std::string& name) override {
    NameInfo info;
    info.path = name;
    return info;
  }
  int createTemporary(const std::string& prefix, std::string& name, bool&) override {
    name = prefix + "000000";
    return 3;
  }
  int openInPlace(const std::string&) override { return 3; }
  long write(int, const char*, std::size_t size) override { return static_cast<long>(size); }
  bool setPermissions(int, std::uint32_t) override { return true; }
  bool sync(int) override { return true; }
  bool close(int) override { return true; }
  bool rename(const std::string&, const std::string&) override { return true; }
  void remove(const std::string&) override {}
  void syncFolder(const std::string&) override {}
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

  const RedirectedConsole console(input.rdbuf(), &output);
  runCatalogue(starter, files);
  return 0;
}
