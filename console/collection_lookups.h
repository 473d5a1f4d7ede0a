#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/flat_hash_index.h"
#include "model/playlist.h"

// What the commands look up in the collection over and over, kept beside it. The collection
// only ever grows at its end, so each of these catches up with it whenever it is asked, and
// needs no word from whoever appended. Both hold on to the collection they are made for.

// The playlists' titles, so that a taken title is found in constant expected time.
class PlaylistTitles {
 public:
  explicit PlaylistTitles(const Playlists& playlists)
      : playlists(playlists), index(TitleAt{&playlists}) {}

  // Whether a playlist has exactly this title (byte for byte; case and blanks count).
  bool taken(std::string_view title);

 private:
  struct TitleAt {
    const Playlists* playlists = nullptr;
    std::string_view operator()(std::uint32_t position) const {
      return (*playlists)[position]->titleText();
    }
  };

  const Playlists& playlists;
  std::size_t known = 0;  // the positions below this are in the index
  FlatHashIndex<std::uint32_t, TitleAt, kNoPosition> index;
};

// What the selection prompt shows: its heading, a line "position - title" for each playlist and
// the question, as one text.
class SelectionListing {
 public:
  explicit SelectionListing(const Playlists& playlists) : playlists(playlists) {}

  const std::string& text() {
    return known == playlists.size() && !lines.empty() ? lines : catchUp();
  }

 private:
  const std::string& catchUp();  // lists the playlists appended since the last call

  const Playlists& playlists;
  std::size_t known = 0;  // the playlists below this are listed
  std::string lines;
};
