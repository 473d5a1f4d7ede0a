#include "model/playlist.h"

#include <utility>

Playlist::Playlist(std::string title) : title(std::move(title)) {}

Playlist::~Playlist() {
  SongNode* node = head;
  while (node != nullptr) {
    SongNode* next = node->next;
    delete node;
    node = next;
  }
}

SongNode* Playlist::findNode(std::string_view wanted) const {
  // Titles are compared byte for byte; case and blanks count.
  const auto found = index.find(wanted);
  return found == index.end() ? nullptr : found->second;
}

bool Playlist::hasSong(std::string wanted) const { return findNode(wanted) != nullptr; }

bool Playlist::addSong(Song song) {
  if (findNode(song.titleText()) != nullptr) return false;
  const Time runtime = song.getRuntime();
  auto* node = new SongNode(std::move(song));
  index.emplace(node->song.titleText(), node);
  if (head == nullptr) {
    head = node;
  } else {
    tail->next = node;
    node->prev = tail;
  }
  tail = node;
  ++songCount;
  totalRuntime = totalRuntime + runtime;
  return true;
}

bool Playlist::removeSong(std::string wanted) {
  const auto found = index.find(wanted);
  if (found == index.end()) return false;
  SongNode* node = found->second;
  index.erase(found);
  (node->prev != nullptr ? node->prev->next : head) = node->next;
  (node->next != nullptr ? node->next->prev : tail) = node->prev;
  --songCount;
  // The total is rebuilt from whole seconds, so it comes out normalised again.
  const std::int64_t remaining =
      std::int64_t{totalRuntime.toSeconds()} - node->song.getRuntime().toSeconds();
  totalRuntime = Time(clampToInt32(remaining));
  delete node;
  return true;
}

void Playlist::copySongsTo(Playlist& destination) const {
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    // A title already there is skipped without a word, and without copying the song.
    if (destination.findNode(node->song.titleText()) == nullptr) destination.addSong(node->song);
  }
}
