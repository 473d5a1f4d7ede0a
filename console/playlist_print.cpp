#include <cstring>
#include <ostream>

#include "model/chain_walk.h"
#include "model/playlist.h"
#include "text/block_writer.h"

namespace {

// `text` and blanks up to `width` bytes from `at`, for a text no longer than that; the end.
char* padded(char* at, std::string_view text, std::size_t width) {
  std::memcpy(at, text.data(), text.size());
  std::memset(at + text.size(), ' ', width - text.size());
  return at + width;
}

// The running-time cell from `at`, a field of 10 like the others: padded to 10 bytes unless it
// is longer; the end.
char* timeCell(char* at, const Time& time) {
  char* const start = at;
  at = writeTimeText(at, time);
  const auto length = static_cast<std::size_t>(at - start);
  if (length >= 10) return at;
  std::memset(at, ' ', 10 - length);
  return start + 10;
}

}  // namespace

// Printing allocates nothing, so it cannot run out of memory after a sort has been done.
void Playlist::print(std::ostream& out) const {
  BlockWriter table(out);
  table.text("Playlist: ");
  table.text(title);
  table.text(" - Total Runtime: ");
  table.filled(writeTimeText(table.room(kLongestTimeText), totalRuntime), false);
  table.endLine();
  table.endLine();
  table.field("Title", 50);
  table.field("Artist", 20);
  table.field("Runtime", 10);
  table.endLine();
  walkChain(head, [&table](const SongNode* node) {
    const std::string_view songTitle = node->titleText();
    const std::string_view artist = node->artistText();
    if (songTitle.size() <= 50 && artist.size() <= 20) {
      // The usual row, put together in the block in one step: 70 bytes of padded texts, the
      // time cell and the line feed.
      char* at = table.room(50 + 20 + kLongestTimeText + 1);
      at = padded(at, songTitle, 50);
      at = padded(at, artist, 20);
      at = timeCell(at, node->runtime);
      *at++ = '\n';
      table.filled(at, true);
      return;
    }
    table.field(songTitle, 50);
    table.field(artist, 20);
    table.filled(timeCell(table.room(kLongestTimeText), node->runtime), false);
    table.endLine();
  });
}
