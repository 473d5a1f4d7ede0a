#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "model/song_node.h"
#include "model/time.h"

// Where one playlist keeps its nodes and their texts. Nodes are handed out in order from
// blocks, texts are written in order into chunks, so a chain built by appending, or laid out
// again in its own order, is walked forward through memory. A node given back leaves a hole
// until the playlist is laid out again; its memory is poisoned in sanitizer builds, so a use
// of a removed song is still caught. An empty store holds no memory, and freeing the store
// frees its blocks and chunks, never a node at a time.
class SongStore {
 public:
  SongStore() = default;
  ~SongStore();
  SongStore(const SongStore&) = delete;
  SongStore& operator=(const SongStore&) = delete;
  SongStore(SongStore&& other) noexcept;
  SongStore& operator=(SongStore&& other) noexcept;

  // A node holding copies of these texts, with its links unset. Throws std::bad_alloc, leaving
  // every node as it was, when memory runs out.
  SongNode* make(std::string_view title, std::string_view artist, Time runtime,
                 std::uint64_t titleHash);
  // Room for `nodes` more nodes holding `textBytes` more bytes, each in one piece, so that that
  // many makes allocate nothing. Throws std::bad_alloc, leaving every node as it was, when memory
  // runs out.
  void reserve(std::size_t nodes, std::size_t textBytes);
  // Takes back a node made here. Never allocates.
  void release(SongNode* node);

  std::size_t liveNodes() const { return live; }
  std::size_t holes() const { return released; }
  std::size_t liveTextBytes() const { return liveText; }

 private:
  // `touched`: every page is written once at once, for a lay-out (song_store.cpp says why).
  void takeBlock(std::size_t nodes, bool touched);
  void takeChunk(std::size_t bytes, bool touched);

  // Blocks are plain storage, given back as they were taken.
  struct GiveBack {
    void operator()(SongNode* block) const { ::operator delete[](static_cast<void*>(block)); }
  };
  std::vector<std::unique_ptr<SongNode, GiveBack>> blocks;
  std::vector<std::unique_ptr<char[]>> chunks;
  SongNode* nextNode = nullptr;  // the free part of the newest block
  SongNode* blockEnd = nullptr;
  char* nextByte = nullptr;  // the free part of the newest chunk
  char* chunkEnd = nullptr;
  std::size_t lastBlockNodes = 0;
  std::size_t lastChunkBytes = 0;
  std::size_t live = 0;
  std::size_t released = 0;
  std::size_t liveText = 0;
};
