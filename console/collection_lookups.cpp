#include "console/collection_lookups.h"

#include <charconv>

// When memory runs out on the way, what has been added stays, and the rest is added next time.

bool PlaylistTitles::taken(std::string_view title) {
  for (; known < playlists.size(); ++known) index.insert(static_cast<std::uint32_t>(known));
  return index.find(title) != kNoPosition;
}

const std::string& SelectionListing::catchUp() {
  constexpr std::string_view kPrompt = "Option: ";
  if (lines.empty()) lines = "\nSELECT A PLAY LIST: \nOption: ";
  // The new lines go before the question. No line is ever listed in part.
  lines.resize(lines.size() - kPrompt.size());
  for (; known < playlists.size(); ++known) {
    char position[24];  // the number, then the rest
    const char* end = std::to_chars(position, position + sizeof position, known).ptr;
    const std::string_view title = playlists[known]->titleText();
    const auto digits = static_cast<std::size_t>(end - position);
    try {
      // Room for the line and the question after it, first: should there be none, nothing
      // has changed, and the room taken last time still holds the question.
      lines.reserve(lines.size() + digits + 3 + title.size() + 1 + kPrompt.size());
    } catch (...) {
      lines += kPrompt;
      throw;
    }
    lines.append(position, digits).append(" - ").append(title) += '\n';
  }
  lines += kPrompt;  // into room reserved for it
  return lines;
}
