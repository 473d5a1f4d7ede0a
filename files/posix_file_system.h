#pragma once

#include "files/export_file_system.h"

// The export's file operations on the real file system, through POSIX calls.
class PosixFileSystem : public ExportFileSystem {
 public:
  NameInfo inspect(const std::string& name) override;
  int createTemporary(const std::string& prefix, std::string& name, bool& folderRefuses) override;
  int openInPlace(const std::string& name) override;
  long write(int file, const char* data, std::size_t size) override;
  bool setPermissions(int file, std::uint32_t permissions) override;
  bool sync(int file) override;
  bool close(int file) override;
  bool rename(const std::string& from, const std::string& to) override;
  void remove(const std::string& name) override;
  void syncFolder(const std::string& folder) override;
};
