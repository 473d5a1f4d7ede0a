#pragma once

// Helpers shared by the tests: in process and with the real program.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// The whole content of a file, byte for byte; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Every name in the folder, sorted, each followed by a blank.
std::string namesIn(const std::filesystem::path& folder);

// Waits for `child` to end and gives its wait status. A child still running after `limit` is
// killed, and -1 comes back, so that a hang fails the test instead of stalling it.
int waitWithin(pid_t child, std::chrono::seconds limit);

// A new, empty folder of its own (mkdtemp, in the system's temporary folder), removed with all
// it holds on destruction.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return folder; }

 private:
  std::filesystem::path folder;
};

// A temporary folder made the working directory; on destruction the previous working
// directory comes back and the folder goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return folder.path(); }
  // Removes everything the folder holds, so that the next run starts from the same place.
  void wipe() const;

 private:
  std::filesystem::path previous;
  TemporaryFolder folder;
};

// Starts `program` in a child with `folder` as its working directory and standard error on
// /dev/null. `prepare` runs in the child just before, to set up its descriptors and limits;
// it may end the child with _exit(126) when it cannot. A child that cannot start ends with 126
// or, when the program cannot be run, 127.
pid_t startProgram(const char* program, const std::filesystem::path& folder,
                   const std::function<void()>& prepare);
