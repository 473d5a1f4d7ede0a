#include "console/viewing_commands.h"

#include <iostream>
#include <string>

#include "console/console.h"

void printPlaylistContents(const Playlists& playlists, std::uint32_t index) {
  std::cout << "\nPLAY LIST CONTENTS\n\n";
  playlists[index]->print(std::cout);
  std::cout << '\n';
}

void sortPlaylistByTitle(Playlists& playlists, std::uint32_t index) {
  std::cout << "\nSORTING PLAY LIST BY TITLE\n";
  playlists[index]->sortByTitle();
  std::cout << '\n';
  printPlaylistContents(playlists, index);  // allocates nothing, so cannot fail once sorted
}

void sortPlaylistByArtist(Playlists& playlists, std::uint32_t index) {
  std::cout << "\nSORTING PLAY LIST BY ARTIST\n";
  playlists[index]->sortByArtist();
  std::cout << '\n';
  printPlaylistContents(playlists, index);  // allocates nothing, so cannot fail once sorted
}

void findSong(const Playlists& playlists) {
  std::cout << "\nFIND SONG\n";
  // An empty line is looked up like any other title.
  const std::string songTitle = prompt("Song title: ");
  std::int32_t hits = 0;
  const HashedTitle wanted(songTitle);  // hashed once, however many playlists there are
  for (const Playlist* playlist : playlists) {
    if (playlist->hasSong(wanted)) {
      std::cout << "Song found at " << playlist->titleText() << " play list.\n";
      ++hits;
    }
  }
  std::cout << "Search hits: " << hits << '\n';
}
