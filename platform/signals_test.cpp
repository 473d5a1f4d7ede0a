#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/test_util.h"

namespace {

int redraws = 0;
void countRedraw() { ++redraws; }

// A redraw that is continued again as it draws, with the signals held back: the second SIGCONT
// comes after the wait's last look and before the wait itself. Only the second redraw gives
// the read its line, so a wait that misses that continuation never ends.
int lineEnd = -1;
void redrawAndContinueAgain() {
  if (++redraws == 1) {
    ::kill(::getpid(), SIGCONT);
  } else if (::write(lineEnd, "x\n", 2) != 2) {
    ::_exit(103);
  }
}

// When a SIGCONT (`fg` after Ctrl-Z) comes, in the life of one question.
enum class Continued {
  kWhileBusy,         // before the question is asked: it is still to be written
  kBeforeTheRead,     // once it is out, just before the read waits
  kWhileOutputWaits,  // while output waits to be written (held by Ctrl-S), before the read
  kJustBeforeTheWait  // again, as the question is drawn again: between the last look and the
                      // wait, with nothing typed yet
};

class SignalsTest : public testing::TestWithParam<SignalWait> {};

// In a child of its own, since it installs the handlers: the read finds its line at once. The
// child's exit status is how often the question was drawn again.
int redrawsWhenContinued(SignalWait call, Continued when) {
  const bool beforeAsking = when == Continued::kWhileBusy;
  const pid_t child = ::fork();
  if (child == 0) {
    waitForSignalsThrough(call);
    catchTerminationSignals();
    int line[2];
    if (::pipe(line) != 0) ::_exit(100);
    lineEnd = line[1];
    // Something is typed already, but where it is the second redraw that types it.
    if (when != Continued::kJustBeforeTheWait && ::write(line[1], "x\n", 2) != 2) ::_exit(100);
    if (beforeAsking) ::kill(::getpid(), SIGCONT);  // while busy: the question is still to come
    onContinuedWhileReading(when == Continued::kJustBeforeTheWait ? redrawAndContinueAgain
                                                                  : countRedraw);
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
// have pushed it away, and at once, even when the continuation comes between the wait's last
// look and the wait; continued while busy, before the question was asked, or while output
// waited, it is not: what comes after is written whole anyway, and the question shows once,
// never inside other output.
TEST_P(SignalsTest, AContinuationRedrawsOnlyAQuestionAlreadyAsked) {
  EXPECT_EQ(1, redrawsWhenContinued(GetParam(), Continued::kBeforeTheRead));
  EXPECT_EQ(2, redrawsWhenContinued(GetParam(), Continued::kJustBeforeTheWait));
  EXPECT_EQ(0, redrawsWhenContinued(GetParam(), Continued::kWhileBusy));
  EXPECT_EQ(0, redrawsWhenContinued(GetParam(), Continued::kWhileOutputWaits));
}

// A signal that comes while a wait sleeps: one that ends the process ends it by that signal,
// at once while it waits for input nobody sends, and through its caller after a pause, which
// it cuts short; a Ctrl-C at a terminal ends either wait, which says so, and the process goes
// on.
TEST_P(SignalsTest, ASignalEndsAWaitAtOnce) {
  const struct {
    const char* name;
    int signal;
    bool pausing;
    bool interrupting;  // SIGINT as a terminal's Ctrl-C
  } kCases[] = {
      {"SIGTERM while waiting for input", SIGTERM, false, false},
      {"SIGHUP in a pause", SIGHUP, true, false},
      {"Ctrl-C while waiting for input", SIGINT, false, true},
      {"Ctrl-C in a pause", SIGINT, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_LE(0, child);
    if (child == 0) {
      waitForSignalsThrough(GetParam());
      catchTerminationSignals();
      interruptCommandsOnSigint(c.interrupting);
      int line[2];
      if (::pipe(line) != 0) ::_exit(100);
      const bool cutShort = c.pausing ? !pauseUnlessSignalled(std::chrono::seconds(20))
                                      : !waitUntilReady(line[0], POLLIN);
      endIfTerminationRequested();  // as the caller of a pause does, once it has put things back
      ::_exit(cutShort && takeInterrupt() ? 0 : 101);
    }
    ASSERT_TRUE(waitUntilAsleep(child));
    ::kill(child, c.signal);
    const int status = waitWithin(child, std::chrono::seconds(10));
    if (c.interrupting) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    }
  }
}

// Input that comes while the wait sleeps ends it; a pause with nothing to cut it short lasts
// its length.
TEST_P(SignalsTest, AWaitEndsWhenItsDescriptorIsReadyOrItsPauseIsOver) {
  int line[2];
  ASSERT_EQ(0, ::pipe(line));
  const pid_t child = ::fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    waitForSignalsThrough(GetParam());
    catchTerminationSignals();
    if (!waitUntilReady(line[1], POLLOUT)) ::_exit(101);  // room to write: no wait at all
    const auto started = std::chrono::steady_clock::now();
    if (!pauseUnlessSignalled(std::chrono::milliseconds(50))) ::_exit(102);
    if (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(40)) ::_exit(103);
    ::_exit(waitUntilReady(line[0], POLLIN) ? 0 : 104);
  }
  ASSERT_TRUE(waitUntilAsleep(child));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(1, ::write(line[1], "x", 1));
  const int status = waitWithin(child, std::chrono::seconds(10));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(line[0]);
  ::close(line[1]);
}

INSTANTIATE_TEST_SUITE_P(EitherCall, SignalsTest,
                         testing::Values(SignalWait::kPpoll, SignalWait::kPselect),
                         [](const testing::TestParamInfo<SignalWait>& info) {
                           return info.param == SignalWait::kPpoll ? "ppoll" : "pselect";
                         });

}  // namespace
