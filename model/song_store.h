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
  SongStore(const SongStore&) = delete;
  SongStore& operator=(const SongStore&) = delete;
  SongStore(SongStore&& other) noexcept = default;
  SongStore& operator=(SongStore&& other) noexcept = default;

  // A node holding copies of these texts, with its links unset. Throws std::bad_alloc, leaving
  // every node as it was, when memory runs out, or when a text is longer than a node holds
  // (kLongestSongText).
  SongNode* make(std::string_view title, std::string_view artist, Time runtime, KeyHash titleHash);
  // Room, in a store that holds nothing yet, for `nodes` nodes holding `textBytes` bytes of text
  // in all and at most `longestNodeText` each (a title and its artist together), so that that
  // many makes allocate nothing. Throws std::bad_alloc, leaving every node as it was, when memory
  // runs out.
  void reserve(std::size_t nodes, std::size_t textBytes, std::size_t longestNodeText);
  // Takes back a node made here. Never allocates.
  void release(SongNode* node);

  std::size_t liveNodes() const { return held ? held->live : 0; }
  std::size_t holes() const { return held ? held->released : 0; }
  std::size_t liveTextBytes() const { return held ? held->liveText : 0; }
  // The most text one node made here has held, a title and its artist together.
  std::size_t longestNodeText() const { return held ? held->longestNodeText : 0; }

 private:
  // Storage taken in pieces and handed out in order; pieces taken ahead wait their turn.
  template <typename T>
  class Pieces {
   public:
    // Room for `count` items in a row: where the last ones ended, or else at the start of the
    // next piece taken ahead, or else of a new piece, at least `count` items, twice the last
    // piece or `first`, but no more than `largest` unless `count` needs it; where memory has
    // no room for that, a piece of just `count` items.
    T* take(std::size_t count, std::size_t first, std::size_t largest) {
      if (static_cast<std::size_t>(end - next) < count) moveOn(count, first, largest);
      T* const at = next;
      next += count;
      return at;
    }
    // Adds a piece of `size` items after all the others. `touched`: every page is written
    // once before any is used (song_store.cpp says why).
    void takeAhead(std::size_t size, bool touched);

   private:
    void moveOn(std::size_t count, std::size_t first, std::size_t largest);

    struct GiveBack {
      void operator()(T* piece) const { ::operator delete(static_cast<void*>(piece)); }
    };
    struct Piece {
      std::unique_ptr<T, GiveBack> start;
      std::size_t size;
    };
    std::vector<Piece> pieces;
    std::size_t current = 0;  // the piece handed out from, if any
    T* next = nullptr;        // its free part
    T* end = nullptr;
  };

  struct Held {
    Pieces<SongNode> blocks;
    Pieces<char> chunks;
    std::size_t live = 0;
    std::size_t released = 0;
    std::size_t liveText = 0;
    std::size_t longestNodeText = 0;
  };
  // Made with the first song: a playlist that never holds one costs a pointer.
  Held& hold();

  std::unique_ptr<Held> held;
};
