#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The first 16 bytes of a text as two big-endian numbers, zero-padded. Comparing (high, low)
// orders texts as their unsigned bytes do, up to a tie that only the rest of the texts can
// break (a text and the same text with NUL bytes after it tie too), so a sort of many texts
// compares numbers and reads a text only for a tie.
struct TextPrefix {
  std::uint64_t high;
  std::uint64_t low;
};

namespace text_prefix {

// Eight bytes from `bytes`, of which only the first `available` count, the rest taken as zero.
inline std::uint64_t bigEndian(const unsigned char* bytes, std::size_t available) {
  std::uint64_t value = 0;
  if (available >= 8) {  // most texts: eight bytes in one read
    std::memcpy(&value, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
  }
  for (std::size_t i = 0; i < 8; ++i) value = value << 8 | (i < available ? bytes[i] : 0U);
  return value;
}

}  // namespace text_prefix

inline TextPrefix textPrefix(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  return {text_prefix::bigEndian(bytes, size),
          text_prefix::bigEndian(bytes + std::min<std::size_t>(size, 8), size > 8 ? size - 8 : 0)};
}

// How two texts' prefixes order them: below zero if the first comes first, above zero if it
// comes after, and zero on a tie, which only the rest of the texts can break.
inline int comparePrefixes(const TextPrefix& a, const TextPrefix& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  return 0;
}

namespace text_prefix {

// Where the first byte that differs lies in two texts of `size` bytes (16 at most), or `size`
// where none does.
inline std::size_t firstDifference(const char* a, const char* b, std::size_t size) {
  const TextPrefix x = textPrefix({a, size});
  const TextPrefix y = textPrefix({b, size});
  if (x.high != y.high) return static_cast<std::size_t>(__builtin_clzll(x.high ^ y.high)) / 8;
  if (x.low != y.low) return 8 + static_cast<std::size_t>(__builtin_clzll(x.low ^ y.low)) / 8;
  return size;
}

}  // namespace text_prefix

// How many bytes from their start `a` and `b` have in common, looking at `most` bytes of each
// at most: 16 at a time, none past the 16 in which they part, and those 16 twice.
inline std::size_t sharedLength(const char* a, const char* b, std::size_t most) {
  using text_prefix::firstDifference;
  std::size_t at = 0;
  // Four at a round, each looked at before the next: a round's one test of the end makes a long
  // shared beginning 7 % faster to sort than a test for every 16.
  for (; most - at >= 64; at += 64) {
    for (std::size_t piece = at; piece < at + 64; piece += 16) {
      if (std::memcmp(a + piece, b + piece, 16) != 0) {
        return piece + firstDifference(a + piece, b + piece, 16);
      }
    }
  }
  for (; most - at >= 16; at += 16) {
    if (std::memcmp(a + at, b + at, 16) != 0) return at + firstDifference(a + at, b + at, 16);
  }
  return at + firstDifference(a + at, b + at, most - at);
}
