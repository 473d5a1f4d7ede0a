#include "console/entry_commands.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/playlist_selection.h"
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

namespace {

constexpr std::string_view kSongQuestions[] = {
    "\nADD SONG\nTitle: ", "Artist: ", "Time (hours <space> minutes <space> seconds): "};

// Option 8 once its three answers are read, whichever way they were: the checks and the one
// message. `dropped`: an answer was too long to hold.
void addFromAnswers(Playlist& playlist, std::string_view title, std::string_view artist,
                    std::string_view timeTemp, bool dropped) {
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
  if (playlist.addSong(title, artist, *time)) {
    show("Song added.\n");
  } else {
    show("Error: Duplicate song.\n");
  }
}

}  // namespace

bool addSongToPlaylist(const Playlists& playlists, SelectionListing& listing,
                       SongAnswers& answers) {
  // All four answers are taken before any of the song's is judged, even when one was too long
  // to hold.
  const std::string_view questions[] = {listing.text(), kSongQuestions[0], kSongQuestions[1],
                                        kSongQuestions[2]};
  std::string_view given[4];
  PlaylistChoice choice(playlists);
  bool dropped = false;
  if (!promptForAnswers(questions, 4, given, answers.room, dropped, &choice)) return false;
  addFromAnswers(*playlists[choice.chosen], given[1], given[2], given[3], dropped);
  return true;
}
