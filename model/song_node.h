#pragma once

#include <utility>

#include "model/song.h"

// One link of a playlist's chain. The playlist owns its nodes; destroying a node destroys its
// song and never touches its neighbours.
struct SongNode {
  explicit SongNode(Song song) : song(std::move(song)) {}

  Song song;
  SongNode* prev = nullptr;
  SongNode* next = nullptr;
};
