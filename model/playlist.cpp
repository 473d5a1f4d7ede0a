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

SongNode* Playlist::findNode(const std::string& wanted) const {
  // Titles are compared byte for byte; case and blanks count.
  for (SongNode* node = head; node != nullptr; node = node->next) {
    if (node->song.titleText() == wanted) return node;
  }
  return nullptr;
}

bool Playlist::hasSong(std::string wanted) const { return findNode(wanted) != nullptr; }

bool Playlist::addSong(Song song) {
  if (hasSong(song.getTitle())) return false;
  const Time runtime = song.getRuntime();
  auto* node = new SongNode(std::move(song));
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
  SongNode* node = findNode(wanted);
  if (node == nullptr) return false;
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
    destination.addSong(node->song);  // a title already there is skipped without a word
  }
}
