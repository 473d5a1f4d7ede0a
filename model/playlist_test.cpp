/*
 * Exercises a linked playlist of songs through its public calls and checks the state left after
 * them. Most checks compare text: chain renders the titles from head to tail and then back again,
 * so a broken link in either direction shows up, while songs adds artist and length and show
 * prints a time as hours:minutes:seconds. Tables of cases drive the longer tests. In some of them
 * the rows share one playlist, so a row's expected values hold only after the rows before it have
 * run.
 */
#include "model/playlist.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/playlist_test_util.h"

namespace {

// The artist is derived from the title, so a copied song can be told from one of the same title
// added with another artist.
bool add(Playlist& list, const std::string& title, std::int32_t seconds = 60) {
  return list.addSong(title, "Artist of " + title, Time(seconds));
}

TEST(PlaylistTest, NewPlaylistIsEmpty) {
  Playlist list("Mix");
  EXPECT_EQ("Mix", list.getTitle());
  // With no songs, what remains of the rendering is the separator between the forward and backward
  // walks.
  EXPECT_EQ(" /", chain(list));
  EXPECT_EQ("0:0:0", show(list.getTotalRuntime()));
  EXPECT_FALSE(list.hasSong(""));
  EXPECT_FALSE(list.removeSong(""));
}

TEST(PlaylistTest, AddAppendsAtTheTailAndRefusesATitleAlreadyThere) {
  Playlist list("Mix");
  EXPECT_TRUE(list.addSong("a", "X", Time(0, 3, 30)));
  // A lone song is both ends of the chain.
  EXPECT_EQ(list.getHead(), list.getTail());
  EXPECT_TRUE(list.addSong("A", "X", Time(0, 4, 45)));  // case counts
  EXPECT_TRUE(list.addSong("a ", "X", Time(1)));        // so do blanks
  EXPECT_TRUE(list.addSong("", "X", Time(1)));
  EXPECT_FALSE(list.addSong("a", "Y", Time(99)));  // same title, other artist and time
  EXPECT_FALSE(list.addSong("", "Z", Time(5)));    // the empty title is a title too
  EXPECT_TRUE(list.addSong("b", "Y", Time(0)));
  // The song of zero length leaves the total alone on its way in and out, so the sum below is 210
  // + 285 + 1 + 1 = 497 seconds, or 0:8:17.
  EXPECT_TRUE(list.removeSong("b"));
  // The blanks matter: the title "a " brings its own, and the empty title shows up as nothing
  // between two separators.
  EXPECT_EQ(
      "a A a   / "
      " a  A a",
      chain(list));
  EXPECT_EQ("0:8:17", show(list.getTotalRuntime()));
  EXPECT_TRUE(list.hasSong("A"));
  EXPECT_FALSE(list.hasSong("A "));
}

// Covers the head, a middle song and the tail, since each has different neighbours to relink.
// Three songs of 100 seconds less one leave 200, shown as 0:3:20.
TEST(PlaylistTest, RemoveRelinksNeighboursWhereverTheSongSits) {
  const struct {
    const char* title;
    const char* expected;
  } kCases[] = {{"A", "B C / C B"}, {"B", "A C / C A"}, {"C", "A B / B A"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.title);
    Playlist list("Mix");  // each row builds its own, so no fixture is needed
    for (const char* title : {"A", "B", "C"}) add(list, title, 100);
    EXPECT_TRUE(list.removeSong(c.title));
    EXPECT_EQ(c.expected, chain(list));
    EXPECT_EQ("0:3:20", show(list.getTotalRuntime()));
    EXPECT_FALSE(list.removeSong(c.title));  // a second time there is nothing to remove
  }
}

TEST(PlaylistTest, CountAndTotalFollowEveryStep) {
  // Each step: '+' adds the title with the given seconds, '-' removes it.
  const struct {
    char op;
    const char* title;
    // Used by '+' steps alone; a removal has to take off the length the song was added with.
    std::int32_t seconds;
    bool result;
    const char* chainAfter;
    const char* totalAfter;
  } kSteps[] = {
      {'+', "one", 210, true, "one / one", "0:3:30"},
      {'+', "two", 285, true, "one two / two one", "0:8:15"},
      {'-', "one", 0, true, "two / two", "0:4:45"},
      {'-', "ONE", 0, false, "two / two", "0:4:45"},
      {'+', "three", 3600, true, "two three / three two", "1:4:45"},
      {'+', "two", 5, false, "two three / three two", "1:4:45"},
      {'-', "three", 0, true, "two / two", "0:4:45"},
      {'-', "two", 0, true, " /", "0:0:0"},
      {'+', "four", 59, true, "four / four", "0:0:59"},
  };
  // One list lives through the whole table: 210 + 285 gives 495 seconds (0:8:15), and removing
  // "one" leaves 285 (0:4:45). Reordering the rows would invalidate the later expectations.
  Playlist list("Mix");
  for (const auto& step : kSteps) {
    SCOPED_TRACE(testing::Message() << step.op << step.title);
    const bool result =
        step.op == '+' ? add(list, step.title, step.seconds) : list.removeSong(step.title);
    EXPECT_EQ(step.result, result);
    EXPECT_EQ(step.chainAfter, chain(list));
    EXPECT_EQ(step.totalAfter, show(list.getTotalRuntime()));
  }
}

// Ten songs of 2147483647 seconds make 21474836470, which is 5965232 hours and 1270 seconds, hence
// 21:10. A negative total is carried into minutes but not into hours: -21474836480 is -357913941
// minutes and -20 seconds.
TEST(PlaylistTest, TotalsStayExactBeyond32Bits) {
  const struct {
    std::int32_t seconds;
    const char* totalOfTen;
    const char* totalOfNine;
  } kCases[] = {
      {2147483647, "5965232:21:10", "5368709:7:3"},
      {-2147483648, "0:-357913941:-20", "0:-322122547:-12"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    Playlist list("Long");
    for (int i = 0; i < 10; ++i) add(list, std::to_string(i), c.seconds);
    EXPECT_EQ(c.totalOfTen, show(list.getTotalRuntime()));
    // Widened before multiplying, as the product would overflow a 32-bit int.
    EXPECT_EQ(std::int64_t{c.seconds} * 10, list.getTotalRuntime().exactSeconds());
    ASSERT_TRUE(list.removeSong("3"));
    EXPECT_EQ(c.totalOfNine, show(list.getTotalRuntime()));
    EXPECT_EQ(std::int64_t{c.seconds} * 9, list.getTotalRuntime().exactSeconds());
    // Two songs of the largest length, one removed: the other's length is left.
    for (int i = 0; i < 10; ++i) list.removeSong(std::to_string(i));
    add(list, "a", c.seconds);
    add(list, "b", c.seconds);
    list.removeSong("a");
    EXPECT_EQ(show(Time(c.seconds)), show(list.getTotalRuntime()));
  }
}

TEST(PlaylistTest, CopyAppendsOnlyMissingTitlesAsIndependentCopies) {
  Playlist source("Source");
  for (const char* title : {"A", "B", "C"}) add(source, title, 60);
  Playlist destination("Destination");
  destination.addSong("B", "Other", Time(5));

  source.copySongsTo(destination);
  // B keeps its place, artist and 5 seconds; A and C follow in the source's order, making 5 + 60 +
  // 60 = 125 seconds.
  EXPECT_EQ("B A C / C A B", chain(destination));
  EXPECT_EQ("B|Other|0:0:5 A|Artist of A|0:1:0 C|Artist of C|0:1:0", songs(destination));
  EXPECT_EQ("0:2:5", show(destination.getTotalRuntime()));
  EXPECT_EQ("A B C / C B A", chain(source));
  EXPECT_EQ("0:3:0", show(source.getTotalRuntime()));

  source.copySongsTo(destination);  // a second copy finds every title there
  EXPECT_EQ("B A C / C A B", chain(destination));
  source.copySongsTo(source);  // so does a copy into itself
  EXPECT_EQ("A B C / C B A", chain(source));

  // Removing the source's song must not disturb the destination's copy.
  EXPECT_TRUE(source.removeSong("A"));
  EXPECT_TRUE(destination.hasSong("A"));
}

// The change tally moves exactly when the songs or their order do, so that a tally kept at a
// save tells whether anything is unsaved.
TEST(PlaylistTest, TheChangeTallyMovesExactlyWhenSomethingChanges) {
  const struct {
    const char* name;
    // A plain function pointer, so the steps capture nothing and reach the playlists through the
    // parameter.
    void (*step)(Playlists& playlists);
    bool changes;
  } kSteps[] = {
      {"a song added", [](Playlists& p) { add(*p[0], "D"); }, true},
      {"a title already there", [](Playlists& p) { add(*p[0], "A"); }, false},
      {"a song removed", [](Playlists& p) { p[0]->removeSong("A"); }, true},
      {"a title not there", [](Playlists& p) { p[0]->removeSong("A"); }, false},
      {"a sort that moves songs", [](Playlists& p) { p[0]->sortByTitle(); }, true},
      {"the same sort again", [](Playlists& p) { p[0]->sortByTitle(); }, false},
      {"a sort by artist that moves songs", [](Playlists& p) { p[0]->sortByArtist(); }, true},
      {"the same sort by artist again", [](Playlists& p) { p[0]->sortByArtist(); }, false},
      {"a playlist made", [](Playlists& p) { p.push_back(new Playlist("Two")); }, true},
      {"songs copied in", [](Playlists& p) { p[0]->copySongsTo(*p[1]); }, true},
      {"a copy that finds every title there", [](Playlists& p) { p[0]->copySongsTo(*p[1]); },
       false},
      {"a copy out of an empty playlist",
       [](Playlists& p) {
         p.push_back(new Playlist("Empty"));
         // Read after the new playlist is in, because adding it moves the tally by itself. That is
         // why the row expects a change although the copy makes none.
         const std::uint64_t before = changeTally(p);
         p[2]->copySongsTo(*p[0]);
         EXPECT_EQ(before, changeTally(p));
       },
       true},
  };
  Playlists playlists{new Playlist("One")};
  // Artists in the opposite order of the titles, so that each sort moves every song.
  for (const char* title : {"C", "B", "A"}) playlists[0]->addSong(title, "Z", Time(1));
  // Last by title but first by artist, so the artist sort has something to move after the title
  // sort.
  playlists[0]->addSong("E", "A", Time(1));
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.name);
    const std::uint64_t before = changeTally(playlists);
    step.step(playlists);
    EXPECT_EQ(step.changes, changeTally(playlists) != before);
  }
  // The list holds raw pointers that the test owns. The checks above are EXPECT, which carry on
  // after a failure, so this loop is still reached.
  for (const Playlist* playlist : playlists) delete playlist;
}

TEST(PlaylistTest, AccessorsHandOutCopies) {
  Song original("Title", "Artist", Time(1, 2, 3));
  std::string title = original.getTitle();
  title += "!";
  Time runtime = original.getRuntime();
  runtime.hours = 9;
  EXPECT_EQ("Title!", title);
  EXPECT_EQ(9, runtime.hours);
  EXPECT_EQ("Title", original.getTitle());
  EXPECT_EQ(1, original.getRuntime().hours);

  // Setting the field directly gives a time whose seconds exceed 59, which the song must hand back
  // uncarried.
  const Song unnormalised("T", "A", [] {
    Time raw;
    raw.seconds = 75;  // a song keeps its time exactly as given
    return raw;
  }());
  EXPECT_EQ(75, unnormalised.getRuntime().seconds);

  const Song empty;
  EXPECT_EQ("", empty.getTitle());
  EXPECT_EQ("", empty.getArtist());
  EXPECT_EQ("0:0:0", show(empty.getRuntime()));
}

}  // namespace
