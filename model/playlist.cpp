#include "model/playlist.h"

#include <new>
#include <numeric>
#include <utility>

#include "model/chain_walk.h"
#include "model/no_position.h"

namespace {

// Removals may leave this many holes in any case before they count against the songs: a
// small playlist is not laid out again for every song it loses.
constexpr std::size_t kHolesAlwaysAllowed = 64;

// Whether `sorted` is the chain as it stands, from its head.
bool isChainOrder(const std::vector<SongNode*>& sorted) {
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    if (sorted[i]->next != sorted[i + 1]) return false;
  }
  return sorted.empty() || sorted.front()->prev == nullptr;
}

}  // namespace

Playlist::Playlist(std::string title) : title(std::move(title)) {}

// The store frees its blocks; nodes need no destruction of their own.
Playlist::~Playlist() = default;

bool Playlist::hasSong(const HashedTitle& wanted) const {
  return index.find(wanted.text, wanted.hash) != kNoPosition;
}

bool Playlist::addSong(std::string_view songTitle, std::string_view artist, Time runtime) {
  if (!appendIfNew(songTitle, artist, runtime, TitleIndex::hashOf(songTitle))) return false;
  ++changeCount;
  return true;
}

bool Playlist::appendIfNew(std::string_view songTitle, std::string_view artist, Time runtime,
                           KeyHash titleHash) {
  SongNode* node = nullptr;
  // The title is looked up and its node put in the index in one probe; the node is made only
  // for a title that is new, and last, so that once it exists nothing can fail.
  const auto make = [&] {
    node = store.make(songTitle, artist, runtime, titleHash);
    return store.lastNumber();
  };
  if (index.findOrPut(songTitle, titleHash, make) != kNoPosition) return false;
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

bool Playlist::removeSong(std::string_view wanted) {
  const std::uint32_t number = index.take(wanted);
  if (number == kNoPosition) return false;
  SongNode* const node = store.numbered(number);
  (node->prev != nullptr ? node->prev->next : head) = node->next;
  (node->next != nullptr ? node->next->prev : tail) = node->prev;
  --songCount;
  // The total is rebuilt from whole seconds, so it comes out normalised again; the difference
  // is worked out in 64 bits, so a total beyond 32 bits stays exact.
  totalRuntime = Time::fromExactSeconds(totalRuntime.exactSeconds() - node->runtime.exactSeconds());
  store.release(node);
  ++changeCount;
  reclaimHoles();
  return true;
}

void Playlist::copySongsTo(Playlist& destination) const {
  destination.index.reserve(destination.index.size() + index.size());
  SongNode* const lastBefore = destination.tail;
  const std::int32_t countBefore = destination.songCount;
  const Time totalBefore = destination.totalRuntime;
  try {
    walkChain(
        head,
        [&destination](const SongNode* node) {
          // A title already there is skipped without a word, and without copying the song.
          destination.appendIfNew(node->titleText(), node->artistText(), node->runtime,
                                  node->titleHash);
        },
        // The destination's index is read in no order: the slots of the titles ahead are
        // fetched while this one is looked up.
        [&destination](const SongNode* ahead) { destination.index.prefetch(ahead->titleHash); });
  } catch (...) {
    // All or nothing: the songs appended so far go again.
    destination.cutAfter(lastBefore);
    destination.songCount = countBefore;
    destination.totalRuntime = totalBefore;
    throw;
  }
  if (destination.songCount != countBefore) ++destination.changeCount;
}

void Playlist::cutAfter(SongNode* last) {
  SongNode* node = last != nullptr ? last->next : head;
  while (node != nullptr) {
    SongNode* next = node->next;
    index.take(node->titleText());
    store.release(node);
    node = next;
  }
  (last != nullptr ? last->next : head) = nullptr;
  tail = last;
}

void Playlist::arrange(const std::vector<SongNode*>& sorted) {
  const bool inOrder = isChainOrder(sorted);
  if (!inOrder) ++changeCount;  // whether laid out or relinked, the order is the new one
  if (inOrder && store.holes() == 0) return;  // already laid out as asked
  try {
    layOut(sorted);
  } catch (const std::bad_alloc&) {
    relink(sorted);  // the order is what was asked for; only its memory stays scattered
  }
}

void Playlist::relink(const std::vector<SongNode*>& sorted) {
  SongNode* previous = nullptr;
  for (SongNode* node : sorted) {
    node->prev = previous;
    (previous != nullptr ? previous->next : head) = node;
    previous = node;
  }
  if (previous != nullptr) {
    previous->next = nullptr;
    tail = previous;
  }
}

void Playlist::layOut(const std::vector<SongNode*>& sorted) {
  SongStore laidOut;
  laidOut.reserve(sorted.size(), store.liveTextBytes(), store.longestNodeText());
  // The copies take no memory of their own now, and the index keeps its room: it is filled
  // again with the copies' numbers, from the stored hashes, as the nodes are copied.
  index.forgetAll();
  constexpr std::size_t kAhead = 8;  // the nodes come in any order: fetch ahead, then texts
  SongNode* first = nullptr;
  SongNode* previous = nullptr;
  try {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (i + 2 * kAhead < sorted.size()) __builtin_prefetch(sorted[i + 2 * kAhead]);
      if (i + kAhead < sorted.size()) {
        __builtin_prefetch(sorted[i + kAhead]->text);
        index.prefetch(sorted[i + kAhead]->titleHash);
      }
      const SongNode* old = sorted[i];
      SongNode* const node =
          laidOut.make(old->titleText(), old->artistText(), old->runtime, old->titleHash);
      index.insert(laidOut.lastNumber(), node->titleHash);
      node->prev = previous;
      (previous != nullptr ? previous->next : first) = node;
      previous = node;
    }
  } catch (...) {
    // Only a reservation that fell short could bring this here; the old chain is whole, and
    // the index is given its nodes' numbers back without needing more room.
    index.forgetAll();
    walkChain(head,
              [this](SongNode* node) { index.insert(store.numberOf(node), node->titleHash); });
    throw;
  }
  head = first;
  tail = previous;
  store = std::move(laidOut);  // the old blocks go, holes and all
}

void Playlist::reclaimHoles() {
  if (store.holes() <= kHolesAlwaysAllowed || store.holes() <= store.liveNodes()) return;
  try {
    std::vector<SongNode*> chain;
    chain.reserve(static_cast<std::size_t>(songCount));
    walkChain(head, [&chain](SongNode* node) { chain.push_back(node); });
    layOut(chain);
  } catch (const std::bad_alloc&) {
    // The holes stay until memory allows; the songs are as they were.
  }
}

bool Playlist::isConsistent() const {
  const SongNode* previous = nullptr;
  std::int32_t count = 0;
  std::int64_t seconds = 0;
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    const std::uint32_t found = index.find(node->titleText());
    if (node->prev != previous || found == kNoPosition || store.numbered(found) != node ||
        node->titleHash != TitleIndex::hashOf(node->titleText())) {
      return false;
    }
    seconds += node->runtime.exactSeconds();
    previous = node;
    ++count;
  }
  return tail == previous && count == songCount &&
         index.size() == static_cast<std::size_t>(count) &&
         store.liveNodes() == static_cast<std::size_t>(count) &&
         totalRuntime.exactSeconds() == seconds;
}

std::uint64_t changeTally(const Playlists& playlists) {
  return std::accumulate(playlists.begin(), playlists.end(), std::uint64_t{playlists.size()},
                         [](std::uint64_t tally, const Playlist* playlist) {
                           return tally + playlist->getChangeCount();
                         });
}
