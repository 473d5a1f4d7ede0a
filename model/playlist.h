#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/song.h"
#include "model/song_node.h"
#include "model/song_store.h"
#include "model/time.h"
#include "model/title_index.h"

// A named, ordered list of songs held as a doubly linked chain. No two songs share a title
// (compared byte for byte); head and tail are both null or both set; songCount and
// totalRuntime always match the chain. Owns its nodes. Created on the heap and handled by
// pointer; never copied. An index of titles finds a song's node in constant expected time, so
// adding, finding and removing a song costs the same at any size. Nodes and texts live in the
// playlist's own store in chain order wherever it can be had: appends go to its end, and a sort
// lays the playlist out again in its new order, so every walk goes forward through memory.
class Playlist {
 public:
  explicit Playlist(std::string title);
  ~Playlist();
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;

  // When memory runs out, every operation changes nothing and throws std::bad_alloc.

  // Appends a song with copies of these texts, made straight in place, at the tail; returns
  // false, changing nothing, if its title is here.
  bool addSong(std::string_view songTitle, std::string_view artist, Time runtime);
  // Exact match: case and blanks count. A title hashed once is looked up in many playlists.
  bool hasSong(const HashedTitle& title) const;
  // False if no song has this title. Never fails: when the holes that removals leave outgrow
  // the songs, the playlist is laid out again if memory allows, and stays as it is if not.
  bool removeSong(std::string_view title);
  // Appends a copy of each song whose title the destination lacks, in order: all or none.
  void copySongsTo(Playlist& destination) const;

  // Keys compare as unsigned bytes, a proper prefix first. Songs with equal artists end exactly
  // where the exchange sort would leave them (model/exchange_order.h). Both lay the playlist
  // out in its new order; songCount and totalRuntime do not change. Both order their keys 16
  // bytes at a time, titles alike in their first 16 as artists are ranked (model/key_ranks.h):
  // O(n log n) in the songs, and each byte of a key read at most six times and none further
  // than 16 bytes past where it parts from every other, so that keys that share long
  // beginnings cost about what any others of their length cost. They allocate only before they
  // change anything, and a lay-out that finds no memory leaves the nodes where they are,
  // relinked in the new order.
  void sortByTitle();
  void sortByArtist();

  void print(std::ostream& out) const;    // the console table: console/playlist_print.cpp
  void writeTo(std::ostream& out) const;  // the export block: files/export_format.cpp

  std::string getTitle() const { return title; }
  const std::string& titleText() const { return title; }  // a view without a copy
  std::int32_t getSongCount() const { return songCount; }
  Time getTotalRuntime() const { return totalRuntime; }
  const SongNode* getHead() const { return head; }
  const SongNode* getTail() const { return tail; }
  // How often the songs or their order have changed: every song added, removed or copied in,
  // every sort that moved a song. It only grows, and only by an operation that changed
  // something (one that failed, or changed nothing, leaves it), so a count kept from earlier
  // tells whether anything has changed since.
  std::uint64_t getChangeCount() const { return changeCount; }

  // Whether every promise above holds: links both ways, head and tail, songCount, the title
  // index and totalRuntime (exactly the sum of the songs' times). For tests.
  bool isConsistent() const;

 private:
  // Appends a song with copies of these texts, whose title hashes to `titleHash`, at the tail;
  // false, changing nothing, if its title is here.
  bool appendIfNew(std::string_view songTitle, std::string_view artist, Time runtime,
                   KeyHash titleHash);
  // Makes `sorted`, which holds every node once, the chain's order, laid out in memory in that
  // order if memory allows.
  void arrange(const std::vector<SongNode*>& sorted);
  // Makes `sorted` the chain's order by its links alone.
  void relink(const std::vector<SongNode*>& sorted);
  // Copies every node, in the order of `sorted`, into a store of its own and re-keys the index
  // from the stored hashes. Throws std::bad_alloc, changing nothing, if there is no room.
  void layOut(const std::vector<SongNode*>& sorted);
  // Lays the chain out again in its own order once removals have left more holes than songs.
  void reclaimHoles();
  // Gives back every node after `last` (all of them if it is null); songCount and
  // totalRuntime are the caller's to set.
  void cutAfter(SongNode* last);

  std::string title;
  std::int32_t songCount = 0;
  std::uint64_t changeCount = 0;
  Time totalRuntime;
  SongNode* head = nullptr;
  SongNode* tail = nullptr;
  // Every node by its song's title; it changes when a node comes, goes or moves.
  TitleIndex index{TitleOfNumber{&store}};
  SongStore store;
};

// The session's playlists, owned by the menu loop. Entries are only ever appended, so a
// playlist's position, counted from 0, is the number the user types for it all session long.
using Playlists = std::vector<Playlist*>;

// A tally of every change to the collection: each playlist made, and each change to any
// playlist's songs or their order. It only grows, so a tally kept from earlier tells whether
// anything has changed since.
std::uint64_t changeTally(const Playlists& playlists);
