#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/collection_lookups.h"
#include "model/playlist.h"

// Lists every playlist as "position - title" and asks until a position below their number is
// typed, which it returns. A line without a number, a number of 2^32 or more and a position
// with no playlist are refused alike ("Error: Invalid playlist.") and only the prompt is
// repeated; so is an answer too long to hold in memory ("Error: Not enough memory."). Returns
// std::nullopt once standard input has ended: the caller then ends the session, as the menu's
// choice 0 does.
// The listing comes from `listing`, which is kept for the collection.
std::optional<std::uint32_t> selectPlaylist(const Playlists& playlists, SelectionListing& listing);

// The position an answer to the selection's question names, if a playlist is there.
std::optional<std::uint32_t> playlistNamed(const Playlists& playlists, std::string_view answer);
