#include <unistd.h>

#include <csignal>
#include <iostream>

#include "console/menu.h"
#include "files/file_sink.h"
#include "files/posix_file_system.h"

// The command line is ignored, and the exit code is always 0.
int main() {
  // Standard output is flushed before each read that could wait (console/input.cpp) and at the
  // end. A terminal also sees every line as soon as it is written; into a pipe or a file,
  // lines are gathered, which is what keeps large sessions fast.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  // Gathered output goes out in writes of 64 KiB, not of the library's 8 KiB: a session that
  // prints a large library spends far less on system calls.
  PosixFileSystem posix;
  FileSink console(posix, STDOUT_FILENO);
  std::streambuf* const standardOutput = std::cout.rdbuf(&console);
  if (isatty(STDOUT_FILENO)) std::cout << std::unitbuf;
  // An export beyond the file-size limit (ulimit -f) is then a failed write, which the export
  // reports, rather than the end of the process and of every unsaved playlist.
  std::signal(SIGXFSZ, SIG_IGN);
  runCatalogue();
  std::cout.flush();
  std::cout.rdbuf(standardOutput);  // before `console` goes, since std::cout outlives main
  return 0;
}
