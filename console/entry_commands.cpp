#include "console/entry_commands.h"

#include <new>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/time_line.h"

void createPlaylist(Playlists& playlists, PlaylistTitles& titles) {
  show("\nCREATE PLAY LIST\n");
  const std::string title = prompt("Play list title: ");
  if (title.empty()) {
    show("Error: Empty title.\n");
    return;
  }
  if (titles.taken(title)) {
    show("Error: Duplicate title.\n");
    return;
  }
  // Room first, so that once the playlist exists nothing can fail; grown by doubling, as
  // push_back would, so that many playlists cost no more than they must.
  if (playlists.size() == playlists.capacity()) playlists.reserve(2 * playlists.size() + 1);
  playlists.push_back(new Playlist(title));
  show("Play list added.\n");
}

void addSongToPlaylist(Playlists& playlists, std::uint32_t index, SongAnswers& answers) {
  // All three answers are taken before any is judged, even when one was too long to hold.
  std::string& title = answers.title;
  std::string& artist = answers.artist;
  bool dropped = false;
  promptReadingOn("\nADD SONG\nTitle: ", title, dropped);
  promptReadingOn("Artist: ", artist, dropped);
  const std::string_view timeTemp =
      promptReadingOn("Time (hours <space> minutes <space> seconds): ", dropped);
  if (dropped) throw std::bad_alloc();
  if (title.empty() || artist.empty()) {
    show("Error: Title and/or Artist empty.\n");
    return;
  }
  const std::optional<Time> time = readTimeLine(timeTemp);
  if (!time) {
    show("Error: Invalid time.\n");
    return;
  }
  if (playlists[index]->addSong(title, artist, *time)) {
    show("Song added.\n");
  } else {
    show("Error: Duplicate song.\n");
  }
}
