#include "console/viewing_commands.h"

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "console/console.h"

void printPlaylistContents(const Playlists& playlists, std::uint32_t index) {
  show("\nPLAY LIST CONTENTS\n\n");
  playlists[index]->print(std::cout);
  show("\n");
}

void sortPlaylistByTitle(Playlists& playlists, std::uint32_t index) {
  show("\nSORTING PLAY LIST BY TITLE\n");
  playlists[index]->sortByTitle();
  show("\n");
  printPlaylistContents(playlists, index);  // allocates nothing, so cannot fail once sorted
}

void sortPlaylistByArtist(Playlists& playlists, std::uint32_t index) {
  show("\nSORTING PLAY LIST BY ARTIST\n");
  playlists[index]->sortByArtist();
  show("\n");
  printPlaylistContents(playlists, index);  // allocates nothing, so cannot fail once sorted
}

void findSong(const Playlists& playlists) {
  show("\nFIND SONG\n");
  // An empty line is looked up like any other title.
  const std::string songTitle = prompt("Song title: ");
  std::int32_t hits = 0;
  const HashedTitle wanted(songTitle);  // hashed once, however many playlists there are
  for (const Playlist* playlist : playlists) {
    if (playlist->hasSong(wanted)) {
      show("Song found at ");
      show(playlist->titleText());
      show(" play list.\n");
      ++hits;
    }
  }
  char line[32] = "Search hits: ";
  constexpr std::size_t kLabel = sizeof "Search hits: " - 1;
  char* const end = std::to_chars(line + kLabel, line + sizeof line - 1, hits).ptr;
  *end = '\n';
  show(std::string_view(line, static_cast<std::size_t>(end + 1 - line)));
}
