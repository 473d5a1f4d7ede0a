#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "model/chain_walk.h"
#include "model/exchange_order.h"
#include "model/playlist.h"

namespace {

// The first 16 bytes of a title as two big-endian numbers, zero-padded: comparing them orders
// titles as unsigned bytes do, up to a tie that only the rest of the titles can break.
struct TitleKey {
  std::uint64_t high;
  std::uint64_t low;
  SongNode* node;
};

std::uint64_t bigEndian(const unsigned char* bytes, std::size_t available) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = value << 8 | (i < available ? bytes[i] : 0U);
  return value;
}

TitleKey titleKey(SongNode* node) {
  const std::string_view title = node->titleText();
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  const std::size_t size = title.size();
  return {bigEndian(bytes, size),
          bigEndian(bytes + std::min<std::size_t>(size, 8), size > 8 ? size - 8 : 0), node};
}

bool titleBefore(const TitleKey& a, const TitleKey& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  return a.node->titleText() < b.node->titleText();
}

}  // namespace

void Playlist::sortByTitle() {
  std::vector<TitleKey> keys;
  keys.reserve(static_cast<std::size_t>(songCount));
  walkChain(head, [&keys](SongNode* node) { keys.push_back(titleKey(node)); });
  // Titles are distinct, so any sort gives the exchange sort's result.
  std::sort(keys.begin(), keys.end(),  // a lambda, so that the comparison is inlined
            [](const TitleKey& a, const TitleKey& b) { return titleBefore(a, b); });
  std::vector<SongNode*> sorted(keys.size());
  std::transform(keys.begin(), keys.end(), sorted.begin(),
                 [](const TitleKey& key) { return key.node; });
  arrange(sorted);
}

void Playlist::sortByArtist() {
  std::vector<SongNode*> nodes;
  std::vector<std::string_view> artists;
  nodes.reserve(static_cast<std::size_t>(songCount));
  artists.reserve(static_cast<std::size_t>(songCount));
  for (SongNode* node = head; node != nullptr; node = node->next) {
    nodes.push_back(node);
    artists.push_back(node->artistText());
  }
  const std::vector<std::uint32_t> order = exchangeSortOrder(artists);
  std::vector<SongNode*> sorted(order.size());
  std::transform(order.begin(), order.end(), sorted.begin(),
                 [&](std::uint32_t position) { return nodes[position]; });
  arrange(sorted);
}
