/*
 * Checks `leadingNumber` in two ways: against real stream extraction on 20000 random lines, and
 * against tables of lines with their expected values written out. The random comparison finds
 * combinations nobody thought of, while the tables pin the edges of the ranges without relying on
 * the stream. Both go through `scanNumber`, so its blanks, signs and saturation are covered too.
 */
#include "text/leading_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace {

// Formatted stream extraction itself, the behaviour the scanner reproduces.
template <typename T>
T extractedByStream(const std::string& line, T preset) {
  std::istringstream stream(line);
  T value = 0;
  // A failed extraction still stores a value: 2147483648 read as a signed 32-bit number fails but
  // leaves 2147483647. The bounds that overflow can store for the two types tested are never 0, so
  // a 0 after a failure can only mean that no number was there.
  if (stream >> value) return value;
  return value != 0 ? value : preset;  // 0 when there was no number, else the bound overflowed
}

// Lines made of the characters that matter to a number, in random runs.
std::string randomLine(std::mt19937& random) {
  // Pieces are joined without separators, so "-" followed by "2147483648" makes the lowest signed
  // value exactly, and "4294967295" followed by "0" goes beyond both types. The NUL is built by
  // count because a plain "\0" literal would convert to an empty string.
  static const std::string kPieces[] = {" ",
                                        "\t",
                                        "\r",
                                        "\v",
                                        "\f",
                                        "\n",
                                        "+",
                                        "-",
                                        "0",
                                        "1",
                                        "7",
                                        "9",
                                        "4294967295",
                                        "4294967296",
                                        "2147483647",
                                        "2147483648",
                                        "99999999999999999999",
                                        "x",
                                        ".",
                                        std::string(1, '\0'),
                                        "\xFF"};
  std::string line;
  // Zero to five pieces, so the empty line comes up as well.
  const std::size_t pieces = random() % 6;
  for (std::size_t i = 0; i < pieces; ++i) line += kPieces[random() % std::size(kPieces)];
  return line;
}

TEST(LeadingNumberTest, AgreesWithStreamExtraction) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    const std::string line = randomLine(random);
    SCOPED_TRACE(testing::Message() << '"' << line << '"');
    ASSERT_EQ(extractedByStream<std::int32_t>(line, 99), leadingNumber<std::int32_t>(line, 99));
    ASSERT_EQ(extractedByStream<std::uint32_t>(line, 17U), leadingNumber<std::uint32_t>(line, 17U));
  }
}

TEST(LeadingNumberTest, SignedReadsLikeFormattedInput) {
  // In "0x10" the scan stops at the x with the digit 0 already found, hence 0 and not the preset;
  // in "- 1" a blank follows the sign, which is not skipped, so no number is found.
  const struct {
    std::string line;
    std::int32_t expected;
  } kCases[] = {
      {"7", 7},
      {"  4  ", 4},
      {"\t+2", 2},
      {"-1", -1},
      {"1abc", 1},
      {"3 7", 3},
      {"08", 8},  // never octal
      {"3:45", 3},
      {"12\r", 12},
      {"", 99},  // no number: the preset stays
      {"   ", 99},
      {"abc", 99},
      {"+", 99},
      {"- 1", 99},
      {"0x10", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},  // beyond the range: the nearest bound
      {"-2147483649", -2147483648},
      {"999999999999999999999999999999", 2147483647},
      {"-999999999999999999999999999999", -2147483648},
      {"18446744073709551616", 2147483647},  // 2^64, which 64 bits would wrap to 0
      {"-18446744073709551616", -2147483648},
      {"18446744073709551617", 2147483647},
      {std::string("5\0", 2), 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE('"' + c.line + '"');
    EXPECT_EQ(c.expected, leadingNumber<std::int32_t>(c.line, 99));
  }
}

TEST(LeadingNumberTest, UnsignedWrapsNegativesAndSaturates) {
  // For "-1" the magnitude 1 is in range and 0 - 1 wraps to 4294967295. For
  // "-18446744073709551616" the range test comes before the sign is applied, so the result is the
  // largest value and nothing is negated.
  const struct {
    std::string line;
    std::uint32_t expected;
  } kCases[] = {
      {"0", 0},
      {"1abc", 1},
      {" 1 ", 1},
      {"-1", 4294967295U},
      {"4294967295", 4294967295U},
      {"4294967296", 4294967295U},  // beyond the range: the largest value
      {"999999999999999999999999999999", 4294967295U},
      {"18446744073709551616", 4294967295U},  // 2^64
      {"-18446744073709551616", 4294967295U},
      {"", 17},  // no number: the preset stays, never 0
      {"abc", 17},
      {"-", 17},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE('"' + c.line + '"');
    EXPECT_EQ(c.expected, leadingNumber<std::uint32_t>(c.line, 17));
  }
}

}  // namespace
