#include "model/song_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/memory_reuse.h"

#if defined(__SANITIZE_ADDRESS__)
#define STORE_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORE_POISONS 1
#endif
#endif

#if defined(STORE_POISONS)
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// Blocks and chunks double from small ones, so a playlist of ten songs holds little, up to a
// size at which one more allocation per block costs nothing next to filling it.
constexpr std::size_t kFirstBlockNodes = 8;
constexpr std::size_t kLargestBlockNodes = 4096;
constexpr std::size_t kFirstChunkBytes = 512;
constexpr std::size_t kLargestChunkBytes = std::size_t{256} * 1024;

// A lay-out takes its room in pieces small enough to come from the allocator's own heap, so
// that the memory one lay-out frees serves the next (platform/memory_reuse.h), and small
// enough to fit where a sort's own lists of a few MiB each lay before they were given back.
constexpr std::size_t kLaidOutBlockNodes = std::size_t{1} << 16;  // 3 MiB of nodes
// A node's number keeps its place in its block in 16 bits (song_store.h).
static_assert(kLargestBlockNodes <= (1U << 16) && kLaidOutBlockNodes <= (1U << 16));
constexpr std::size_t kLaidOutChunkBytes = std::size_t{4} << 20;

}  // namespace

template <typename T>
void SongStore::Pieces<T>::moveOn(std::size_t count, std::size_t first, std::size_t largest) {
  std::size_t following = next == nullptr ? 0 : current + 1;
  while (following < pieces.size() && pieces[following].size < count) ++following;
  if (following == pieces.size()) {
    const std::size_t grown =
        pieces.empty() ? first : std::max(first, std::min(largest, 2 * pieces.back().size));
    try {
      takeAhead(std::max(count, grown), false);
    } catch (const std::bad_alloc&) {
      // Memory that has no room for the next doubling may still have room for this one.
      if (grown <= count) throw;
      takeAhead(count, false);
    }
  }
  current = following;
  next = pieces[current].start.get();
  end = next + pieces[current].size;
}

// A lay-out reads its nodes in any order and writes forward; page faults taken among those
// scattered reads cost more than the same faults taken in one forward pass before them, so
// its pieces are touched first. Appends write forward anyway and need no such pass.
template <typename T>
void SongStore::Pieces<T>::takeAhead(std::size_t size, bool touched) {
  if constexpr (std::is_same_v<T, SongNode>) {
    if (pieces.size() >= kNumberedPieces) throw std::bad_alloc();  // no number left for them
  }
  pieces.reserve(pieces.size() + 1);
  // Plain storage: each item is written whole before it is used.
  auto* const piece = static_cast<T*>(::operator new(size * sizeof(T)));
  if (touched) touchAllPages(piece, size * sizeof(T));
  POISON(piece, size * sizeof(T));
  pieces.push_back(Piece{std::unique_ptr<T, GiveBack>(piece), size});
}

template <typename T>
std::uint32_t SongStore::Pieces<T>::numberOf(const T* item) const {
  const std::less<const T*> before;
  for (std::size_t piece = 0;; ++piece) {
    const T* const start = pieces[piece].start.get();
    if (!before(item, start) && before(item, start + pieces[piece].size)) {
      return static_cast<std::uint32_t>(piece << 16 | static_cast<std::size_t>(item - start));
    }
  }
}

std::uint32_t SongStore::numberOf(const SongNode* node) const {
  return held->blocks.numberOf(node);
}

SongStore::Held& SongStore::hold() {
  if (!held) held = std::make_unique<Held>();
  return *held;
}

SongNode* SongStore::make(std::string_view title, std::string_view artist, Time runtime,
                          KeyHash titleHash) {
  if (title.size() > kLongestSongText || artist.size() > kLongestSongText) throw std::bad_alloc();
  Held& store = hold();
  const std::size_t bytes = title.size() + artist.size();
  SongNode* const node = store.blocks.take(1, kFirstBlockNodes, kLargestBlockNodes);
  // A song without text still points at some text, as every string's data does.
  static constexpr char kNoText[] = "";
  const char* text = kNoText;
  if (bytes != 0) {
    // Should this fail, the node taken above stays unused, and nothing else changes.
    char* const at = store.chunks.take(bytes, kFirstChunkBytes, kLargestChunkBytes);
    UNPOISON(at, bytes);
    if (artist.data() == title.data() + title.size()) {
      std::memcpy(at, title.data(), bytes);  // a stored song's texts, side by side already
    } else {
      std::memcpy(at, title.data(), title.size());
      std::memcpy(at + title.size(), artist.data(), artist.size());
    }
    text = at;
  }
  UNPOISON(node, sizeof *node);
  *node = SongNode{text,
                   static_cast<std::uint32_t>(title.size()),
                   static_cast<std::uint32_t>(artist.size()),
                   runtime,
                   titleHash,
                   nullptr,
                   nullptr};
  ++store.live;
  store.liveText += bytes;
  store.longestNodeText = std::max(store.longestNodeText, bytes);
  return node;
}

void SongStore::reserve(std::size_t nodes, std::size_t textBytes, std::size_t longestNodeText) {
  if (nodes == 0) return;
  Held& store = hold();
  // A failure may leave new pieces unused, but every node as it was.
  for (std::size_t room = 0; room < nodes;) {
    const std::size_t size = std::min(kLaidOutBlockNodes, nodes - room);
    store.blocks.takeAhead(size, true);
    room += size;
  }
  if (textBytes == 0) return;
  if (textBytes + longestNodeText <= kLaidOutChunkBytes ||
      2 * longestNodeText > kLaidOutChunkBytes) {
    store.chunks.takeAhead(textBytes, true);  // one piece holds them all, end to end
    return;
  }
  // A node's texts are never split, so each piece may leave up to the longest's room unused.
  for (std::size_t placed = 0; placed < textBytes; placed += kLaidOutChunkBytes - longestNodeText) {
    store.chunks.takeAhead(kLaidOutChunkBytes, true);
  }
}

void SongStore::release(SongNode* node) {
  --held->live;
  ++held->released;
  held->liveText -= node->titleLength + node->artistLength;
  if (node->titleLength + node->artistLength != 0) {
    POISON(node->text, node->titleLength + node->artistLength);
  }
  POISON(node, sizeof *node);
}
