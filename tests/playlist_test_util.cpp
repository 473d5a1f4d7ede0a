#include "tests/playlist_test_util.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <utility>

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

std::vector<std::string> keysAlikeFor(std::size_t shared, std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string base;
  for (std::size_t i = 0; i < shared; ++i) base += static_cast<char>('a' + random() % 26);
  const std::string nul(1, '\0');
  std::vector<std::string> keys = {base, base + nul, base + nul + nul, base + "a" + nul,
                                   base + "\xFF"};
  if (shared > 0) {
    keys.push_back(base.substr(0, shared - 1));
    for (const int step : {-1, 1}) {
      std::string other = base;
      other.back() = static_cast<char>(other.back() + step);
      keys.push_back(other);
      keys.push_back(other + "a");
    }
  }
  const std::string tails(
      "\0\x01"
      "a\x7F\x80\xFF",
      6);
  for (std::size_t i = 0; i < count; ++i) {
    std::string key = base;
    for (std::size_t n = random() % 4; n > 0; --n) key += tails[random() % tails.size()];
    keys.push_back(std::move(key));
  }
  std::shuffle(keys.begin(), keys.end(), random);
  return keys;
}
