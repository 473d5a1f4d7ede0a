// The export's text: every playlist's block, byte for byte, and its length known before a
// byte is written.

#include "files/export_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/playlist.h"
#include "tests/playlist_test_util.h"
#include "tests/test_util.h"
#include "text/block_writer.h"

namespace {

TEST(ExportFormatTest, BlocksFollowTheCollectionAndTheChain) {
  Playlist metal("Metal");
  metal.addSong("One", "Band", Time(245));
  metal.addSong("Two", "Other\tBand", Time(0, 1, 0));
  metal.addSong("", "", Time(0, 0, -5));
  Playlist empty("Empty list");
  Playlist hours("Long");
  hours.addSong("a", "x", Time(0, 40, 0));
  hours.addSong("b", "y", Time(0, 30, 0));
  const Playlists playlists = {&metal, &empty, &hours};

  std::ostringstream out;
  PlaylistsExport(playlists).writeTo(out);
  EXPECT_EQ(
      "List:\tMetal\t0:5:0\nOne\nBand\n245\nTwo\nOther\tBand\n60\n\n\n-5\n\n"
      "List:\tEmpty list\t0:0:0\n\n"
      "List:\tLong\t1:10:0\na\nx\n2400\nb\ny\n1800\n\n",
      out.str());
}

// Records of every length come out whole, those longer than the block they are gathered in
// too, and the numbers at both ends of 32 bits.
TEST(ExportFormatTest, RecordsOfAnyLengthAreWrittenWhole) {
  Playlist list("L");
  std::string expected;
  std::int64_t total = 0;
  std::string songLines;
  for (const std::size_t length : {0, 1, 511, 1023, 1024, 1025, 20000, 70000}) {
    const std::string songTitle(length, 't');
    const std::string artist = std::to_string(length) + "a";
    const std::int32_t seconds = length % 2 == 0 ? INT32_MAX : INT32_MIN;
    ASSERT_TRUE(list.addSong(songTitle, artist, Time(seconds)));
    songLines.append(songTitle).append("\n").append(artist).append("\n");
    songLines.append(std::to_string(Time(seconds).toSeconds())).append("\n");
    total += Time(seconds).toSeconds();
  }
  std::ostringstream out;
  PlaylistsExport(Playlists{&list}).writeTo(out);
  const Time sum = list.getTotalRuntime();
  EXPECT_EQ(total, sum.exactSeconds());
  expected = "List:\tL\t" + show(sum) + "\n" + songLines + "\n";
  EXPECT_TRUE(sameBytes(expected, out.str()));
  EXPECT_EQ(expected.size(), PlaylistsExport(Playlists{&list}).length());
}

// A record whose title and artist together are at, just below and just above the longest
// put together in one step (1,024 bytes), with the longest time text, starting at every offset
// of the last 1,100 bytes of the block it is gathered in, and beyond: byte for byte a plain
// rendering.
TEST(ExportFormatTest, RecordsAtTheOneStepBoundComeOutWholeWhereverTheyFall) {
  std::size_t firstStart = SIZE_MAX;
  std::size_t lastStart = 0;
  for (const std::size_t texts : {1023, 1024, 1025}) {
    // Fifteen songs of about 1,000 bytes, then one whose title's length moves the row's
    // record by a byte at a time.
    for (std::size_t shift = 100; shift <= 1300; ++shift) {
      Playlist list("L");
      std::string songLines;
      const auto add = [&](const std::string& songTitle, const std::string& artist,
                           std::int32_t seconds) {
        ASSERT_TRUE(list.addSong(songTitle, artist, Time(seconds)));
        songLines.append(songTitle).append("\n").append(artist).append("\n");
        songLines.append(std::to_string(Time(seconds).toSeconds())).append("\n");
      };
      for (int filler = 0; filler < 15; ++filler) {
        add(std::string(1000, 'f') + std::to_string(filler), "b", 1);
      }
      add(std::string(shift, 'v'), "b", 1);
      const std::string artist(texts / 2, 'a');
      const std::string songTitle(texts - artist.size(), 't');
      add(songTitle, artist, INT32_MIN);  // "-2147483648", the longest
      std::ostringstream out;
      PlaylistsExport(Playlists{&list}).writeTo(out);
      const Time sum = list.getTotalRuntime();
      const std::string expected = "List:\tL\t" + show(sum) + "\n" + songLines + "\n";
      ASSERT_TRUE(sameBytes(expected, out.str())) << texts << " bytes, shifted by " << shift;
      const std::size_t start = expected.find(songTitle + "\n");
      firstStart = std::min(firstStart, start);
      lastStart = std::max(lastStart, start);
    }
  }
  // The rows' records started at every offset from 1,100 bytes before the block's end to it.
  EXPECT_LE(firstStart, BlockWriter::kBlockSize - 1100);
  EXPECT_GE(lastStart, BlockWriter::kBlockSize);
}

// The length is known before a byte is written, from the texts and the numbers' digits: at
// each digit count, either sign, and both ends of the 32-bit range.
TEST(ExportFormatTest, TheLengthIsThatOfTheBytesWritten) {
  const std::int32_t kSeconds[] = {0,  9,   10,   99,   100,    12345,     -1,
                                   -9, -10, -99,  -100, -12345, INT32_MAX, INT32_MIN,
                                   59, 60,  3599, 3600, 35999,  360000,    -3600};
  std::vector<std::unique_ptr<Playlist>> lists;
  Playlists playlists;
  lists.push_back(std::make_unique<Playlist>(""));  // no title, no songs
  for (const std::int32_t seconds : kSeconds) {
    // A playlist of one song: its total shows the carried fields.
    lists.push_back(std::make_unique<Playlist>("List " + std::to_string(seconds)));
    lists.back()->addSong("Title\twith a tab", "", Time(seconds));
  }
  lists.push_back(std::make_unique<Playlist>("Hours"));
  lists.back()->addSong("a", "b", Time(-7, 0, 0));
  lists.back()->addSong("c", "d", Time(123456, 0, 0));
  for (const auto& list : lists) {
    playlists.push_back(list.get());
    const Playlists one = {list.get()};
    std::ostringstream out;
    PlaylistsExport(one).writeTo(out);
    EXPECT_EQ(out.str().size(), PlaylistsExport(one).length()) << out.str();
  }
  std::ostringstream out;
  PlaylistsExport(playlists).writeTo(out);
  EXPECT_EQ(out.str().size(), PlaylistsExport(playlists).length());
  EXPECT_EQ(0U, PlaylistsExport(Playlists{}).length());
}

}  // namespace
