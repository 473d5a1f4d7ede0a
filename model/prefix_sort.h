#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "model/text_prefix.h"

// Sorts records by a text's first 16 bytes, `Record::prefix` (model/text_prefix.h), in the
// unsigned order of those bytes. Texts in one playlist often begin alike ("Track 0012 of the
// ..."), so a radix sort by passes costs only as many passes as there are bytes in which the
// prefixes differ; where they differ in too many for that to pay, they are split by the
// highest such byte instead, a large set by its two highest first, and a small part goes to a
// comparison sort. Records whose prefixes tie are left in any order, for the caller to tell
// apart; no comparison of two prefixes reads more than the records.
//
// `spare` is room for `count` records; below kFewestSortedByBytes records it is never touched.
// Allocates only its counts of byte values (of each byte, and for a large set of its two
// highest together, with where their parts start) and the list of its passes, and throws
// std::bad_alloc when they find no room.

// The fewest records that are sorted by their bytes rather than by comparisons.
constexpr std::size_t kFewestSortedByBytes = 4096;

template <typename Record>
void sortByPrefix(Record* records, Record* spare, std::size_t count);

namespace prefix_sort {

// Byte `digit` of a prefix's 16, counted from the least significant: 0 to 7 are the low
// number's, 8 to 15 the high number's.
inline unsigned byteOf(const TextPrefix& prefix, int digit) {
  const std::uint64_t word = digit < 8 ? prefix.low : prefix.high;
  return static_cast<unsigned>(word >> (8 * (digit % 8))) & 0xFFU;
}

// How many of the records hold each value in each of their lowest `digits` bytes.
using Tally = std::vector<std::array<std::uint32_t, 256>>;

template <typename Record>
Tally tallyOf(const Record* records, std::size_t count, int digits) {
  Tally tally(static_cast<std::size_t>(digits), std::array<std::uint32_t, 256>{});
  // Byte by byte of each number, the shifts known.
  const int lowDigits = std::min(digits, 8);
  for (const Record* record = records; record != records + count; ++record) {
    for (int digit = 0; digit < lowDigits; ++digit) {
      ++tally[digit][(record->prefix.low >> 8 * digit) & 0xFFU];
    }
    for (int digit = 8; digit < digits; ++digit) {
      ++tally[digit][(record->prefix.high >> 8 * (digit - 8)) & 0xFFU];
    }
  }
  return tally;
}

// Where the records holding each value of byte `digit` begin, in that byte's order.
inline std::array<std::uint32_t, 256> startsOf(const Tally& tally, int digit) {
  std::array<std::uint32_t, 256> next{};
  std::uint32_t start = 0;
  for (std::size_t value = 0; value < 256; ++value) {
    next[value] = start;
    start += tally[digit][value];
  }
  return next;
}

// The fewest records that splitByTwoHighestBytes takes.
constexpr std::size_t kSplitByTwoBytes = std::size_t{1} << 16;

// A small part: a comparison sort.
template <typename Record>
void sortByComparing(Record* records, std::size_t count) {
  std::sort(records, records + count, [](const Record& a, const Record& b) {
    return comparePrefixes(a.prefix, b.prefix) < 0;
  });
}

template <typename Record>
void sortRange(Record* records, Record* spare, std::size_t count);

// Records that differ in too many bytes for a pass over each to pay: split by the highest such
// byte, `top`, each part then ordered in its lower bytes alone.
template <typename Record>
void splitByHighestByte(Record* records, Record* spare, std::size_t count, const Tally& tally,
                        int top) {
  std::array<std::uint32_t, 256> next = startsOf(tally, top);
  for (const Record* record = records; record != records + count; ++record) {
    spare[next[byteOf(record->prefix, top)]++] = *record;
  }
  std::copy(spare, spare + count, records);
  std::uint32_t start = 0;
  for (std::size_t value = 0; value < 256; ++value) {
    const std::uint32_t size = tally[top][value];
    if (size > 1) sortRange(records + start, spare + start, size);
    start += size;
  }
}

// A least-significant-digit radix sort: one stable pass for each byte in `passes`, lowest
// first.
template <typename Record>
void sortByPasses(Record* records, Record* spare, std::size_t count, const Tally& tally,
                  const std::vector<int>& passes) {
  Record* from = records;
  Record* to = spare;
  for (const int digit : passes) {
    std::array<std::uint32_t, 256> next = startsOf(tally, digit);
    for (const Record* record = from; record != from + count; ++record) {
      to[next[byteOf(record->prefix, digit)]++] = *record;
    }
    std::swap(from, to);
  }
  if (from != records) std::copy(from, from + count, records);
}

// The highest byte in which some of the prefixes differ, or -1 where they are alike in all 16.
template <typename Record>
int highestDifferingByte(const Record* records, std::size_t count) {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  for (const Record* record = records; record != records + count; ++record) {
    high |= record->prefix.high ^ records->prefix.high;
    low |= record->prefix.low ^ records->prefix.low;
  }
  if (high != 0) return 8 + (63 - __builtin_clzll(high)) / 8;
  if (low != 0) return (63 - __builtin_clzll(low)) / 8;
  return -1;
}

// Bytes `top` and `top - 1` of a prefix as one number, the higher byte first.
inline unsigned twoBytesOf(const TextPrefix& prefix, int top) {
  return byteOf(prefix, top) << 8 | byteOf(prefix, top - 1);
}

// Records that differ in byte `top` (at least 1) and in none above it: split by bytes `top`
// and `top - 1` at once, each part then ordered in its lower bytes alone. In a large set the
// parts are small enough to sort where the processor keeps them close, so no pass of the whole
// set goes over the bytes its prefixes share.
template <typename Record>
void splitByTwoHighestBytes(Record* records, Record* spare, std::size_t count, int top) {
  std::vector<std::uint32_t> sizes(1U << 16, 0);
  for (const Record* record = records; record != records + count; ++record) {
    ++sizes[twoBytesOf(record->prefix, top)];
  }
  std::vector<std::uint32_t> next(sizes.size());
  std::exclusive_scan(sizes.begin(), sizes.end(), next.begin(), std::uint32_t{0});
  for (const Record* record = records; record != records + count; ++record) {
    spare[next[twoBytesOf(record->prefix, top)]++] = *record;
  }
  std::copy(spare, spare + count, records);
  std::uint32_t start = 0;
  for (const std::uint32_t size : sizes) {
    if (size > 1) sortRange(records + start, spare + start, size);
    start += size;
  }
}

// Orders `count` records, finding first the bytes in which their prefixes differ.
template <typename Record>
void sortRange(Record* records, Record* spare, std::size_t count) {
  const int top = highestDifferingByte(records, count);
  if (top < 0) return;  // alike in all 16 bytes
  if (count < kFewestSortedByBytes) return sortByComparing(records, count);
  // Large enough that the parts of a split by two bytes repay counting 65,536 of them.
  if (count >= kSplitByTwoBytes && top >= 1) {
    return splitByTwoHighestBytes(records, spare, count, top);
  }
  const int digits = top + 1;  // no byte above `top` differs
  const Tally tally = tallyOf(records, count, digits);
  std::vector<int> passes;  // the bytes in which some records differ, lowest first
  for (int digit = 0; digit < digits; ++digit) {
    if (tally[digit][byteOf(records[0].prefix, digit)] != count) passes.push_back(digit);
  }
  // A pass costs about what a level of the comparison sort does, which takes log2(count)
  // levels of several comparisons each.
  std::size_t levels = 0;
  for (std::size_t rest = count; rest > 1; rest /= 2) ++levels;
  if (passes.size() * 2 > levels) {
    splitByHighestByte(records, spare, count, tally, passes.back());
  } else {
    sortByPasses(records, spare, count, tally, passes);
  }
}

}  // namespace prefix_sort

template <typename Record>
void sortByPrefix(Record* records, Record* spare, std::size_t count) {
  prefix_sort::sortRange(records, spare, count);
}
