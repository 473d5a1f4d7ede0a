#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <new>

#include "console/abandoned_command.h"
#include "console/console.h"
#include "console/menu.h"
#include "files/exporter.h"
#include "files/posix_file_system.h"
#include "files/running_process.h"
#include "platform/descriptor_sink.h"
#include "platform/descriptor_source.h"
#include "platform/memory_reuse.h"
#include "platform/reason_line.h"
#include "platform/signals.h"
#include "platform/standard_descriptors.h"

// The command line is ignored, and the exit code is always 0.
int main() {
  keepFreedMemoryForReuse();
  openMissingStandardDescriptors();
  // Nobody reading the output any more is an output error like any other: unreported, and the
  // session (an export later in its input, say) runs to its end.
  std::signal(SIGPIPE, SIG_IGN);
  // An export beyond the file-size limit (ulimit -f) is then a failed write, which the export
  // reports, rather than the end of the process and of every unsaved playlist.
  std::signal(SIGXFSZ, SIG_IGN);
  catchTerminationSignals();

  // Under a limit so tight that the runtime's own start-up allocations failed, its reserve
  // for exceptions failed with them, and a bad_alloc could not even be thrown: say so here,
  // without one, and end.
  if (void* probe = std::malloc(std::size_t{128} << 10)) {
    std::free(probe);
  } else {
    constexpr char kMessage[] = "Error: Not enough memory.\n";
    const ssize_t ignored = ::write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
    static_cast<void>(ignored);
    discardUnreadTerminalInput();
    return 0;
  }

  // Standard input and output are plain descriptors under the streams: whatever they are
  // (closed, non-blocking, a pipe nobody reads), a read ends in a line or in the end of input
  // and a write waits or is dropped; neither ever throws or spins. Into a pipe or a file,
  // lines are gathered in 64 KiB writes, which is what keeps large sessions fast; the console
  // decides the rest from whether each is a terminal. Static, not on the stack: under a tight
  // memory limit the stack may not be able to grow by their 128 KiB, and a stack that cannot
  // grow ends the process with no word to anyone.
  const Console::Terminals terminals = Console::Terminals::ofStandardStreams();
  static DescriptorSource input(STDIN_FILENO);
  // A terminal that does not read UTF-8 may take bytes 0x80 to 0x9F as controls; so may the
  // terminal standard error goes to, where the reasons for a refusal are shown.
  const bool utf8 = localeIsUtf8();
  ReasonLine::terminalReadsUtf8(utf8);
  static DescriptorSink output(STDOUT_FILENO, terminals.output, terminals.output && utf8);
  // Static too: its line buffer is larger than a stack under a tight limit may grow.
  static Console console(input, output, terminals);
  try {
    // The real file system and process the exports go through; static as the rest.
    static PosixFileSystem files;
    static Exporter exporter(files, runningProcess());
    runCatalogue(exporter);
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();  // not even the menu could be reached
  }
  // Whatever was typed after the last answer read ends here, not in the shell.
  discardUnreadTerminalInput();
  return 0;
}
