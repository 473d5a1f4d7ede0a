#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The keys' ranks among their distinct values, in std::string_view's order (unsigned bytes, a
// proper prefix first): equal keys share a rank, and the ranks run from 0 with no gap.
struct KeyRanks {
  std::vector<std::uint32_t> rankOf;  // entry i: the rank of keys[i]
  std::uint32_t distinct = 0;         // how many ranks there are
};

// Sorts the keys 16 bytes at a time, as numbers; where the keys alike in some 16 bytes all
// share the bytes after those too, one walk over them, each compared with the one before it,
// finds how many, and the sort goes on past them. Each byte of a key is read at most six times
// (a beginning that many keys share: twice, once of them from the cache), and no key further
// than 16 bytes past where it parts from all the others (an equal key to its end): however the
// keys are crafted, the cost follows their bytes, never their number times their length.
// Throws std::bad_alloc when memory runs out.
KeyRanks rankKeys(const std::vector<std::string_view>& keys);
