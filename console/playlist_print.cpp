#include <charconv>
#include <ostream>
#include <string>
#include <string_view>

#include "model/playlist.h"

namespace {

// A field holds its text followed by spaces up to `width` bytes; a longer text is written
// whole and the next field starts right after it.
void appendField(std::string& row, std::string_view text, std::size_t width) {
  row.append(text);
  if (text.size() < width) row.append(width - text.size(), ' ');
}

// hours:minutes:seconds, in plain decimal.
std::string_view formatTime(const Time& time, char (&buffer)[40]) {
  char* end = buffer + sizeof buffer;
  char* at = std::to_chars(buffer, end, time.hours).ptr;
  *at++ = ':';
  at = std::to_chars(at, end, time.minutes).ptr;
  *at++ = ':';
  at = std::to_chars(at, end, time.seconds).ptr;
  return std::string_view(buffer, static_cast<std::size_t>(at - buffer));
}

}  // namespace

void Playlist::print(std::ostream& out) const {
  char timeText[40];
  out << "Playlist: " << title << " - Total Runtime: " << formatTime(totalRuntime, timeText)
      << "\n\n";
  // One row buffer serves every row, so a long table costs no allocation per song.
  std::string row;
  appendField(row, "Title", 50);
  appendField(row, "Artist", 20);
  appendField(row, "Runtime", 10);
  row += '\n';
  out << row;
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    row.clear();
    appendField(row, node->song.titleText(), 50);
    appendField(row, node->song.artistText(), 20);
    appendField(row, formatTime(node->song.getRuntime(), timeText), 10);
    row += '\n';
    out << row;
  }
}
