#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/keyed_hash.h"
#include "model/song.h"
#include "model/time.h"

// One link of a playlist's chain, holding one song. Its title and artist lie side by side in
// the playlist's own text store (model/song_store.h), so a node is 48 bytes (36 where a
// pointer takes 4) and a walk over a laid-out chain goes forward through memory. Each text is
// at most kLongestSongText bytes, so that 32 bits hold its length. The title's hash is kept
// beside it, so that copying the song into another playlist or moving the node needs no second
// hashing. Nodes are plain values that the store hands out and takes back; they are never
// built one by one.
struct SongNode {
  std::string_view titleText() const { return {text, titleLength}; }
  std::string_view artistText() const { return {text + titleLength, artistLength}; }
  // The song as a value of its own: a copy, so changing it never changes the playlist.
  Song song() const { return Song(std::string(titleText()), std::string(artistText()), runtime); }

  const char* text;  // the title's bytes, then the artist's
  std::uint32_t titleLength;
  std::uint32_t artistLength;
  Time runtime;
  KeyHash titleHash;
  SongNode* prev;
  SongNode* next;
};
static_assert(sizeof(SongNode) == 3 * sizeof(void*) + 24, "a node holds no padding");

// The longest title, or artist, that a node holds.
constexpr std::size_t kLongestSongText = 0xFFFFFFFFU;
