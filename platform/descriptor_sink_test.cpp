#include "platform/descriptor_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// What reaches the other end of a pipe when `parts` are written and flushed one after another.
std::string through(const std::vector<std::string>& parts, bool terminal) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  {
    DescriptorSink sink(ends[1], terminal);
    std::ostream out(&sink);
    for (const std::string& part : parts) out << part << std::flush;
  }
  ::close(ends[1]);
  std::string got;
  char block[4096];
  for (ssize_t read; (read = ::read(ends[0], block, sizeof block)) > 0;) {
    got.append(block, static_cast<std::size_t>(read));
  }
  ::close(ends[0]);
  return got;
}

TEST(DescriptorSinkTest, AtATerminalNoControlByteReachesTheScreen) {
  const struct {
    std::vector<std::string> parts;
    const char* screen;
  } kCases[] = {
      {{"Paranoid\n"}, "Paranoid\n"},
      {{"a\x1b[2Jb\n"}, "a?[2Jb\n"},                 // clear the screen
      {{"\x1b]0;title\x07 x\n"}, "?]0;title? x\n"},  // set the window title
      {{"\t\r\x7f\x01\n"}, "????\n"},                // one byte stays one byte
      {{"\xc2\x9b"
        "2J\n"},
       "??2J\n"},                                        // a C1 control, UTF-8
      {{"\xc2\xa9 \xc3\xa9\n"}, "\xc2\xa9 \xc3\xa9\n"},  // other letters stay
      {{"a\xc2",
        "\x9b"
        "b\n"},
       "a\xc2?b\n"},  // cut between two writes: no control either
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.parts));
    EXPECT_EQ(c.screen, through(c.parts, true));
    std::string raw;
    for (const std::string& part : c.parts) raw += part;
    EXPECT_EQ(raw, through(c.parts, false));  // anything but a terminal gets every byte
  }
}

}  // namespace
