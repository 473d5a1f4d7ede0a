#include "console/viewing_commands.h"

#include <iostream>
#include <string>

#include "console/input.h"

void printPlaylistContents(Playlists playlists, std::uint32_t index) {
  std::cout << std::endl << "PLAY LIST CONTENTS" << std::endl << std::endl;
  playlists[index]->print(std::cout);
  std::cout << std::endl;
}

void sortPlaylistByTitle(Playlists& playlists, std::uint32_t index) {
  std::cout << std::endl << "SORTING PLAY LIST BY TITLE" << std::endl;
  playlists[index]->sortByTitle();
  std::cout << std::endl;
  printPlaylistContents(playlists, index);
}

void sortPlaylistByArtist(Playlists& playlists, std::uint32_t index) {
  std::cout << std::endl << "SORTING PLAY LIST BY ARTIST" << std::endl;
  playlists[index]->sortByArtist();
  std::cout << std::endl;
  printPlaylistContents(playlists, index);
}

void findSong(Playlists playlists) {
  std::cout << std::endl << "FIND SONG" << std::endl;
  // An empty line is looked up like any other title.
  const std::string songTitle = prompt("Song title: ");
  std::int32_t hits = 0;
  for (const Playlist* playlist : playlists) {
    if (playlist->hasSong(songTitle)) {
      std::cout << "Song found at " << playlist->getTitle() << " play list." << std::endl;
      ++hits;
    }
  }
  std::cout << "Search hits: " << hits << std::endl;
}
