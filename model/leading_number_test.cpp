/*
 * Checks leadingNumber against tables of lines, for a signed and an unsigned 32-bit type. Each
 * table's preset, 99 or 17, is a number that none of its lines spells, so getting it back can only
 * mean that no number was read.
 */
#include "model/leading_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(LeadingNumberTest, SignedReadsLikeFormattedInput) {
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
      {std::string("5\0", 2), 5},
  };
  for (const auto& c : kCases) {
    // The quotes make an empty or all-blank line visible in a failure message.
    SCOPED_TRACE('"' + c.line + '"');
    EXPECT_EQ(c.expected, leadingNumber<std::int32_t>(c.line, 99));
  }
}

// The line "0" must give 0 and not 17: a read that succeeds is returned whatever its value, and
// only a failed read that left 0 gives the preset.
TEST(LeadingNumberTest, UnsignedWrapsNegativesAndSaturates) {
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
