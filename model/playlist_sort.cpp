#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "model/exchange_order.h"
#include "model/playlist.h"

void Playlist::sortByTitle() {
  std::vector<std::string_view> titles;
  titles.reserve(index.size());
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    titles.push_back(node->song.titleText());
  }
  // Titles are distinct, so any sort gives the exchange sort's result.
  std::vector<std::uint32_t> order(titles.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return titles[a] < titles[b]; });
  reorder(std::move(order));
}

void Playlist::sortByArtist() {
  std::vector<std::string_view> artists;
  artists.reserve(index.size());
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    artists.push_back(node->song.artistText());
  }
  reorder(exchangeSortOrder(artists));
}

void Playlist::reorder(std::vector<std::uint32_t> order) {
  std::vector<SongNode*> nodes;
  nodes.reserve(order.size());
  for (SongNode* node = head; node != nullptr; node = node->next) nodes.push_back(node);
  // Follow each cycle of the permutation once, holding one song aside; a finished position
  // points at itself.
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Song held = std::move(nodes[start]->song);
    std::uint32_t at = start;
    while (order[at] != start) {
      const std::uint32_t from = order[at];
      nodes[at]->song = std::move(nodes[from]->song);
      order[at] = at;
      at = from;
    }
    nodes[at]->song = std::move(held);
    order[at] = at;
  }
  index.clear();
  index.reserve(nodes.size());
  for (SongNode* node : nodes) index.emplace(node->song.titleText(), node);
}
