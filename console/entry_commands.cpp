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

void addSongToPlaylist(const Playlists& playlists, std::uint32_t index, SongAnswers& answers) {
  // All three answers are taken before any is judged, even when one was too long to hold:
  // from a script, in one step where they are all at hand already.
  std::string_view given[3];
  if (answersAtHand(given, 3)) {
    takeAnswers(kSongQuestions, given, 3);
    addFromAnswers(*playlists[index], given[0], given[1], given[2], false);
    return;
  }
  bool dropped = false;
  promptReadingOn(kSongQuestions[0], answers.title, dropped);
  promptReadingOn(kSongQuestions[1], answers.artist, dropped);
  const std::string_view timeTemp = promptReadingOn(kSongQuestions[2], dropped);
  addFromAnswers(*playlists[index], answers.title, answers.artist, timeTemp, dropped);
}

bool addSongInOneStep(const Playlists& playlists, SelectionListing& listing) {
  std::string_view given[4];
  if (!answersAtHand(given, 4)) return false;
  const std::optional<std::uint32_t> index = playlistNamed(playlists, given[0]);
  if (!index) return false;  // the question is asked again: the usual way says how
  const std::string_view questions[] = {listing.text(), kSongQuestions[0], kSongQuestions[1],
                                        kSongQuestions[2]};
  takeAnswers(questions, given, 4);
  addFromAnswers(*playlists[*index], given[1], given[2], given[3], false);
  return true;
}
