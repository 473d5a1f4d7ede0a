#include "model/playlist.h"

#include <utility>

#include "model/chain_walk.h"

Playlist::Playlist(std::string title) : title(std::move(title)) {}

Playlist::~Playlist() {
  walkChain(head, [](const SongNode* node) { delete node; });
}

// The title comes by value, as callers hand it over.
bool Playlist::hasSong(std::string wanted) const {  // NOLINT(performance-unnecessary-value-param)
  return index.find(wanted) != nullptr;
}

bool Playlist::hasSong(const HashedTitle& wanted) const {
  return index.find(wanted.text, wanted.hash) != nullptr;
}

bool Playlist::addSong(Song song) {
  const std::uint64_t hash = TitleIndex::hashOf(song.titleText());
  if (index.find(song.titleText(), hash) != nullptr) return false;
  append(std::move(song), hash);
  return true;
}

void Playlist::append(Song song, std::uint64_t titleHash) {
  const Time runtime = song.getRuntime();
  index.reserve(index.size() + 1);  // first, so that once the node exists nothing can fail
  auto* node = new SongNode(std::move(song), titleHash);
  index.insert(node, titleHash);
  if (head == nullptr) {
    head = node;
  } else {
    tail->next = node;
    node->prev = tail;
  }
  tail = node;
  ++songCount;
  totalRuntime = totalRuntime + runtime;
}

bool Playlist::removeSong(std::string wanted) {  // NOLINT(performance-unnecessary-value-param)
  SongNode* node = index.take(wanted);
  if (node == nullptr) return false;
  (node->prev != nullptr ? node->prev->next : head) = node->next;
  (node->next != nullptr ? node->next->prev : tail) = node->prev;
  --songCount;
  // The total is rebuilt from whole seconds, so it comes out normalised again; the difference
  // is worked out in 64 bits, so a total beyond 32 bits stays exact.
  totalRuntime =
      Time::fromExactSeconds(totalRuntime.exactSeconds() - node->song.getRuntime().exactSeconds());
  delete node;
  return true;
}

void Playlist::copySongsTo(Playlist& destination) const {
  destination.index.reserve(destination.index.size() + index.size());
  SongNode* const lastBefore = destination.tail;
  const std::int32_t countBefore = destination.songCount;
  const Time totalBefore = destination.totalRuntime;
  try {
    walkChain(head, [&destination](const SongNode* node) {
      // A title already there is skipped without a word, and without copying the song.
      if (destination.index.find(node->song.titleText(), node->titleHash) == nullptr) {
        destination.append(node->song, node->titleHash);
      }
    });
  } catch (...) {
    // All or nothing: the songs appended so far go again.
    destination.cutAfter(lastBefore);
    destination.songCount = countBefore;
    destination.totalRuntime = totalBefore;
    throw;
  }
}

void Playlist::cutAfter(SongNode* last) {
  SongNode* node = last != nullptr ? last->next : head;
  while (node != nullptr) {
    SongNode* next = node->next;
    index.take(node->song.titleText());
    delete node;
    node = next;
  }
  (last != nullptr ? last->next : head) = nullptr;
  tail = last;
}

bool Playlist::isConsistent() const {
  const SongNode* previous = nullptr;
  std::int32_t count = 0;
  std::int64_t seconds = 0;
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    if (node->prev != previous || index.find(node->song.titleText()) != node ||
        node->titleHash != TitleIndex::hashOf(node->song.titleText())) {
      return false;
    }
    seconds += node->song.getRuntime().exactSeconds();
    previous = node;
    ++count;
  }
  return tail == previous && count == songCount &&
         index.size() == static_cast<std::size_t>(count) && totalRuntime.exactSeconds() == seconds;
}
