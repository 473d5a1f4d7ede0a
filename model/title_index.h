#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/flat_hash_index.h"
#include "model/song_node.h"

struct TitleOfNode {
  std::string_view operator()(const SongNode* node) const { return node->titleText(); }
};

// A playlist's nodes by their songs' titles; the titles are read from the nodes themselves.
using TitleIndex = FlatHashIndex<SongNode*, TitleOfNode, nullptr>;

// A title with its hash, worked out once: made from any text where a title is asked for, or
// made once and looked up in many playlists. It views the text, which must outlive it.
struct HashedTitle {
  HashedTitle(std::string_view text) : text(text), hash(TitleIndex::hashOf(text)) {}
  HashedTitle(const std::string& text) : HashedTitle(std::string_view(text)) {}
  HashedTitle(const char* text) : HashedTitle(std::string_view(text)) {}
  std::string_view text;
  KeyHash hash;
};
