#include "console/entry_commands.h"

#include <iostream>
#include <optional>
#include <string>

#include "console/input.h"
#include "console/time_line.h"

void createPlaylist(Playlists& playlists) {
  std::cout << std::endl << "CREATE PLAY LIST" << std::endl;
  const std::string title = prompt("Play list title: ");
  if (title.empty()) {
    std::cout << "Error: Empty title." << std::endl;
    return;
  }
  // Titles are compared byte for byte; case and blanks count.
  for (const Playlist* playlist : playlists) {
    if (playlist->getTitle() == title) {
      std::cout << "Error: Duplicate title." << std::endl;
      return;
    }
  }
  playlists.push_back(new Playlist(title));
  std::cout << "Play list added." << std::endl;
}

void addSongToPlaylist(Playlists& playlists, std::uint32_t index) {
  std::cout << std::endl << "ADD SONG" << std::endl;
  // All three answers are taken before any is judged.
  const std::string title = prompt("Title: ");
  const std::string artist = prompt("Artist: ");
  const std::string timeTemp = prompt("Time (hours <space> minutes <space> seconds): ");
  if (title.empty() || artist.empty()) {
    std::cout << "Error: Title and/or Artist empty." << std::endl;
    return;
  }
  const std::optional<Time> time = readTimeLine(timeTemp);
  if (!time) {
    std::cout << "Error: Invalid time." << std::endl;
    return;
  }
  if (playlists[index]->addSong(Song(title, artist, *time))) {
    std::cout << "Song added." << std::endl;
  } else {
    std::cout << "Error: Duplicate song." << std::endl;
  }
}
