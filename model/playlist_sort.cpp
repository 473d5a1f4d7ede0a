#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "model/chain_walk.h"
#include "model/exchange_order.h"
#include "model/playlist.h"
#include "model/text_prefix.h"

namespace {

// A title's first 16 bytes (model/text_prefix.h) beside its node.
struct TitleKey {
  TextPrefix prefix;
  SongNode* node;
};

TitleKey titleKey(SongNode* node) { return {textPrefix(node->titleText()), node}; }

bool titleBefore(const TitleKey& a, const TitleKey& b) {
  if (const int order = comparePrefixes(a.prefix, b.prefix)) return order < 0;
  return a.node->titleText() < b.node->titleText();
}

// Byte `digit` of a key's 16, counted from the least significant: 0 to 7 are the low number's,
// 8 to 15 the high number's.
unsigned byteOf(const TitleKey& key, int digit) {
  const std::uint64_t word = digit < 8 ? key.prefix.low : key.prefix.high;
  return static_cast<unsigned>(word >> (8 * (digit % 8))) & 0xFFU;
}

// How many of the keys hold each value in each of their lowest `digits` bytes.
using Tally = std::vector<std::array<std::uint32_t, 256>>;

Tally tallyOf(const TitleKey* keys, std::size_t count, int digits) {
  Tally tally(static_cast<std::size_t>(digits), std::array<std::uint32_t, 256>{});
  // Byte by byte of each number, the shifts known.
  const int lowDigits = std::min(digits, 8);
  for (const TitleKey* key = keys; key != keys + count; ++key) {
    for (int digit = 0; digit < lowDigits; ++digit) {
      ++tally[digit][(key->prefix.low >> 8 * digit) & 0xFFU];
    }
    for (int digit = 8; digit < digits; ++digit) {
      ++tally[digit][(key->prefix.high >> 8 * (digit - 8)) & 0xFFU];
    }
  }
  return tally;
}

// Where the keys holding each value of byte `digit` begin, in that byte's order.
std::array<std::uint32_t, 256> startsOf(const Tally& tally, int digit) {
  std::array<std::uint32_t, 256> next{};
  std::uint32_t start = 0;
  for (std::size_t value = 0; value < 256; ++value) {
    next[value] = start;
    start += tally[digit][value];
  }
  return next;
}

// The fewest keys that splitByTwoHighestBytes takes.
constexpr std::size_t kSplitByTwoBytes = std::size_t{1} << 16;

// A small part: a comparison sort.
void sortByComparing(TitleKey* keys, std::size_t count) {
  std::sort(keys, keys + count,
            [](const TitleKey& a, const TitleKey& b) { return titleBefore(a, b); });
}

void sortTitleRange(TitleKey* keys, TitleKey* spare, std::size_t count, int digits);

// Keys that differ in too many bytes for a pass over each to pay: split by the highest such
// byte, `top`, each part then ordered in its lower bytes alone.
void splitByHighestByte(TitleKey* keys, TitleKey* spare, std::size_t count, const Tally& tally,
                        int top) {
  std::array<std::uint32_t, 256> next = startsOf(tally, top);
  for (const TitleKey* key = keys; key != keys + count; ++key) {
    spare[next[byteOf(*key, top)]++] = *key;
  }
  std::copy(spare, spare + count, keys);
  std::uint32_t start = 0;
  for (std::size_t value = 0; value < 256; ++value) {
    const std::uint32_t size = tally[top][value];
    if (size > 1) sortTitleRange(keys + start, spare + start, size, top);
    start += size;
  }
}

// A least-significant-digit radix sort: one stable pass for each byte in `passes`, lowest
// first; then the runs alike in all 16 bytes, which only the rest of their titles tells
// apart, each by a comparison sort.
void sortByPasses(TitleKey* keys, TitleKey* spare, std::size_t count, const Tally& tally,
                  const std::vector<int>& passes) {
  TitleKey* from = keys;
  TitleKey* to = spare;
  for (const int digit : passes) {
    std::array<std::uint32_t, 256> next = startsOf(tally, digit);
    for (const TitleKey* key = from; key != from + count; ++key) {
      to[next[byteOf(*key, digit)]++] = *key;
    }
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + count, keys);
  for (std::size_t first = 0; first < count;) {
    std::size_t last = first + 1;
    while (last < count && comparePrefixes(keys[last].prefix, keys[first].prefix) == 0) {
      ++last;
    }
    if (last - first > 1) sortByComparing(keys + first, last - first);
    first = last;
  }
}

// The highest byte in which some of the keys differ, or -1 where they are alike in all 16.
int highestDifferingByte(const TitleKey* keys, std::size_t count) {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  for (const TitleKey* key = keys; key != keys + count; ++key) {
    high |= key->prefix.high ^ keys->prefix.high;
    low |= key->prefix.low ^ keys->prefix.low;
  }
  if (high != 0) return 8 + (63 - __builtin_clzll(high)) / 8;
  if (low != 0) return (63 - __builtin_clzll(low)) / 8;
  return -1;
}

// Bytes `top` and `top - 1` of a key as one number, the higher byte first.
unsigned twoBytesOf(const TitleKey& key, int top) {
  return byteOf(key, top) << 8 | byteOf(key, top - 1);
}

// Keys that differ in byte `top` (at least 1) and in none above it: split by bytes `top` and
// `top - 1` at once, each part then ordered in its lower bytes alone. In a large playlist the
// parts are small enough to sort where the processor keeps them close, so no pass of the whole
// playlist goes over the bytes its titles share.
void splitByTwoHighestBytes(TitleKey* keys, TitleKey* spare, std::size_t count, int top) {
  std::vector<std::uint32_t> sizes(1U << 16, 0);
  for (const TitleKey* key = keys; key != keys + count; ++key) ++sizes[twoBytesOf(*key, top)];
  std::vector<std::uint32_t> next(sizes.size());
  std::exclusive_scan(sizes.begin(), sizes.end(), next.begin(), std::uint32_t{0});
  for (const TitleKey* key = keys; key != keys + count; ++key) {
    spare[next[twoBytesOf(*key, top)]++] = *key;
  }
  std::copy(spare, spare + count, keys);
  std::uint32_t start = 0;
  for (const std::uint32_t size : sizes) {
    if (size > 1) sortTitleRange(keys + start, spare + start, size, top - 1);
    start += size;
  }
}

// Orders `count` keys from `keys` as titleBefore does, where they may differ only in their
// lowest `digits` bytes; `spare` is room for as many. Titles in one playlist often begin alike
// ("Track 0012 of the ..."), so a radix sort by passes costs only as many passes as there are
// bytes in which the keys differ. Where they differ in too many for that to pay, they are
// split by the highest such byte instead (a few odd titles then cost one split, not a pass for
// every byte they differ in); a small part goes to a comparison sort, and a large playlist is
// split by two bytes first.
void sortTitleRange(TitleKey* keys, TitleKey* spare, std::size_t count, int digits) {
  if (count < 4096) return sortByComparing(keys, count);
  // Large enough that the parts of a split by two bytes repay counting 65,536 of them.
  if (count >= kSplitByTwoBytes) {
    const int top = highestDifferingByte(keys, count);
    if (top >= 1) return splitByTwoHighestBytes(keys, spare, count, top);
  }
  const Tally tally = tallyOf(keys, count, digits);
  std::vector<int> passes;  // the bytes in which some keys differ, lowest first
  for (int digit = 0; digit < digits; ++digit) {
    if (tally[digit][byteOf(keys[0], digit)] != count) passes.push_back(digit);
  }
  // A pass costs about what a level of the comparison sort does, which takes log2(count)
  // levels of several comparisons each.
  std::size_t levels = 0;
  for (std::size_t rest = count; rest > 1; rest /= 2) ++levels;
  if (!passes.empty() && passes.size() * 2 > levels) {
    splitByHighestByte(keys, spare, count, tally, passes.back());
  } else {
    sortByPasses(keys, spare, count, tally, passes);
  }
}

// All of `keys`, as sortTitleRange. Memory running out on the way leaves the playlist as it
// was: only the keys, the sort's own, have moved.
void sortTitleKeys(std::vector<TitleKey>& keys) {
  std::vector<TitleKey> spare(keys.size() < 4096 ? 0 : keys.size());
  sortTitleRange(keys.data(), spare.data(), keys.size(), 16);
}

}  // namespace

void Playlist::sortByTitle() {
  std::vector<TitleKey> keys;
  keys.reserve(static_cast<std::size_t>(songCount));
  walkChain(head, [&keys](SongNode* node) { keys.push_back(titleKey(node)); });
  // Titles are distinct, so any sort gives the exchange sort's result.
  sortTitleKeys(keys);
  std::vector<SongNode*> sorted(keys.size());
  std::transform(keys.begin(), keys.end(), sorted.begin(),
                 [](const TitleKey& key) { return key.node; });
  keys = std::vector<TitleKey>();  // its room goes before the lay-out takes more
  arrange(sorted);
}

void Playlist::sortByArtist() {
  std::vector<SongNode*> sorted;
  {
    std::vector<SongNode*> nodes;
    std::vector<std::string_view> artists;
    nodes.reserve(static_cast<std::size_t>(songCount));
    artists.reserve(static_cast<std::size_t>(songCount));
    for (SongNode* node = head; node != nullptr; node = node->next) {
      nodes.push_back(node);
      artists.push_back(node->artistText());
    }
    const std::vector<std::uint32_t> order = exchangeSortOrder(artists);
    sorted.resize(order.size());
    std::transform(order.begin(), order.end(), sorted.begin(),
                   [&](std::uint32_t position) { return nodes[position]; });
  }  // their room goes before the lay-out takes more
  arrange(sorted);
}
