#include "model/keyed_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The published test values of SipHash-2-4 (the paper's appendix and its reference code):
// the key 00 01 .. 0f, and messages 00 01 .. of every length up to two words, so that every
// size of the last part word is read both in a short text and after a whole word.
TEST(KeyedHash, MatchesThePublishedValues) {
  const std::uint64_t key0 = 0x0706050403020100ULL;
  const std::uint64_t key1 = 0x0f0e0d0c0b0a0908ULL;
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
      {3, 0x85676696d7fb7e2dULL},  {4, 0xcf2794e0277187b7ULL},  {5, 0x18765564cd99a68dULL},
      {6, 0xcbc9466e58fee3ceULL},  {7, 0xab0200f58b01d137ULL},  {8, 0x93f5f5799a932462ULL},
      {9, 0x9e0082df0ba9e4b0ULL},  {10, 0x7a5dbbc594ddb9f3ULL}, {11, 0xf4b32f46226bada7ULL},
      {12, 0x751e8fbc860ee5fbULL}, {13, 0x14ea5627c0843d90ULL}, {14, 0xf723ca908e7af2eeULL},
      {15, 0xa129ca6149be45e5ULL}, {16, 0x3f2acc7f57c29bdbULL},
  };
  std::string message;
  for (int i = 0; i < 64; ++i) message += static_cast<char>(i);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.length);
    EXPECT_EQ(row.hash,
              (sipHash<2, 4>(key0, key1, std::string_view(message).substr(0, row.length))));
  }
}

TEST(KeyedHash, EveryByteAndTheLengthCount) {
  EXPECT_EQ(keyedHash("Paranoid"), keyedHash(std::string("Paranoid")));
  EXPECT_NE(keyedHash("Paranoid"), keyedHash("paranoid"));
  EXPECT_NE(keyedHash(std::string_view("a\0", 2)), keyedHash("a"));
  EXPECT_NE(keyedHash("Paranoid "), keyedHash("Paranoid"));
}

}  // namespace
