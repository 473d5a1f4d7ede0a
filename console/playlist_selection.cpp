#include "console/playlist_selection.h"

#include <string_view>

#include "console/console.h"
#include "model/no_position.h"
#include "text/leading_number.h"

std::optional<std::uint32_t> selectPlaylist(const Playlists& playlists, SelectionListing& listing) {
  // The heading, every playlist and the question.
  const std::string_view question = listing.text();
  PlaylistChoice choice(playlists);
  std::string_view answer;
  bool dropped = false;
  if (!promptForAnswers(&question, 1, &answer, nullptr, dropped, &choice)) return std::nullopt;
  return choice.chosen;
}

bool PlaylistChoice::accepts(std::string_view answer) {
  // A line that holds no number is refused rather than taken as 0.
  const std::uint32_t option = leadingNumber(answer, kNoPosition);
  if (option >= playlists.size()) return false;
  chosen = option;
  return true;
}
