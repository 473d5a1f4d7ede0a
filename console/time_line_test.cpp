#include "console/time_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "tests/playlist_test_util.h"

namespace {

// Three formatted extractions from one stream, then the 32-bit total: the rule the reader
// follows, kept here as the oracle.
std::string readByStream(const std::string& line) {
  std::istringstream stream(line);
  std::int32_t h = 0;
  std::int32_t m = 0;
  std::int32_t s = 0;
  if (!(stream >> h >> m >> s)) return "invalid";
  const std::int64_t total = std::int64_t{h} * 3600 + std::int64_t{m} * 60 + s;
  if (total < INT32_MIN || total > INT32_MAX) return "invalid";
  return show(Time(h, m, s));
}

std::string read(const std::string& line) {
  const std::optional<Time> time = readTimeLine(line);
  return time ? show(*time) : "invalid";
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
      {"596523 14 7", "596523:14:7"},      // 2147483647 seconds: the largest total
      {"596523 14 8", "invalid"},          // one more: the total would not fit in 32 bits
      {"0 0 999999999", "277777:46:39"},   // nine digits, read in the one pass
      {"0 0 0999999999", "277777:46:39"},  // ten: the general way
      {"999999999 0 0", "invalid"},
      {"1  2   3", "1:2:3"},
      {"1 2 3 ", "1:2:3"},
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
      {"0 2147483647 0", "invalid"},
      {"-596523 -14 -9", "invalid"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE('"' + c.line + '"');
    EXPECT_EQ(c.expected, read(c.line));
  }
}

TEST(TimeLineTest, AgreesWithStreamExtraction) {
  static const std::string kPieces[] = {" ",          "\t", "+",      "-",  "0", "1",
                                        "59",         "60", "596523", "14", "8", "2147483647",
                                        "2147483648", "x",  ":",      "."};
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const std::size_t pieces = random() % 9;
    for (std::size_t i = 0; i < pieces; ++i) line += kPieces[random() % std::size(kPieces)];
    ASSERT_EQ(readByStream(line), read(line)) << '"' << line << '"';
  }
}

}  // namespace
