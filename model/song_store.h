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

  // Every node made here has a number, its own for as long as it lives here, that finds it
  // again at once: an index of songs keeps 32 bits for a node instead of a pointer. No number
  // is 0xFFFFFFFF. The number of the node the last make handed out:
  std::uint32_t lastNumber() const { return held->blocks.numberOfLast(); }
  SongNode* numbered(std::uint32_t number) const { return held->blocks.numbered(number); }
  // The number of a node made here, found by a walk over the store's blocks: for a path that
  // is seldom taken.
  std::uint32_t numberOf(const SongNode* node) const;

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

    // An item's number: its piece's place among the pieces in the high 16 bits, its own place
    // in the piece in the low 16. Numbered items come one at a time, in pieces of at most
    // 2^16, and at most kNumberedPieces of them.
    T* numbered(std::uint32_t number) const {
      return pieces[number >> 16].start.get() + (number & 0xFFFFU);
    }
    std::uint32_t numberOfLast() const {
      const auto place = static_cast<std::uint32_t>(next - 1 - pieces[current].start.get());
      return static_cast<std::uint32_t>(current) << 16 | place;
    }
    std::uint32_t numberOf(const T* item) const;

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

  // Below 2^16, so that no number is 0xFFFFFFFF: 0xFFFE pieces of 4,096 nodes hold 268 million.
  static constexpr std::size_t kNumberedPieces = 0xFFFF;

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
