#pragma once

#include <iosfwd>

#include "model/playlist.h"

// The whole export file: each playlist's block (Playlist::writeTo) and an empty line after it,
// in collection order.
void writePlaylists(const Playlists& playlists, std::ostream& out);
