#include <charconv>
#include <cstring>
#include <ostream>

#include "model/chain_walk.h"
#include "model/playlist.h"
#include "text/block_writer.h"

namespace {

// hours:minutes:seconds, in plain decimal.
void writeTime(BlockWriter& writer, const Time& time) {
  writer.number(time.hours);
  writer.text(":");
  writer.number(time.minutes);
  writer.text(":");
  writer.number(time.seconds);
}

// `text` and blanks up to `width` bytes from `at`, for a text no longer than that; the end.
char* padded(char* at, std::string_view text, std::size_t width) {
  std::memcpy(at, text.data(), text.size());
  std::memset(at + text.size(), ' ', width - text.size());
  return at + width;
}

// The running-time cell from `at`, padded to 10 bytes unless it is longer; the end.
char* timeCell(char* at, const Time& time) {
  char* const start = at;
  at = std::to_chars(at, at + 11, time.hours).ptr;
  *at++ = ':';
  at = std::to_chars(at, at + 11, time.minutes).ptr;
  *at++ = ':';
  at = std::to_chars(at, at + 11, time.seconds).ptr;
  const auto length = static_cast<std::size_t>(at - start);
  if (length >= 10) return at;
  std::memset(at, ' ', 10 - length);
  return start + 10;
}

// The running-time cell, which is a field of 10 like the others: composed first, then padded.
void writeTimeField(BlockWriter& writer, const Time& time) {
  char cell[40];
  std::size_t length = 0;
  for (const std::int32_t part : {time.hours, time.minutes, time.seconds}) {
    if (length > 0) cell[length++] = ':';
    const char* end = std::to_chars(cell + length, cell + sizeof cell, part).ptr;
    length = static_cast<std::size_t>(end - cell);
  }
  writer.field(std::string_view(cell, length), 10);
}

}  // namespace

// Printing allocates nothing, so it cannot run out of memory after a sort has been done.
void Playlist::print(std::ostream& out) const {
  BlockWriter table(out);
  table.text("Playlist: ");
  table.text(title);
  table.text(" - Total Runtime: ");
  writeTime(table, totalRuntime);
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
      // The usual row, put together in the block in one step: 70 bytes of padded texts, a
      // time cell of at most 35 and the line feed.
      char* at = table.room(50 + 20 + 35 + 1);
      at = padded(at, songTitle, 50);
      at = padded(at, artist, 20);
      at = timeCell(at, node->runtime);
      *at++ = '\n';
      table.filled(at, true);
      return;
    }
    table.field(songTitle, 50);
    table.field(artist, 20);
    writeTimeField(table, node->runtime);
    table.endLine();
  });
}
