#include "model/exchange_order.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/playlist.h"
#include "tests/playlist_test_util.h"

namespace {

// The exchange sort itself, as plainly as it can be written: the oracle.
std::vector<std::uint32_t> exchangeSortByHand(const std::vector<std::string>& keys) {
  std::vector<std::uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t outer = 0; outer < order.size(); ++outer) {
    for (std::size_t inner = outer + 1; inner < order.size(); ++inner) {
      if (keys[order[inner]] < keys[order[outer]]) std::swap(order[outer], order[inner]);
    }
  }
  return order;
}

std::vector<std::uint32_t> fastOrder(const std::vector<std::string>& keys) {
  return exchangeSortOrder(std::vector<std::string_view>(keys.begin(), keys.end()));
}

TEST(ExchangeOrderTest, KnownTieOrders) {
  const struct {
    std::vector<std::string> keys;
    std::vector<std::uint32_t> expected;
  } kCases[] = {
      {{}, {}},
      {{"B", "B", "A"}, {2, 1, 0}},
      {{"B", "A", "B", "A"}, {1, 3, 2, 0}},
      {{"B", "A", "B", "A", "B", "A"}, {1, 3, 5, 0, 4, 2}},  // the worked example of the .cpp
      {{"same", "same", "same"}, {0, 1, 2}},
      {{"b", "a", "B", "ab"}, {2, 1, 3, 0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, fastOrder(c.keys));
    EXPECT_EQ(c.expected, exchangeSortByHand(c.keys));
  }
}

// Random playlists with few distinct keys, so ties abound, built from bytes that test the
// unsigned order and prefixes: "", "a", "ab", "\xFF", "A"..., and keys alike in their first
// 16 bytes, which only the bytes after those tell apart.
TEST(ExchangeOrderTest, MatchesTheExchangeSortOnRandomKeys) {
  std::vector<std::string> alphabet = {
      "", "a", "ab", "abc", "A", "b", "\xFF", "\x80", "a\xFF", std::string(1, '\0'), "Z"};
  const std::string sixteen = "Sixteen bytes in";
  alphabet.insert(alphabet.end(), {sixteen, sixteen + ", then more", sixteen + ", then less"});
  std::mt19937 random(20261222);
  for (int round = 0; round < 4000; ++round) {
    const std::size_t size = random() % (round < 3000 ? 40 : 300);
    const std::size_t distinct = 1 + random() % (round % 3 == 0 ? alphabet.size() : 3);
    std::vector<std::string> keys(size);
    for (std::string& key : keys) key = alphabet[random() % distinct];
    ASSERT_EQ(exchangeSortByHand(keys), fastOrder(keys)) << "round " << round;
  }
}

// Long enough that one key has far more songs than a ring built insertion by insertion holds,
// so that the tree's way is taken too.
TEST(ExchangeOrderTest, MatchesTheExchangeSortOnStructuredLayouts) {
  std::vector<std::vector<std::string>> layouts(8);
  std::mt19937 random(20261225);
  for (int i = 0; i < 1200; ++i) {
    layouts[0].push_back("k" + std::to_string(1000 - i / 2));  // pairs, descending
    layouts[1].push_back("k" + std::to_string(1000 - i));      // all distinct, descending
    layouts[2].push_back(i % 2 == 0 ? "b" : "a" + std::to_string(i % 7));  // one key interleaved
    layouts[3].push_back("k" + std::to_string(i % 5 == 0 ? 9 : i % 3));    // long runs
    // Large keys among runs of smaller songs of random lengths, so that the ring's insertions
    // land anywhere in it.
    layouts[4].push_back(random() % 3 == 0 ? "m" : "a" + std::to_string(random() % 4));
    layouts[5].push_back("k" + std::to_string(random() % 2 == 0 ? 5 : random() % 9));
  }
  // Long random runs turn the ring by any amount between two insertions.
  for (int i = 0; i < 300; ++i) {
    layouts[6].push_back("m");
    for (std::uint32_t run = random() % 20; run > 0; --run) layouts[6].push_back("a");
  }
  // Two keys that each pass through the ring's tree, one after the other: 512 songs of each
  // of three keys, largest first.
  layouts[7].assign(512, "C");
  layouts[7].insert(layouts[7].end(), 512, "B");
  layouts[7].insert(layouts[7].end(), 512, "A");
  // Keys that share long beginnings, and part in their last bytes, ties among them.
  for (const std::size_t shared : {15, 16, 17, 31, 32, 33, 1000, 4000}) {
    layouts.push_back(keysAlikeFor(shared, 200, static_cast<unsigned>(shared)));
  }
  for (const auto& keys : layouts) EXPECT_EQ(exchangeSortByHand(keys), fastOrder(keys));
}

TEST(ExchangeOrderTest, PlaylistArtistSortFollowsTheOrder) {
  const std::vector<std::string> artists = {"B", "A", "B", "C", "A", "B", "A"};
  Playlist list("Mix");
  for (std::size_t i = 0; i < artists.size(); ++i) {
    list.addSong("T" + std::to_string(i), artists[i], Time(1));
  }
  list.sortByArtist();
  std::string titles;
  for (const SongNode* node = list.getHead(); node != nullptr; node = node->next) {
    titles += node->song().getTitle() + ' ';
  }
  std::string expected;
  for (std::uint32_t position : exchangeSortByHand(artists)) {
    expected += "T" + std::to_string(position) + ' ';
  }
  EXPECT_EQ(expected, titles);
  for (std::size_t i = 0; i < artists.size(); ++i) {  // the index follows the moved songs
    EXPECT_TRUE(list.removeSong("T" + std::to_string(i)));
  }
  EXPECT_EQ(0, list.getSongCount());
}

}  // namespace
