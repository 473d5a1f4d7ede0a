#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "tests/test_util.h"

namespace {

int redraws = 0;
void countRedraw() { ++redraws; }

// In a child of its own, since it installs the handlers: a SIGCONT (`fg` after Ctrl-Z) comes
// `beforeAsking` the question is registered, or after it and just before the read waits; the
// read finds its line at once. The child's exit status is how often the question was drawn
// again.
int redrawsWhenContinued(bool beforeAsking) {
  const pid_t child = ::fork();
  if (child == 0) {
    catchTerminationSignals();
    int line[2];
    if (::pipe(line) != 0 || ::write(line[1], "x\n", 2) != 2) ::_exit(100);
    if (beforeAsking) ::kill(::getpid(), SIGCONT);  // while busy: the question is still to come
    onContinuedWhileReading(countRedraw);
    if (!beforeAsking) ::kill(::getpid(), SIGCONT);  // the question is out, the read not begun
    if (!waitUntilReady(line[0], POLLIN)) ::_exit(101);
    ::_exit(redraws);
  }
  const int status = waitWithin(child, std::chrono::seconds(10));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Continued just before the read waits, the question is drawn again, since the shell's lines
// have pushed it away; continued while busy, before the question was asked, it is not: the
// question is written afterwards anyway, and shows once.
TEST(SignalsTest, AContinuationRedrawsOnlyAQuestionAlreadyAsked) {
  EXPECT_EQ(1, redrawsWhenContinued(false));
  EXPECT_EQ(0, redrawsWhenContinued(true));
}

}  // namespace
