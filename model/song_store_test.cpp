#include "model/song_store.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "model/playlist.h"

namespace {

// Titles and artists longer than any small-string buffer, in shuffled order.
void fill(Playlist& list, int count, unsigned seed) {
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  for (int i : order) {
    char title[64];
    char artist[64];
    std::snprintf(title, sizeof title, "A title well past sixteen bytes %05d", i);
    std::snprintf(artist, sizeof artist, "An artist named at length %03d", (i * 7919) % 97);
    ASSERT_TRUE(list.addSong(title, artist, Time(i)));
  }
}

// Whether the chain goes forward through memory: every node right after the one before it,
// and every text right after the texts before it.
bool laidOutInChainOrder(const Playlist& list) {
  for (const SongNode* node = list.getHead(); node != nullptr && node->next != nullptr;
       node = node->next) {
    if (node->next != node + 1) return false;
    if (node->next->text != node->text + node->titleLength + node->artistLength) return false;
  }
  return true;
}

TEST(SongStoreTest, EverySortLaysTheChainOutInItsNewOrder) {
  Playlist list("Mix");
  fill(list, 3000, 1);
  ASSERT_FALSE(laidOutInChainOrder(list));  // appended in blocks that grow as the list does
  list.sortByArtist();
  EXPECT_TRUE(laidOutInChainOrder(list));
  EXPECT_TRUE(list.isConsistent());  // the index found every node where it went
  list.sortByTitle();
  EXPECT_TRUE(laidOutInChainOrder(list));
  EXPECT_TRUE(list.isConsistent());
  EXPECT_TRUE(list.hasSong("A title well past sixteen bytes 01234"));
  EXPECT_EQ("An artist named at length 062",
            std::string(list.getHead()->next->artistText()));  // song 1 kept its artist, 7919 % 97
}

// A lay-out takes its room in pieces of 16 MiB, and no text may be split between two: texts
// of every size must come through whole, in order, whatever the pieces.
TEST(SongStoreTest, ALayOutLargerThanOnePieceKeepsEveryTextWhole) {
  const struct {
    const char* name;
    std::size_t songs;
    std::size_t titleBytes;
    std::size_t longestTitle;  // the first song's
  } kCases[] = {
      {"many pieces", 600, 64 * 1024 - 7, 64 * 1024 - 7},
      {"a text too long to share a piece", 40, 1000, 9 << 20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Playlist list("Large");
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < c.songs; ++i) {
      std::string title(i == 0 ? c.longestTitle : c.titleBytes, static_cast<char>('a' + i % 26));
      title.replace(0, 6, std::to_string(100000 + (c.songs - i) * 7 % c.songs));
      titles.push_back(title);
      ASSERT_TRUE(list.addSong(title, "Artist", Time(1)));
    }
    list.sortByTitle();
    std::sort(titles.begin(), titles.end());
    ASSERT_TRUE(list.isConsistent());
    std::size_t at = 0;
    for (const SongNode* node = list.getHead(); node != nullptr; node = node->next, ++at) {
      ASSERT_EQ(titles[at], node->titleText()) << "song " << at;
      ASSERT_EQ("Artist", node->artistText());
    }
    EXPECT_EQ(c.songs, at);
  }
}

TEST(SongStoreTest, HolesAreReclaimedOnceTheyOutnumberTheSongs) {
  Playlist list("Mix");
  fill(list, 1000, 2);
  list.sortByTitle();
  char title[64];
  // Removing every other song but the last few leaves holes that outnumber the songs.
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(title, sizeof title, "A title well past sixteen bytes %05d", i);
    if (i % 4 != 0) {
      ASSERT_TRUE(list.removeSong(title));
    }
    if (i == 500) {
      EXPECT_FALSE(laidOutInChainOrder(list)) << "laid out again too soon";
    }
  }
  EXPECT_EQ(250, list.getSongCount());
  EXPECT_TRUE(list.isConsistent());
  // The last lay-out came after more than half the slots were holes: what came after it is
  // still in order, since removals only unlink.
  const SongNode* first = list.getHead();
  std::size_t span = 0;
  for (const SongNode* node = first; node != nullptr; node = node->next) {
    span = static_cast<std::size_t>(node - first) + 1;
  }
  EXPECT_LT(span, 750U) << "the holes were never reclaimed";
}

// A title sort lays the playlist out again even when its songs are in title order already, so
// that the holes left by removals go with it.
TEST(SongStoreTest, ASortOfAPlaylistInOrderStillTakesItsHoles) {
  Playlist list("Mix");
  fill(list, 1000, 3);
  list.sortByTitle();
  ASSERT_TRUE(laidOutInChainOrder(list));
  char title[64];
  for (int i = 0; i < 1000; i += 10) {
    std::snprintf(title, sizeof title, "A title well past sixteen bytes %05d", i);
    ASSERT_TRUE(list.removeSong(title));
  }
  ASSERT_FALSE(laidOutInChainOrder(list));  // the holes are there, fewer than the songs
  list.sortByTitle();
  EXPECT_TRUE(laidOutInChainOrder(list));
  EXPECT_EQ(900, list.getSongCount());
  EXPECT_TRUE(list.isConsistent());
}

// In a large playlist a few more holes than are always allowed are far from outnumbering the
// songs: nothing is laid out again, and every node stays where it was.
TEST(SongStoreTest, AFewHolesInALargePlaylistMoveNothing) {
  Playlist list("Mix");
  fill(list, 1000, 2);
  const SongNode* const tail = list.getTail();
  char title[64];
  for (int i = 0; i < 65; ++i) {
    std::snprintf(title, sizeof title, "A title well past sixteen bytes %05d", i);
    ASSERT_TRUE(list.removeSong(title));
  }
  EXPECT_EQ(tail, list.getTail()) << "laid out again after 65 removals of 1000";
  EXPECT_TRUE(list.isConsistent());
}

TEST(SongStoreTest, AnEmptyPlaylistAndOneEmptiedByRemovalsHoldNoNode) {
  Playlist list("Empty");
  EXPECT_EQ(nullptr, list.getHead());
  list.sortByTitle();
  list.sortByArtist();
  EXPECT_EQ(nullptr, list.getHead());
  EXPECT_TRUE(list.isConsistent());
  fill(list, 200, 3);
  char title[64];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(title, sizeof title, "A title well past sixteen bytes %05d", i);
    ASSERT_TRUE(list.removeSong(title));
  }
  EXPECT_EQ(nullptr, list.getHead());
  EXPECT_TRUE(list.isConsistent());
  fill(list, 10, 4);  // and it fills again
  EXPECT_EQ(10, list.getSongCount());
  EXPECT_TRUE(list.isConsistent());
}

#if defined(__SANITIZE_ADDRESS__)
#define CATALOGUE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CATALOGUE_TEST_ASAN 1
#endif
#endif

// A removed song's node stays in its block until the next lay-out; the sanitizer must still
// see a read of it as the error it is.
// A node's number finds it again, across blocks of appended nodes and across the 16 bits that
// hold a node's place in its block: a lay-out's block of 65,536 nodes, and the one after it.
// A removed song's texts, its title and its artist, are no longer live: what the next lay-out
// reserves room for is the live texts' bytes, no more.
TEST(SongStoreTest, ARemovedSongsTextsAreNoLongerLive) {
  SongStore store;
  std::vector<SongNode*> nodes;
  std::size_t live = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    const std::string title = "Title " + std::to_string(i);
    const std::string artist(3 * i, 'a');
    nodes.push_back(store.make(title, artist, Time(1), 0));
    live += title.size() + artist.size();
  }
  EXPECT_EQ(live, store.liveTextBytes());
  for (const std::size_t removed : {1U, 4U, 9U}) {
    live -= nodes[removed]->titleLength + nodes[removed]->artistLength;
    store.release(nodes[removed]);
  }
  EXPECT_EQ(live, store.liveTextBytes());
  EXPECT_EQ(7U, store.liveNodes());
}

TEST(SongStoreTest, EveryNodeIsFoundAgainByItsNumber) {
  constexpr std::size_t kLaidOut = (std::size_t{1} << 16) + 1;
  for (const bool laidOut : {false, true}) {
    SCOPED_TRACE(laidOut);
    SongStore store;
    if (laidOut) store.reserve(kLaidOut, 6 * kLaidOut, 6);
    std::vector<SongNode*> nodes;
    std::vector<std::uint32_t> numbers;
    for (std::size_t i = 0; i < kLaidOut + 100; ++i) {
      nodes.push_back(store.make(std::to_string(i), "", Time(1), 0));
      numbers.push_back(store.lastNumber());
    }
    if (laidOut) {
      EXPECT_EQ(0xFFFFU, numbers[kLaidOut - 2]);
      EXPECT_EQ(0x10000U, numbers[kLaidOut - 1]);
    }
    std::vector<std::uint32_t> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
    EXPECT_NE(0xFFFFFFFFU, sorted.back());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      ASSERT_EQ(nodes[i], store.numbered(numbers[i])) << i;
      ASSERT_EQ(numbers[i], store.numberOf(nodes[i])) << i;
    }
  }
}

// A node keeps each length in 32 bits: a longer text is refused as memory running out, never
// cut. The text is zero pages mapped for reading and never touched, so no 4 GiB are needed.
TEST(SongStoreTest, ATextLongerThanANodeHoldsIsRefusedAsMemoryRunningOut) {
#if SIZE_MAX <= 0xFFFFFFFFU
  GTEST_SKIP() << "no text here is longer than a node holds";
#else
  const std::size_t tooLong = kLongestSongText + std::size_t{1};
  void* const pages =
      ::mmap(nullptr, tooLong, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(MAP_FAILED, pages);
  const std::string_view huge(static_cast<const char*>(pages), tooLong);
  const struct {
    std::string_view title;
    std::string_view artist;
  } kCases[] = {{huge, "A"}, {"A", huge}};
  SongStore store;
  store.make("Before", "Kept", Time(1), 1);
  for (const auto& c : kCases) {
    EXPECT_THROW(store.make(c.title, c.artist, Time(1), 2), std::bad_alloc);
    EXPECT_EQ(1U, store.liveNodes());
    EXPECT_EQ(10U, store.liveTextBytes());
  }
  Playlist list("Mix");
  ASSERT_TRUE(list.addSong("Before", "Kept", Time(1)));
  EXPECT_THROW(list.addSong("A", huge, Time(1)), std::bad_alloc);
  EXPECT_EQ(1, list.getSongCount());
  EXPECT_FALSE(list.hasSong("A"));
  EXPECT_TRUE(list.isConsistent());
  ::munmap(pages, tooLong);
#endif
}

TEST(SongStoreDeathTest, ReadingARemovedSongIsCaughtBySanitizerBuilds) {
#if defined(CATALOGUE_TEST_ASAN)
  Playlist list("Mix");
  fill(list, 20, 5);
  const SongNode* removed = list.getHead()->next;
  const std::string title(removed->titleText());
  ASSERT_TRUE(list.removeSong(title));
  EXPECT_DEATH(
      {
        volatile std::size_t length = removed->titleLength;
        (void)length;
      },
      "use-after-poison");
  const SongNode* held = list.getHead();
  volatile char first = held->titleText()[0];  // a song still held reads as ever
  (void)first;
#else
  GTEST_SKIP() << "only a sanitizer build poisons removed songs";
#endif
}

}  // namespace
