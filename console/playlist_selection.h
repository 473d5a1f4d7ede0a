#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/collection_lookups.h"
#include "console/console.h"
#include "model/playlist.h"

// Lists every playlist as "position - title" and asks until a position below their number is
// typed, which it returns. A line without a number, a number of 2^32 or more and a position
// with no playlist are refused alike ("Error: Invalid playlist.") and only the prompt is
// repeated; so is an answer too long to hold in memory ("Error: Not enough memory."). Returns
// std::nullopt once standard input has ended: the caller then ends the session, as the menu's
// choice 0 does.
// The listing comes from `listing`, which is kept for the collection.
std::optional<std::uint32_t> selectPlaylist(const Playlists& playlists, SelectionListing& listing);

// The selection's question as a command's first (console/console.h, promptForAnswers): an
// answer is taken where it names a playlist that is there, whose position `chosen` keeps.
class PlaylistChoice final : public ChoiceCheck {
 public:
  explicit PlaylistChoice(const Playlists& playlists)
      : ChoiceCheck("Error: Invalid playlist.\nOption: ", "Option: "), playlists(playlists) {}
  bool accepts(std::string_view answer) override;

  std::uint32_t chosen = 0;

 private:
  const Playlists& playlists;
};
