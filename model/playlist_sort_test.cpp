#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/playlist.h"
#include "model/playlist_test_util.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // title, artist

std::string titlesAfter(const Entries& entries, void (Playlist::*sort)()) {
  Playlist list("Mix");
  for (const auto& [title, artist] : entries) list.addSong(Song(title, artist, Time(1)));
  (list.*sort)();
  std::string titles = chain(list);
  return titles.substr(0, titles.find(" /"));
}

TEST(PlaylistSortTest, TitlesAscendByUnsignedBytesWithPrefixesFirst) {
  const struct {
    Entries entries;
    std::string expected;
  } kCases[] = {
      {{}, ""},
      {{{"only", "x"}}, "only"},
      {{{"b", ""}, {"a", ""}, {"B", ""}, {"ab", ""}}, "B a ab b"},
      {{{"\xC3\xA9t\xC3\xA9", ""}, {"zebra", ""}, {"Zebra", ""}}, "Zebra zebra \xC3\xA9t\xC3\xA9"},
      {{{"abc", ""}, {"ab", ""}, {"", ""}, {"a", ""}}, " a ab abc"},
      {{{"a", ""}, {"b", ""}, {"c", ""}}, "a b c"},
      // Titles alike in their first 16 bytes are told apart by the rest.
      {{{"0123456789abcdefZ", ""},
        {"0123456789abcdef", ""},
        {"0123456789abcdefA", ""},
        {"0123456789abcdef\xFF", ""},
        {"0123456789abcdeZ", ""}},
       "0123456789abcdeZ 0123456789abcdef 0123456789abcdefA 0123456789abcdefZ "
       "0123456789abcdef\xFF"},
      // Padding with zeros must not make a title equal to the same title with a NUL after it.
      {{{std::string("abc\0", 4), ""}, {"abc", ""}, {std::string("abc\0\0", 5), ""}},
       std::string("abc abc\0 abc\0\0", 14)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, titlesAfter(c.entries, &Playlist::sortByTitle));
  }
}

TEST(PlaylistSortTest, EqualArtistsEndInTheExchangeSortsOrder) {
  const struct {
    Entries entries;
    const char* expected;
  } kCases[] = {
      {{{"T1", "B"}, {"T2", "B"}, {"T3", "A"}}, "T3 T2 T1"},  // the two by B come out reversed
      {{{"A1", "B"}, {"A2", "A"}, {"A3", "B"}, {"A4", "A"}}, "A2 A4 A3 A1"},
      {{{"x", "Same"}, {"y", "Same"}, {"z", "Same"}}, "x y z"},  // equal keys never move
      {{{"hi", "\xFF"}, {"lo", "~"}, {"mid", "a"}}, "mid lo hi"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, titlesAfter(c.entries, &Playlist::sortByArtist));
  }
}

TEST(PlaylistSortTest, SongsMoveWholeAndTheChainStaysSound) {
  Playlist list("Mix");
  list.addSong(Song("b", "Zed", Time(0, 1, 0)));
  list.addSong(Song("a", "Amy", Time(0, 2, 0)));
  list.addSong(Song("c", "Max", Time(0, 0, 30)));

  list.sortByTitle();
  EXPECT_EQ("a|Amy|0:2:0 b|Zed|0:1:0 c|Max|0:0:30", songs(list));
  EXPECT_EQ("a b c / c b a", chain(list));
  list.sortByArtist();
  EXPECT_EQ("a|Amy|0:2:0 c|Max|0:0:30 b|Zed|0:1:0", songs(list));
  EXPECT_EQ("a c b / b c a", chain(list));
  EXPECT_EQ("0:3:30", show(list.getTotalRuntime()));

  // The title index still finds every song where it now stands.
  EXPECT_TRUE(list.removeSong("c"));
  EXPECT_EQ("a b / b a", chain(list));
  EXPECT_TRUE(list.addSong(Song("c", "New", Time(1))));
  EXPECT_FALSE(list.addSong(Song("a", "Again", Time(1))));
  EXPECT_EQ("a b c / c b a", chain(list));
}

}  // namespace
