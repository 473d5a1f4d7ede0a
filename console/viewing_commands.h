#pragma once

#include <cstdint>

#include "model/playlist.h"

// Menu options 1 to 4. `index` is a position that selectPlaylist returned, so it is valid.
// Options 1 and 4 see the collection through a const reference, as its own copy would let
// them: they may change its playlists, never add or drop one, and no copy of thousands of
// pointers is made. The sorts take it by reference.

// Option 1: the heading "PLAY LIST CONTENTS", the playlist's table and an empty line.
void printPlaylistContents(const Playlists& playlists, std::uint32_t index);
// Options 2 and 3: sort the playlist for good, then show it as option 1 does.
void sortPlaylistByTitle(Playlists& playlists, std::uint32_t index);
void sortPlaylistByArtist(Playlists& playlists, std::uint32_t index);
// Option 4: asks for a title and names every playlist that holds exactly that title.
void findSong(const Playlists& playlists);
