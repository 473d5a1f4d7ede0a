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

// When a SIGCONT (`fg` after Ctrl-Z) comes, in the life of one question.
enum class Continued {
  kWhileBusy,        // before the question is asked: it is still to be written
  kBeforeTheRead,    // once it is out, just before the read waits
  kWhileOutputWaits  // while output waits to be written (held by Ctrl-S), before the read
};

// In a child of its own, since it installs the handlers: the read finds its line at once. The
// child's exit status is how often the question was drawn again.
int redrawsWhenContinued(Continued when) {
  const bool beforeAsking = when == Continued::kWhileBusy;
  const pid_t child = ::fork();
  if (child == 0) {
    catchTerminationSignals();
    int line[2];
    if (::pipe(line) != 0 || ::write(line[1], "x\n", 2) != 2) ::_exit(100);
    if (beforeAsking) ::kill(::getpid(), SIGCONT);  // while busy: the question is still to come
    onContinuedWhileReading(countRedraw);
    if (!beforeAsking) ::kill(::getpid(), SIGCONT);  // the question is out, the read not begun
    // Output that waited to be written, as a table held by Ctrl-S, takes the continuation: the
    // question that comes after it is written whole anyway.
    if (when == Continued::kWhileOutputWaits && !waitUntilReady(line[1], POLLOUT)) ::_exit(102);
    if (!waitUntilReady(line[0], POLLIN)) ::_exit(101);
    ::_exit(redraws);
  }
  const int status = waitWithin(child, std::chrono::seconds(10));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Continued just before the read waits, the question is drawn again, since the shell's lines
// have pushed it away; continued while busy, before the question was asked, or while output
// waited, it is not: what comes after is written whole anyway, and the question shows once,
// never inside other output.
TEST(SignalsTest, AContinuationRedrawsOnlyAQuestionAlreadyAsked) {
  EXPECT_EQ(1, redrawsWhenContinued(Continued::kBeforeTheRead));
  EXPECT_EQ(0, redrawsWhenContinued(Continued::kWhileBusy));
  EXPECT_EQ(0, redrawsWhenContinued(Continued::kWhileOutputWaits));
}

}  // namespace
