#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/flat_hash_index.h"
#include "model/song_node.h"
#include "model/song_store.h"

// The title of the node with this number in `store`.
struct TitleOfNumber {
  const SongStore* store = nullptr;
  std::string_view operator()(std::uint32_t number) const {
    return store->numbered(number)->titleText();
  }
};

// A playlist's nodes, by their numbers in its store (model/song_store.h), found by their songs'
// titles; the titles are read from the nodes themselves. A slot takes 8 bytes.
using TitleIndex = FlatHashIndex<std::uint32_t, TitleOfNumber, kNoPosition>;

// A title with its hash, worked out once: made from any text where a title is asked for, or
// made once and looked up in many playlists. It views the text, which must outlive it.
struct HashedTitle {
  HashedTitle(std::string_view text) : text(text), hash(TitleIndex::hashOf(text)) {}
  HashedTitle(const std::string& text) : HashedTitle(std::string_view(text)) {}
  HashedTitle(const char* text) : HashedTitle(std::string_view(text)) {}
  std::string_view text;
  KeyHash hash;
};
