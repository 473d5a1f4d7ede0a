#pragma once

#include <cstdint>
#include <string_view>

#include "model/flat_hash_index.h"
#include "model/song_node.h"

struct TitleOfNode {
  std::string_view operator()(const SongNode* node) const { return node->titleText(); }
};

// A playlist's nodes by their songs' titles; the titles are read from the nodes themselves.
using TitleIndex = FlatHashIndex<SongNode*, TitleOfNode, nullptr>;

// A title with its hash, worked out once, for looking it up in many playlists.
struct HashedTitle {
  explicit HashedTitle(std::string_view text) : text(text), hash(TitleIndex::hashOf(text)) {}
  std::string_view text;
  std::uint64_t hash;
};
