#include "console/viewing_commands.h"

#include <iostream>
#include <string>
#include <utility>

#include "console/input.h"

void printPlaylistContents(Playlists playlists, std::uint32_t index) {
  std::cout << "\nPLAY LIST CONTENTS\n\n";
  playlists[index]->print(std::cout);
  std::cout << '\n';
}

void sortPlaylistByTitle(Playlists& playlists, std::uint32_t index) {
  std::cout << "\nSORTING PLAY LIST BY TITLE\n";
  Playlists shown = playlists;  // taken first: once the playlist is sorted, nothing may fail
  playlists[index]->sortByTitle();
  std::cout << '\n';
  printPlaylistContents(std::move(shown), index);
}

void sortPlaylistByArtist(Playlists& playlists, std::uint32_t index) {
  std::cout << "\nSORTING PLAY LIST BY ARTIST\n";
  Playlists shown = playlists;  // taken first: once the playlist is sorted, nothing may fail
  playlists[index]->sortByArtist();
  std::cout << '\n';
  printPlaylistContents(std::move(shown), index);
}

// The handlers that only read the collection get their own copy of it, a few pointers.
void findSong(Playlists playlists) {  // NOLINT(performance-unnecessary-value-param)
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
