#include <iomanip>
#include <ostream>
#include <sstream>

#include "model/playlist.h"

namespace {

// A field holds its text followed by spaces up to `width` bytes; a longer text is written
// whole and the next field starts right after it.
std::ostream& field(std::ostream& out, const std::string& text, int width) {
  return out << std::left << std::setw(width) << text;
}

std::string showTime(const Time& time) {
  std::ostringstream ss;
  ss << time.hours << ':' << time.minutes << ':' << time.seconds;
  return ss.str();
}

}  // namespace

void Playlist::print(std::ostream& out) const {
  out << "Playlist: " << title << " - Total Runtime: " << showTime(totalRuntime) << std::endl;
  out << std::endl;
  field(out, "Title", 50);
  field(out, "Artist", 20);
  field(out, "Runtime", 10) << std::endl;
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    field(out, node->song.titleText(), 50);
    field(out, node->song.artistText(), 20);
    field(out, showTime(node->song.getRuntime()), 10) << std::endl;
  }
}
