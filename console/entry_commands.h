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

// Room for the answers option 8 reads before its last, the time line; kept by the session, so
// that one add after another allocates nothing for them.
struct SongAnswers {
  std::string room[4];
};

// Option 8: asks which playlist, as selectPlaylist does (through `listing`), then for a title,
// an artist and a time line, and adds the song to that playlist; all four in one step where a
// script has them at hand (console/console.h, promptForAnswers). Refuses an empty title or
// artist ("Error: Title and/or Artist empty."), an unreadable time line ("Error: Invalid
// time.") and a title the playlist already has ("Error: Duplicate song."). False, with
// nothing added, when standard input ended at the playlist's question, which ends the session.
bool addSongToPlaylist(const Playlists& playlists, SelectionListing& listing, SongAnswers& answers);
