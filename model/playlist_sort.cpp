#include <string>
#include <utility>

#include "model/playlist.h"

namespace {

// The exchange sort over the chain: each outer node ends up holding the smallest key that is
// left after it. Equal keys are never exchanged, so songs sharing a key come out in the order
// these exchanges leave, which is not their earlier order. std::string compares its bytes as
// unsigned values and puts a proper prefix first, which is the order the user sees.
template <typename Key>
void exchangeSort(SongNode* head, Key key) {
  for (SongNode* outer = head; outer != nullptr && outer->next != nullptr; outer = outer->next) {
    for (SongNode* inner = outer->next; inner != nullptr; inner = inner->next) {
      if (key(inner->song) < key(outer->song)) std::swap(outer->song, inner->song);
    }
  }
}

}  // namespace

void Playlist::sortByTitle() {
  exchangeSort(head, [](const Song& song) -> const std::string& { return song.titleText(); });
}

void Playlist::sortByArtist() {
  exchangeSort(head, [](const Song& song) -> const std::string& { return song.artistText(); });
}
