#pragma once

#include <iosfwd>

#include "model/playlist.h"

// Menu option 9: asks for a file name and writes every playlist to that file, in collection
// order, each block followed by an empty line; an existing file is replaced. Reports "Error:
// Empty filename." for an empty name and "Error: Cannot write file." when the file cannot be
// created or any write, flush or close fails; the playlists are never changed.
void writePlaylistsToFile(Playlists& playlists);

// The whole export file: each playlist's block (Playlist::writeTo) and an empty line after it.
void writePlaylists(const Playlists& playlists, std::ostream& out);
