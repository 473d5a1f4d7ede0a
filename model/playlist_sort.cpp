#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/chain_walk.h"
#include "model/exchange_order.h"
#include "model/key_ranks.h"
#include "model/playlist.h"
#include "model/prefix_sort.h"
#include "model/text_prefix.h"

namespace {

// A title's first 16 bytes (model/text_prefix.h) beside its node.
struct TitleKey {
  TextPrefix prefix;
  SongNode* node;
};

TitleKey titleKey(SongNode* node) { return {textPrefix(node->titleText()), node}; }

// The nodes of `count` titles alike in their first 16 bytes, from `keys` on, into `sorted` in
// their order, 16 bytes at a time past those, as keys are ranked (model/key_ranks.h): distinct
// titles have distinct ranks.
void orderAlike(const TitleKey* keys, std::size_t count, SongNode** sorted) {
  std::vector<std::string_view> titles(count);
  for (std::size_t i = 0; i < count; ++i) titles[i] = keys[i].node->titleText();
  const KeyRanks ranks = rankKeys(titles);
  for (std::size_t i = 0; i < count; ++i) sorted[ranks.rankOf[i]] = keys[i].node;
}

}  // namespace

void Playlist::sortByTitle() {
  std::vector<TitleKey> keys;
  keys.reserve(static_cast<std::size_t>(songCount));
  walkChain(head, [&keys](SongNode* node) { keys.push_back(titleKey(node)); });
  // Titles are distinct, so any sort gives the exchange sort's result. Memory running out on
  // the way leaves the playlist as it was: only the keys, the sort's own, have moved.
  {
    std::vector<TitleKey> spare(keys.size() < kFewestSortedByBytes ? 0 : keys.size());
    sortByPrefix(keys.data(), spare.data(), keys.size());
  }
  std::vector<SongNode*> sorted(keys.size());
  for (std::size_t first = 0; first < keys.size();) {
    std::size_t last = first + 1;
    while (last < keys.size() && comparePrefixes(keys[last].prefix, keys[first].prefix) == 0) {
      ++last;
    }
    if (last - first == 1) {
      sorted[first] = keys[first].node;
    } else {
      orderAlike(keys.data() + first, last - first, sorted.data() + first);
    }
    first = last;
  }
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
