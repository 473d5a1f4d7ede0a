#include "files/export_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(ExportWriterTest, BlocksFollowTheCollectionAndTheChain) {
  Playlist metal("Metal");
  metal.addSong(Song("One", "Band", Time(245)));
  metal.addSong(Song("Two", "Other\tBand", Time(0, 1, 0)));
  metal.addSong(Song("", "", Time(0, 0, -5)));
  Playlist empty("Empty list");
  Playlist hours("Long");
  hours.addSong(Song("a", "x", Time(0, 40, 0)));
  hours.addSong(Song("b", "y", Time(0, 30, 0)));
  const Playlists playlists = {&metal, &empty, &hours};

  std::ostringstream out;
  writePlaylists(playlists, out);
  EXPECT_EQ(
      "List:\tMetal\t0:5:0\nOne\nBand\n245\nTwo\nOther\tBand\n60\n\n\n-5\n\n"
      "List:\tEmpty list\t0:0:0\n\n"
      "List:\tLong\t1:10:0\na\nx\n2400\nb\ny\n1800\n\n",
      out.str());
}

}  // namespace
