#include "model/song_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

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

// Has the kernel fault in every page of [start, start + size) in one call where it can, and
// writes zeros over it where it cannot.
void touchAll(void* start, std::size_t size) {
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (first + page - 1) & ~(page - 1);
  const std::uintptr_t to = (first + size) & ~(page - 1);
#if defined(MADV_POPULATE_WRITE)
  if (to > from && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) {
    return;
  }
#endif
  std::memset(start, 0, size);
}

// Blocks and chunks double from small ones, so a playlist of ten songs holds little, up to a
// size at which one more allocation per block costs nothing next to filling it.
constexpr std::size_t kFirstBlockNodes = 8;
constexpr std::size_t kLargestBlockNodes = 4096;
constexpr std::size_t kFirstChunkBytes = 512;
constexpr std::size_t kLargestChunkBytes = std::size_t{256} * 1024;

}  // namespace

SongStore::~SongStore() = default;

SongStore::SongStore(SongStore&& other) noexcept { *this = std::move(other); }

SongStore& SongStore::operator=(SongStore&& other) noexcept {
  blocks = std::move(other.blocks);
  chunks = std::move(other.chunks);
  nextNode = std::exchange(other.nextNode, nullptr);
  blockEnd = std::exchange(other.blockEnd, nullptr);
  nextByte = std::exchange(other.nextByte, nullptr);
  chunkEnd = std::exchange(other.chunkEnd, nullptr);
  lastBlockNodes = std::exchange(other.lastBlockNodes, 0);
  lastChunkBytes = std::exchange(other.lastChunkBytes, 0);
  live = std::exchange(other.live, 0);
  released = std::exchange(other.released, 0);
  liveText = std::exchange(other.liveText, 0);
  other.blocks.clear();
  other.chunks.clear();
  return *this;
}

SongNode* SongStore::make(std::string_view title, std::string_view artist, Time runtime,
                          std::uint64_t titleHash) {
  const std::size_t bytes = title.size() + artist.size();
  if (nextNode == blockEnd) {
    takeBlock(std::min(kLargestBlockNodes, std::max(kFirstBlockNodes, lastBlockNodes * 2)), false);
  }
  if (static_cast<std::size_t>(chunkEnd - nextByte) < bytes) {
    takeChunk(std::max(bytes, std::min(kLargestChunkBytes,
                                       std::max(kFirstChunkBytes, lastChunkBytes * 2))),
              false);
  }
  // A song without text still points at some text, as every string's data does.
  static constexpr char kNoText[] = "";
  const char* text = kNoText;
  if (bytes != 0) {
    text = nextByte;
    UNPOISON(nextByte, bytes);
    std::memcpy(nextByte, title.data(), title.size());
    std::memcpy(nextByte + title.size(), artist.data(), artist.size());
    nextByte += bytes;
  }
  SongNode* const node = nextNode++;
  UNPOISON(node, sizeof *node);
  *node = SongNode{text, title.size(), artist.size(), runtime, titleHash, nullptr, nullptr};
  ++live;
  liveText += bytes;
  return node;
}

void SongStore::reserve(std::size_t nodes, std::size_t textBytes) {
  // A failure may leave a new block unused, but every node as it was.
  if (static_cast<std::size_t>(blockEnd - nextNode) < nodes) takeBlock(nodes, true);
  if (static_cast<std::size_t>(chunkEnd - nextByte) < textBytes) takeChunk(textBytes, true);
}

void SongStore::release(SongNode* node) {
  --live;
  ++released;
  liveText -= node->titleLength + node->artistLength;
  if (node->titleLength + node->artistLength != 0) {
    POISON(node->text, node->titleLength + node->artistLength);
  }
  POISON(node, sizeof *node);
}

// A lay-out reads its nodes in any order and writes forward; page faults taken among those
// scattered reads cost more than the same faults taken in one forward pass before them, so
// its pieces are zeroed first. Appends write forward anyway and need no such pass.
void SongStore::takeBlock(std::size_t nodes, bool touched) {
  blocks.reserve(blocks.size() + 1);
  // Plain storage: make writes each node whole before it is used.
  auto* const block = static_cast<SongNode*>(::operator new[](nodes * sizeof(SongNode)));
  if (touched) touchAll(block, nodes * sizeof(SongNode));
  blocks.emplace_back(block);
  nextNode = block;
  blockEnd = nextNode + nodes;
  lastBlockNodes = nodes;
  POISON(nextNode, nodes * sizeof(SongNode));
}

void SongStore::takeChunk(std::size_t bytes, bool touched) {
  chunks.reserve(chunks.size() + 1);
  chunks.emplace_back(new char[bytes]);
  if (touched) touchAll(chunks.back().get(), bytes);
  nextByte = chunks.back().get();
  chunkEnd = nextByte + bytes;
  lastChunkBytes = bytes;
  POISON(nextByte, bytes);
}
