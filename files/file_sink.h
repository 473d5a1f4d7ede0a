#pragma once

#include <array>
#include <functional>
#include <streambuf>

#include "files/export_file_system.h"
#include "files/export_process.h"

// An output stream buffer that gathers bytes and hands them to an ExportFileSystem in large
// writes. A device or FIFO that takes no more for now is waited for (`process.waitWritable`).
// After a write has failed, or the process's stopRequested has said yes after one, every later
// one fails too: a file is never written with a gap in it. The file stays open; its owner
// closes it.
class FileSink : public std::streambuf {
 public:
  FileSink(ExportFileSystem& files, int file, const ExportProcess& process);
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // True while every byte handed over so far has been written or is waiting in the buffer.
  bool good() const { return !failed; }
  // What the write that failed answered (minus the error number), or 0: none failed, or a
  // signal stopped the writing.
  int error() const { return writeError; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes out what the buffer holds; false, for good, once a write has failed.
  bool drain();

  ExportFileSystem& files;
  int file;
  const ExportProcess& process;
  bool failed = false;
  int writeError = 0;
  std::array<char, 1 << 16> buffer{};
};
