#pragma once

#include <string_view>

#include "model/flat_hash_index.h"
#include "model/song_node.h"

struct TitleOfNode {
  std::string_view operator()(const SongNode* node) const { return node->song.titleText(); }
};

// A playlist's nodes by their songs' titles; the titles are read from the nodes themselves.
using TitleIndex = FlatHashIndex<SongNode*, TitleOfNode, nullptr>;
