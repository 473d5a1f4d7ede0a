#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Where the playlists' exchange sort leaves each song, worked out in O(n log n) instead of its
// n(n-1)/2 comparisons. The exchange sort walks an outer position from the front; for every
// later position whose key is smaller than the outer one's it swaps the two songs. Keys compare
// as unsigned bytes with a proper prefix first (std::string_view's own order). Songs with equal
// keys end in the order these swaps leave them, which this reproduces exactly.
//
// Entry i of the result is the position, before the sort, of the song that ends at position i.
std::vector<std::uint32_t> exchangeSortOrder(const std::vector<std::string_view>& keys);
