#pragma once

#include <cstdint>
#include <utility>

#include "model/song.h"

// One link of a playlist's chain. The playlist owns its nodes; destroying a node destroys its
// song and never touches its neighbours. The title's hash is kept beside it, so that copying
// the song into another playlist needs no second hashing.
struct SongNode {
  SongNode(Song song, std::uint64_t titleHash) : song(std::move(song)), titleHash(titleHash) {}

  Song song;
  std::uint64_t titleHash;
  SongNode* prev = nullptr;
  SongNode* next = nullptr;
};
