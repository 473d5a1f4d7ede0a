/*
 * Renders a playlist as text, so that comparing one string checks order, links and count together.
 * Nothing here changes the list.
 */
#include "tests/playlist_test_util.h"

#include <sstream>

// Fields are not zero-padded: 0 hours, 4 minutes and 5 seconds give "0:4:5".
std::string show(const Time& time) {
  std::ostringstream out;
  out << time.hours << ':' << time.minutes << ':' << time.seconds;
  return out.str();
}

std::string chain(const Playlist& list) {
  std::ostringstream out;
  int forward = 0;
  for (const SongNode* node = list.getHead(); node != nullptr; node = node->next, ++forward) {
    if (forward > 0) out << ' ';
    out << node->song().getTitle();
    // The mark follows the node whose successor does not point back, as in "A(broken next) B".
    if (node->next != nullptr && node->next->prev != node) out << "(broken next)";
  }
  // Written even for an empty list, which gives " /".
  out << " /";
  for (const SongNode* node = list.getTail(); node != nullptr; node = node->prev) {
    out << ' ' << node->song().getTitle();
  }
  if (list.getHead() != nullptr && list.getHead()->prev != nullptr) out << " (head has prev)";
  if (list.getTail() != nullptr && list.getTail()->next != nullptr) out << " (tail has next)";
  // Catches a list where just one end is null.
  if ((list.getHead() == nullptr) != (list.getTail() == nullptr)) out << " (head/tail)";
  if (forward != list.getSongCount()) out << " (songCount " << list.getSongCount() << ')';
  return out.str();
}

std::string songs(const Playlist& list) {
  std::ostringstream out;
  for (const SongNode* node = list.getHead(); node != nullptr; node = node->next) {
    if (node != list.getHead()) out << ' ';
    out << node->song().getTitle() << '|' << node->song().getArtist() << '|'
        << show(node->song().getRuntime());
  }
  return out.str();
}
