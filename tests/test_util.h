#pragma once

// Helpers shared by the tests: in process and with the real program.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

// The whole content of a file, byte for byte; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Every name in the folder, sorted, each followed by a blank.
std::string namesIn(const std::filesystem::path& folder);

// Waits for `child` to end and gives its wait status. A child still running after `limit` is
// killed, and -1 comes back, so that a hang fails the test instead of stalling it.
int waitWithin(pid_t child, std::chrono::seconds limit);

// A new, empty folder of its own (mkdtemp), made the working directory; on destruction the
// previous working directory comes back and the folder is removed with all it holds.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return folder; }
  // Removes everything the folder holds, so that the next run starts from the same place.
  void wipe() const;

 private:
  std::filesystem::path previous;
  std::filesystem::path folder;
};
