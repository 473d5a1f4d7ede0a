#include "files/running_process.h"

#include <sys/resource.h>
#include <unistd.h>

#include "platform/random.h"
#include "platform/signals.h"

ExportProcess runningProcess() {
  ExportProcess process;
  // A Ctrl-C at a terminal abandons an export like any command: it fails, and puts things back.
  process.stopRequested = [] { return terminationRequested() || interruptRequested(); };
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    process.fileSizeLimit = limit.rlim_cur;
  }
  process.unpredictableNumber = unpredictableNumber;
  process.effectiveUser = ::geteuid();
  process.pause = pauseUnlessSignalled;
  return process;
}
