#pragma once

#include <cstdint>
#include <string>

#include "console/collection_lookups.h"
#include "model/playlist.h"

// Menu options 7 and 8. Every outcome is one line on the console. When memory runs out, they
// change nothing and throw std::bad_alloc, having read every line they read otherwise.

// Option 7: asks for a title and appends a new, empty playlist with it. Refuses an empty title
// ("Error: Empty title.") and one that a playlist already has ("Error: Duplicate title.").
// `titles` is kept for the collection.
void createPlaylist(Playlists& playlists, PlaylistTitles& titles);

// Room for option 8's title and artist, which it reads before the time line; kept by the
// session, so that one add after another allocates nothing for them.
struct SongAnswers {
  std::string title;
  std::string artist;
};

// Option 8: asks for a title, an artist and a time line, then adds the song to the playlist at
// `index`, a position that selectPlaylist returned. Refuses an empty title or artist ("Error:
// Title and/or Artist empty."), an unreadable time line ("Error: Invalid time.") and a title
// the playlist already has ("Error: Duplicate song."). The answers are read into `answers`.
void addSongToPlaylist(const Playlists& playlists, std::uint32_t index, SongAnswers& answers);
// The same, its playlist's question (selectPlaylist's, through `listing`) included, in one
// step where a script has every answer at hand already and the playlist it names is there:
// the same bytes out as asked one by one, and true. Otherwise false, with nothing read or
// written.
bool addSongInOneStep(const Playlists& playlists, SelectionListing& listing);
