#include "console/collection_lookups.h"

#include <charconv>

// When memory runs out on the way, what has been added stays, and the rest is added next time.

bool PlaylistTitles::taken(std::string_view title) {
  for (; known < playlists.size(); ++known) index.insert(static_cast<std::uint32_t>(known));
  return index.find(title) != 0xFFFFFFFFU;
}

const std::string& SelectionListing::catchUp() {
  if (lines.empty()) lines = "\nSELECT A PLAY LIST: \n";
  for (; known < playlists.size(); ++known) {
    char position[24];  // the number, then the rest
    const char* end = std::to_chars(position, position + sizeof position, known).ptr;
    const std::size_t before = lines.size();
    try {
      lines.append(position, static_cast<std::size_t>(end - position))
          .append(" - ")
          .append(playlists[known]->titleText()) += '\n';
    } catch (...) {
      lines.resize(before);  // no line is ever listed in part
      throw;
    }
  }
  return lines;
}
