#pragma once

#include "files/export_file_system.h"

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
  // Gives up the descriptor without closing it: the caller holds it now.
  int release() {
    const int held = handle;
    handle = -1;
    return held;
  }
  // Holds `opened` from now on, the one held before closed.
  void reset(int opened) {
    if (handle >= 0) files.close(handle);
    handle = opened;
  }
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
