#pragma once

#include <cstdint>

#include "console/collection_lookups.h"
#include "model/playlist.h"

// Menu options 5 and 6. Every outcome is one line on the console.

// Option 5: asks for a title and removes the song with exactly that title from the playlist at
// `index`, a position that selectPlaylist returned; "Error: Song not found." if there is none.
void removeSongFromPlaylist(const Playlists& playlists, std::uint32_t index);

// Option 6: asks for a source and a destination playlist and copies every song of the source
// whose title the destination lacks to the destination's end; the source keeps its songs.
// Returns false, having copied nothing, when standard input ended at either selection prompt:
// the session is then over.
bool moveSongs(Playlists& playlists, SelectionListing& listing);
