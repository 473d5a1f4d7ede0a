#include "console/playlist_selection.h"

#include <new>
#include <string_view>

#include "console/abandoned_command.h"
#include "console/console.h"
#include "model/flat_hash_index.h"
#include "text/leading_number.h"

std::optional<std::uint32_t> selectPlaylist(const Playlists& playlists, SelectionListing& listing) {
  std::string_view question = listing.text();  // the heading, every playlist and the question
  for (;;) {
    std::optional<std::string_view> tempOption;
    try {
      tempOption = promptForLine(question);
    } catch (const std::bad_alloc&) {
      // The answer was too long to hold and is gone; the next line answers the same question.
      reportOutOfMemory();
      question = "Option: ";
      continue;
    }
    if (!tempOption) return std::nullopt;
    if (const std::optional<std::uint32_t> option = playlistNamed(playlists, *tempOption)) {
      return option;
    }
    question = "Error: Invalid playlist.\nOption: ";
  }
}

std::optional<std::uint32_t> playlistNamed(const Playlists& playlists, std::string_view answer) {
  // A line that holds no number is refused rather than taken as 0.
  const std::uint32_t option = leadingNumber(answer, kNoPosition);
  if (option < playlists.size()) return option;
  return std::nullopt;
}
