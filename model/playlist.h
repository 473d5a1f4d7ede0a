#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/song.h"
#include "model/song_node.h"
#include "model/time.h"
#include "model/title_index.h"

// A named, ordered list of songs held as a doubly linked chain. No two songs share a title
// (compared byte for byte); head and tail are both null or both set; songCount and
// totalRuntime always match the chain. Owns its nodes. Created on the heap and handled by
// pointer; never copied. An index of titles finds a song's node in constant expected time, so
// adding, finding and removing a song costs the same at any size.
class Playlist {
 public:
  explicit Playlist(std::string title);
  ~Playlist();
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;

  // When memory runs out, every operation changes nothing and throws std::bad_alloc.

  // Appends a copy of `song` at the tail; returns false, changing nothing, if its title is here.
  bool addSong(Song song);
  bool hasSong(std::string title) const;  // exact match: case and blanks count
  // The same for a title hashed once, to be looked up in many playlists.
  bool hasSong(const HashedTitle& title) const;
  bool removeSong(std::string title);  // false if no song has this title; never allocates
  // Appends a copy of each song whose title the destination lacks, in order: all or none.
  void copySongsTo(Playlist& destination) const;

  // Keys compare as unsigned bytes, a proper prefix first. Songs with equal artists end exactly
  // where the exchange sort would leave them (model/exchange_order.h). Both relink the nodes in
  // their new order, so every song stays in its own node and the title index stays valid;
  // songCount and totalRuntime do not change. O(n log n). They allocate only before they
  // change anything.
  void sortByTitle();
  void sortByArtist();

  void print(std::ostream& out) const;    // the console table: console/playlist_print.cpp
  void writeTo(std::ostream& out) const;  // the export block: files/playlist_write.cpp

  std::string getTitle() const { return title; }
  const std::string& titleText() const { return title; }  // a view without a copy
  std::int32_t getSongCount() const { return songCount; }
  Time getTotalRuntime() const { return totalRuntime; }
  const SongNode* getHead() const { return head; }
  const SongNode* getTail() const { return tail; }

  // Whether every promise above holds: links both ways, head and tail, songCount, the title
  // index and totalRuntime (exactly the sum of the songs' times). For tests.
  bool isConsistent() const;

 private:
  // Appends a copy of `song`, whose title must not be here yet and hashes to `titleHash`, at
  // the tail.
  void append(Song song, std::uint64_t titleHash);
  // Makes `sorted`, which holds every node once, the chain's order.
  void relink(const std::vector<SongNode*>& sorted);
  // Deletes every node after `last` (all of them if it is null); songCount and totalRuntime
  // are the caller's to set.
  void cutAfter(SongNode* last);

  std::string title;
  std::int32_t songCount = 0;
  Time totalRuntime;
  SongNode* head = nullptr;
  SongNode* tail = nullptr;
  // Every node by its song's title; a node keeps its song for life, so the index only changes
  // when a node comes or goes.
  TitleIndex index;
};

// The session's playlists, owned by the menu loop. Entries are only ever appended, so a
// playlist's position, counted from 0, is the number the user types for it all session long.
using Playlists = std::vector<Playlist*>;
