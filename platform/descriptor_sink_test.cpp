#include "platform/descriptor_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "tests/test_util.h"

namespace {

// What reaches the other end of a pipe when `parts` are written and flushed one after another.
std::string through(const std::vector<std::string>& parts, bool terminal, bool utf8 = true) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  {
    DescriptorSink sink(ends[1], terminal, utf8);
    std::ostream out(&sink);
    for (const std::string& part : parts) out << part << std::flush;
  }
  ::close(ends[1]);
  return readToEnd(ends[0]);
}

TEST(DescriptorSinkTest, AtATerminalNoControlByteReachesTheScreen) {
  const struct {
    std::vector<std::string> parts;
    const char* utf8;   // at a terminal that reads UTF-8
    const char* eight;  // at one that may take 0x80 to 0x9F as controls
  } kCases[] = {
      {{"Paranoid\n"}, "Paranoid\n", "Paranoid\n"},
      {{"a\x1b[2Jb\n"}, "a?[2Jb\n", "a?[2Jb\n"},                       // clear the screen
      {{"\x1b]0;title\x07 x\n"}, "?]0;title? x\n", "?]0;title? x\n"},  // set the window title
      {{"\t\r\x7f\x01\n"}, "????\n", "????\n"},                        // one byte stays one byte
      {{"\x9b"
        "2J\n"},
       "?2J\n",
       "?2J\n"},  // an 8-bit CSI, alone
      {{"\xc2\x9b"
        "2J\n"},
       "??2J\n",
       "\xc2?2J\n"},  // a C1 control, UTF-8
      {{"\xc2\x80|\xc2\x9f|\xc2\xa0\n"},
       "??|??|\xc2\xa0\n",
       "\xc2?|\xc2?|\xc2\xa0\n"},                          // C1's ends
      {{"\xc5\x9b\n"}, "\xc5\x9b\n", "\xc5?\n"},           // a letter ending in 9B
      {{"\xe2\x80\x9b\n"}, "\xe2\x80\x9b\n", "\xe2??\n"},  // three bytes, two of them
      {{"\xc5\x9b\x9b\n"}, "\xc5\x9b?\n", "\xc5??\n"},     // one 9B too many
      {{"\xc2\xa9 \xc3\xa9\n"}, "\xc2\xa9 \xc3\xa9\n", "\xc2\xa9 \xc3\xa9\n"},  // other letters
      // C0 and C1 lead no UTF-8 character (their two bytes would spell a 7-bit one): a 9B
      // after them is a control of its own.
      {{"\xc0\x9b\xc1\x9b\n"}, "\xc0?\xc1?\n", "\xc0?\xc1?\n"},
      // Cut between two writes: the same as whole, but that a C1 control's first byte has gone
      // out already, which alone is no control either.
      {{"a\xc2",
        "\x9b"
        "b\n"},
       "a\xc2?b\n",
       "a\xc2?b\n"},
      {{"\xc5", "\x9b\n"}, "\xc5\x9b\n", "\xc5?\n"},
      {{"\xe2", "\x80\x9b\n"}, "\xe2\x80\x9b\n", "\xe2??\n"},
      {{"\xe2\x80", "\x9b\n"}, "\xe2\x80\x9b\n", "\xe2??\n"},
      {{"x", "\x9b\n"}, "x?\n", "x?\n"},
      // Four bytes (U+1F600), whose continuations 9F, 98 and 80 all look like C1 controls.
      {{"\xf0\x9f\x98\x80\n"}, "\xf0\x9f\x98\x80\n", "\xf0???\n"},
      {{"\xf0\x9f", "\x98\x80\n"}, "\xf0\x9f\x98\x80\n", "\xf0???\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.parts));
    EXPECT_EQ(c.utf8, through(c.parts, true, true));
    EXPECT_EQ(c.eight, through(c.parts, true, false));
    std::string raw;
    for (const std::string& part : c.parts) raw += part;
    EXPECT_EQ(raw, through(c.parts, false));  // anything but a terminal gets every byte
  }
}

// A long output goes out in 1 MiB pieces once the first 64 KiB have filled: 8 MiB written in
// lines of 50 bytes, as a long listing is, takes about a write per MiB, not one per 64 KiB.
TEST(DescriptorSinkTest, ALongOutputGoesOutInLargePieces) {
  if (writeCalls() < 0) GTEST_SKIP() << "no count of write calls here (/proc/self/io)";
  const ScratchFolder scratch;
  const int file = ::open("out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_LE(0, file);
  const std::string line(49, 'x');
  const long long before = writeCalls();
  {
    DescriptorSink sink(file, false);
    std::ostream out(&sink);
    for (int i = 0; i < (8 << 20) / 50; ++i) out << line << '\n';
    out.flush();
  }
  const long long calls = writeCalls() - before;
  ::close(file);
  EXPECT_EQ(static_cast<std::size_t>((8 << 20) / 50 * 50), readFile("out").size());
  // Nine, give or take what else the process writes (a sanitizer's own output, say).
  EXPECT_LE(calls, 32) << "64 KiB pieces take 128";
}

// A signal that ends the process, come while output is being made, between two writes: the
// process ends by it, and not a byte is written after it came.
TEST(DescriptorSinkTest, NoByteIsWrittenAfterAnEndingSignal) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      ::close(ends[0]);
      catchTerminationSignals();
      DescriptorSink sink(ends[1], false);
      std::ostream out(&sink);
      out << "before\n" << std::flush;
      ::kill(::getpid(), signal);  // noted by the handler, acted on where the output goes on
      out << "after\n" << std::flush;
      ::_exit(0);
    }
    ::close(ends[1]);
    const std::string got = readToEnd(ends[0]);
    const int status = waitWithin(child, std::chrono::seconds(10));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ("before\n", got);
  }
}

}  // namespace
