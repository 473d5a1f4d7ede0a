#include "console/time_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string read(const std::string& line) {
  const std::optional<Time> time = readTimeLine(line);
  if (!time) return "invalid";
  std::ostringstream out;
  out << time->hours << ':' << time->minutes << ':' << time->seconds;
  return out.str();
}

TEST(TimeLineTest, ThreeWholeNumbersCarriedAsTheyCome) {
  const struct {
    std::string line;
    const char* expected;
  } kCases[] = {
      {"0 0 75", "0:1:15"},
      {"1 59 60", "2:0:0"},
      {"0 0 -5", "0:0:-5"},  // negative fields are allowed and stay
      {"\t 1\t2  3", "1:2:3"},
      {"+1 +2 +3", "1:2:3"},
      {"08 09 010", "8:9:10"},  // leading zeros never make a number octal
      {"1 2 3 4", "1:2:3"},     // whatever follows the third number is ignored
      {"1 2 3 minutes", "1:2:3"},
      {"1 2 3.5", "1:2:3"},
      {"1 2 3\r", "1:2:3"},
      {"596523 14 7", "596523:14:7"},  // 2147483647 seconds: the largest total
      {"-596523 -14 -8", "-596523:-14:-8"},
      {"", "invalid"},
      {"   ", "invalid"},
      {"1 2", "invalid"},
      {"1", "invalid"},
      {"a b c", "invalid"},
      {"1 x 3", "invalid"},
      {"1.5 0 0", "invalid"},
      {"1:2:3", "invalid"},
      {"- 1 2 3", "invalid"},
      {"2147483648 0 0", "invalid"},  // a field beyond 32 bits
      {"0 0 999999999999999999999999999999", "invalid"},
      {"596523 14 8", "invalid"},  // the total would not fit in 32 bits
      {"0 2147483647 0", "invalid"},
      {"-596523 -14 -9", "invalid"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE('"' + c.line + '"');
    EXPECT_EQ(c.expected, read(c.line));
  }
}

}  // namespace
