// Long random runs of every playlist operation on a few playlists, each checked after every
// step against plain lists kept by the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/playlist.h"

namespace {

struct PlainSong {
  std::string title;
  std::string artist;
  Time runtime;
};

// What a playlist is held to: its songs in order in a vector, searched from the front, with no
// index or links to keep right. The total goes through the same steps on Time that Playlist takes,
// so its fields can be compared one by one.
struct PlainList {
  std::vector<PlainSong> songs;
  Time total;

  bool has(const std::string& title) const {
    for (const PlainSong& song : songs) {
      if (song.title == title) return true;
    }
    return false;
  }
  bool add(const PlainSong& song) {
    if (has(song.title)) return false;
    songs.push_back(song);
    total = total + song.runtime;
    return true;
  }
  bool remove(const std::string& title) {
    for (std::size_t i = 0; i < songs.size(); ++i) {
      if (songs[i].title != title) continue;
      // Worked out before the erase, while song i can still be read, and rebuilt from exact
      // seconds as removeSong does.
      total = Time::fromExactSeconds(total.exactSeconds() - songs[i].runtime.exactSeconds());
      songs.erase(songs.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    return false;
  }
  // The exchange sort, exactly as the user sees it order songs.
  template <typename Key>
  void exchangeSort(Key key) {
    // Not a stable sort: artists Y, Y, X become X, Y, Y with the two Y songs in reverse, since X
    // changes places with the first of them. sortByArtist must leave ties in just that order, so
    // std::stable_sort could not stand in here.
    for (std::size_t outer = 0; outer < songs.size(); ++outer) {
      for (std::size_t inner = outer + 1; inner < songs.size(); ++inner) {
        if (key(songs[inner]) < key(songs[outer])) std::swap(songs[outer], songs[inner]);
      }
    }
  }
};

// Walks chain and list in step and names the first difference found; an empty string means they
// agree, so a failed ASSERT_EQ shows what broke.
std::string sameAs(const Playlist& list, const PlainList& plain) {
  if (list.getSongCount() != static_cast<std::int32_t>(plain.songs.size())) return "songCount";
  const SongNode* node = list.getHead();
  const SongNode* previous = nullptr;
  for (const PlainSong& song : plain.songs) {
    if (node == nullptr) return "chain too short";
    if (node->prev != previous) return "prev link of " + song.title;
    if (node->song().getTitle() != song.title || node->song().getArtist() != song.artist ||
        node->song().getRuntime().toSeconds() != song.runtime.toSeconds()) {
      return "song " + node->song().getTitle() + " where " + song.title + " belongs";
    }
    previous = node;
    node = node->next;
  }
  if (node != nullptr) return "chain too long";
  if (list.getTail() != previous) return "tail";
  // The exact sum, worked out here in 64 bits from the songs' own fields.
  std::int64_t seconds = 0;
  for (const PlainSong& song : plain.songs) {
    seconds += std::int64_t{song.runtime.hours} * 3600 + std::int64_t{song.runtime.minutes} * 60 +
               song.runtime.seconds;
  }
  const Time total = list.getTotalRuntime();
  // The exact sum shows a total that drifted; the fields also show one split into hours, minutes
  // and seconds differently from the plain list's.
  if (total.exactSeconds() != seconds || total.hours != plain.total.hours ||
      total.minutes != plain.total.minutes || total.seconds != plain.total.seconds) {
    return "totalRuntime";
  }
  // The walk above never touches the title index, so each title is looked up as well.
  for (const PlainSong& song : plain.songs) {
    if (!list.hasSong(song.title)) return "hasSong misses " + song.title;
  }
  return "";
}

TEST(PlaylistModelTest, RandomOperationsMatchPlainLists) {
  // Few titles and fewer artists, so that duplicate adds, removals that find their song and ties
  // between artists come up often. The bytes FF and 80 would sort before the letters if compared
  // as signed chars.
  static const char* const kTitles[] = {"",  "a", "A", "ab", "b", "a ", "\xFF", "c", "d", "e",
                                        "f", "g", "h", "i",  "j", "k",  "l",    "m", "n", "o"};
  static const char* const kArtists[] = {"", "X", "Y", "Z", "x", "\x80"};
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    // std::mt19937 gives the same numbers on every platform, which the standard distributions do
    // not promise, so the seed and step in a failure message lead to the same run again.
    auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    std::vector<std::unique_ptr<Playlist>> lists;
    std::vector<PlainList> plain(3);
    lists.reserve(3);
    for (int i = 0; i < 3; ++i) {
      lists.push_back(std::make_unique<Playlist>("P" + std::to_string(i)));
    }

    for (int step = 0; step < 3000; ++step) {
      const std::size_t at = pick(3);
      Playlist& list = *lists[at];
      PlainList& mirror = plain[at];
      const std::string title = kTitles[pick(std::size(kTitles))];
      std::string what;
      switch (pick(10)) {
        case 0:
        case 1:
        case 2: {
          // Now and then a length at either end of the range, so totals pass 32 bits.
          static const std::int32_t kExtremes[] = {2147483647, -2147483647 - 1, 2147483600};
          // One length in eight is an extreme; the others run from -100 to 7899 seconds, so
          // negative lengths occur too.
          const std::int32_t seconds = pick(8) == 0 ? kExtremes[pick(std::size(kExtremes))]
                                                    : static_cast<std::int32_t>(pick(8000)) - 100;
          const PlainSong song{title, kArtists[pick(std::size(kArtists))], Time(seconds)};
          what = "add " + title;
          ASSERT_EQ(mirror.add(song), list.addSong(song.title, song.artist, song.runtime));
          break;
        }
        case 3:
        case 4:
          what = "remove " + title;
          ASSERT_EQ(mirror.remove(title), list.removeSong(title));
          break;
        case 5:
          what = "has " + title;
          ASSERT_EQ(mirror.has(title), list.hasSong(title));
          break;
        case 6: {
          // `to` may equal `at`: each title is then already there, and neither side may change.
          const std::size_t to = pick(3);
          what = "copy to " + std::to_string(to);
          list.copySongsTo(*lists[to]);
          const std::vector<PlainSong> source = mirror.songs;
          for (const PlainSong& song : source) plain[to].add(song);
          // The check after the switch sees only the source, so the destination is checked here.
          ASSERT_EQ("", sameAs(*lists[to], plain[to])) << "seed " << seed << " step " << step;
          break;
        }
        case 7:
          what = "sort by title";
          list.sortByTitle();
          mirror.exchangeSort([](const PlainSong& song) { return song.title; });
          break;
        default:
          what = "sort by artist";
          list.sortByArtist();
          mirror.exchangeSort([](const PlainSong& song) { return song.artist; });
          break;
      }
      ASSERT_EQ("", sameAs(list, mirror)) << "seed " << seed << " step " << step << ": " << what;
    }
  }
}

}  // namespace
