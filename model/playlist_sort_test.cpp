#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/playlist.h"
#include "tests/playlist_test_util.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // title, artist

std::string titlesAfter(const Entries& entries, void (Playlist::*sort)()) {
  Playlist list("Mix");
  for (const auto& [title, artist] : entries) list.addSong(title, artist, Time(1));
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

// Large playlists, whose titles differ in few of their first 16 bytes or in many, with ties
// in all 16 and NUL and 0xFF bytes: ordered as their bytes are, as a plain sort of the titles
// orders them.
TEST(PlaylistSortTest, LargePlaylistsAscendAsAPlainSortOfTheirTitles) {
  std::mt19937 random(16);
  const auto randomBytes = [&random](std::size_t length, const std::string& alphabet) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  const std::string kDigits = "0123456789";
  const std::string kBytes = std::string(
      "\0\x01"
      "a~\x7f\x80\xfe\xff",
      8);
  struct Case {
    std::string name;
    std::size_t songs;
    std::function<std::string(std::size_t)> title;
  };
  std::vector<Case> cases = {
      // Three titles a number, alike in their first 16 bytes ("Track 1000123 of").
      {"numbered, as a library", 20000,
       [](std::size_t i) {
         return "Track " + std::to_string(1000000 + i / 3 * 7919 % 20000) + " of the library " +
                static_cast<char>('c' - i % 3);
       }},
      // The same, and a few titles unlike them in every byte: split first by the highest.
      {"numbered, and a few odd ones", 30000,
       [](std::size_t i) {
         if (i % 3000 == 0) return "Odd song " + std::to_string(i);
         return "Track " + std::to_string(1000000 + i / 3 * 7919 % 20000) + " of the library " +
                static_cast<char>('c' - i % 3);
       }},
      {"alike in 16 bytes, told apart after", 9000,
       [&](std::size_t) { return "0123456789abcdef" + randomBytes(random() % 4, kBytes); }},
      {"a few bytes of few values", 12000,
       [&](std::size_t) { return "x" + randomBytes(1 + random() % 20, kBytes); }},
      {"different throughout", 10000,
       [&](std::size_t) { return randomBytes(random() % 24, kBytes + kDigits); }},
      {"just under the size for passes", 4095,
       [&](std::size_t) { return randomBytes(9, kDigits); }},
      {"at the size for passes", 4096, [&](std::size_t) { return randomBytes(9, kDigits); }},
      {"just over it", 4097, [&](std::size_t) { return randomBytes(9, kDigits); }},
      // Large enough to be split by two bytes at once before anything else.
      {"numbered, split by two bytes first", 70000,
       [](std::size_t i) {
         return "Track " + std::to_string(1000000 + i * 7919 % 70000) + " of the library";
       }},
      {"two bytes that straddle the two numbers", 70000,
       [&](std::size_t) {
         return "Seven b" + randomBytes(2, kBytes + kDigits) + randomBytes(6, kDigits);
       }},
      // Parts of thousands, each then ordered in the bytes below the split's.
      {"split by two bytes into four parts", 70000,
       [&](std::size_t) { return randomBytes(2, "xy") + randomBytes(8, kDigits); }},
      {"alike in 15 bytes, then split by the last alone", 70000,
       [&](std::size_t) {
         return "0123456789abcde" + randomBytes(1, kBytes) + randomBytes(6, kDigits);
       }},
      {"different throughout, split by two bytes", 70000,
       [&](std::size_t) { return randomBytes(1 + random() % 24, kBytes + kDigits); }},
      // Split by the first byte, where one part holds exactly two titles, added in reverse.
      {"a part of two titles in reverse", 6000,
       [&](std::size_t i) {
         if (i == 0) return std::string("~b");
         if (i == 1) return std::string("~a");
         return randomBytes(16, kDigits);
       }},
  };
  // Titles that share long beginnings, at each edge of a 16-byte piece and far past it: some
  // the beginning alone, or with NUL bytes after it, and few or many of them.
  for (const std::size_t shared : {15, 16, 17, 31, 32, 33, 1000, 4000}) {
    const std::vector<std::string> alike = keysAlikeFor(shared, 300, static_cast<unsigned>(shared));
    cases.push_back({"alike in " + std::to_string(shared) + " bytes", alike.size(),
                     [alike](std::size_t i) { return alike[i]; }});
    cases.push_back({"alike in " + std::to_string(shared) + " bytes, then numbered", 5000,
                     [shared](std::size_t i) {
                       return std::string(shared, 'x') + std::to_string(i * 7919 % 5000);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Playlist list("Large");
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < c.songs; ++i) {
      std::string title = c.title(i);
      if (list.addSong(title, "A", Time(1))) titles.push_back(std::move(title));
    }
    list.sortByTitle();
    std::sort(titles.begin(), titles.end());
    std::vector<std::string> got;
    for (const SongNode* node = list.getHead(); node != nullptr; node = node->next) {
      got.emplace_back(node->titleText());
    }
    EXPECT_EQ(titles, got);
    EXPECT_TRUE(list.isConsistent());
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
  list.addSong("b", "Zed", Time(0, 1, 0));
  list.addSong("a", "Amy", Time(0, 2, 0));
  list.addSong("c", "Max", Time(0, 0, 30));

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
  EXPECT_TRUE(list.addSong("c", "New", Time(1)));
  EXPECT_FALSE(list.addSong("a", "Again", Time(1)));
  EXPECT_EQ("a b c / c b a", chain(list));
}

}  // namespace
