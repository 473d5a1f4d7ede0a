/*
 * Carries out the menu's song removal and its copying between playlists, turning each outcome into
 * a console message.
 */
#include "console/removal_commands.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "console/playlist_selection.h"

// The position is not checked here, so it must be below the number of playlists.
void removeSongFromPlaylist(const Playlists& playlists, std::uint32_t index) {
  show("\nREMOVE SONG\n");
  // An empty line is looked up like any other title.
  const std::string songTitle = prompt("Song title: ");
  if (playlists[index]->removeSong(songTitle)) {
    show("Song removed.\n");
  } else {
    show("Error: Song not found.\n");
  }
}

bool moveSongs(Playlists& playlists, SelectionListing& listing) {
  show("\nSELECTING SOURCE PLAY LIST\n");
  const std::optional<std::uint32_t> source = selectPlaylist(playlists, listing);
  if (!source) return false;
  show("\nSELECTING DESTINATION PLAY LIST\n");
  const std::optional<std::uint32_t> destination = selectPlaylist(playlists, listing);
  if (!destination) return false;
  // Positions are compared, not titles, so two playlists of the same title still count as
  // different.
  if (*source == *destination) {
    show("Error: Source and destination cannot be the same.\n");
    return true;
  }
  // Copying comes first, so a copy that throws announces no success.
  playlists[*source]->copySongsTo(*playlists[*destination]);
  show("Songs moved.\n");
  return true;
}
