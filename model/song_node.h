#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/song.h"
#include "model/time.h"

// One link of a playlist's chain, holding one song. Its title and artist lie side by side in
// the playlist's own text store (model/song_store.h), so a node is 64 bytes and a walk over a
// laid-out chain goes forward through memory. The title's hash is kept beside it, so that
// copying the song into another playlist or moving the node needs no second hashing. Nodes
// are plain values that the store hands out and takes back; they are never built one by one.
struct SongNode {
  std::string_view titleText() const { return {text, titleLength}; }
  std::string_view artistText() const { return {text + titleLength, artistLength}; }
  // The song as a value of its own: a copy, so changing it never changes the playlist.
  Song song() const { return Song(std::string(titleText()), std::string(artistText()), runtime); }

  const char* text;  // the title's bytes, then the artist's
  std::size_t titleLength;
  std::size_t artistLength;
  Time runtime;
  std::uint64_t titleHash;
  SongNode* prev;
  SongNode* next;
};
