#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>

// What an export takes from the process it runs in, beside the file operations. The real
// process's are runningProcess()'s (files/running_process.h); a test gives its own.
struct ExportProcess {
  // Whether a signal has asked the process to end, or a Ctrl-C to abandon the command: the
  // export then stops and puts everything back.
  std::function<bool()> stopRequested;
  // The largest file this process may write now (RLIMIT_FSIZE), in bytes.
  std::function<std::uint64_t()> fileSizeLimit = [] { return UINT64_MAX; };
  // How long an export waits for another to let go of the file it would rewrite, and the pause
  // between two tries: false when a signal or a Ctrl-C ended it early. Without one, an export
  // never waits.
  std::chrono::milliseconds lockPatience = std::chrono::seconds(3);
  std::function<bool(std::chrono::milliseconds)> pause;
  // Waits until a device or FIFO that took no more for now (a write answered -EAGAIN) takes a
  // write, or has failed or lost its reader: false when a signal or a Ctrl-C came first, or came
  // just before the wait. Without one, such a write fails the export.
  std::function<bool(int file)> waitWritable;
  // A number no one can guess, for naming temporary files.
  std::function<std::uint64_t()> unpredictableNumber;
  // Whom the kernel judges the process to be (geteuid(2)), for its rules on shared folders.
  uid_t effectiveUser = 0;
  // The process's standard input and output. An export onto the output goes through that
  // descriptor itself, after `writeOutStandardOutput` has written out whatever the program
  // holds for it still, so that the export stands where it was asked for.
  int standardInput = 0;
  int standardOutput = 1;
  std::function<void()> writeOutStandardOutput = [] {};
};
