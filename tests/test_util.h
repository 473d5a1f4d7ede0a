#pragma once

// Helpers shared by the in-process tests and the fuzz target.

#include <filesystem>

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
