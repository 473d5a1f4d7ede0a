#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

void openMissingStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is this one: the ones below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) ::close(opened);
  }
}

bool localeIsUtf8() {
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* const set = ::nl_langinfo(CODESET);
    utf8 = set != nullptr && std::strcmp(set, "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

void discardUnreadTerminalInput() {
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
  // Were the process put in the background meanwhile, the flush would otherwise stop it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous {};
  if (::sigaction(SIGTTOU, &ignore, &previous) != 0) return;
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::sigaction(SIGTTOU, &previous, nullptr);
}
