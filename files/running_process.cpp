#include "files/running_process.h"

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>

#include "platform/random.h"
#include "platform/signals.h"

ExportProcess runningProcess() {
  ExportProcess process;
  // A Ctrl-C at a terminal abandons an export like any command: it fails, and puts things back.
  process.stopRequested = stopRequested;
  process.fileSizeLimit = [] {
    rlimit limit{};
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    return limited ? std::uint64_t{limit.rlim_cur} : UINT64_MAX;
  };
  process.unpredictableNumber = unpredictableNumber;
  process.effectiveUser = ::geteuid();
  process.pause = pauseUnlessSignalled;
  process.waitWritable = [](int file) { return readyUnlessSignalled(file, POLLOUT); };
  // What the program has written for standard output and holds yet is in std::cout's buffer.
  process.writeOutStandardOutput = [] { std::cout.flush(); };
  return process;
}
