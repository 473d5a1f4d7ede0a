#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/playlist.h"

namespace {

std::string printed(const Playlist& list) {
  std::ostringstream out;
  list.print(out);
  return out.str();
}

const std::string kHeadings = "Title" + std::string(45, ' ') + "Artist" + std::string(14, ' ') +
                              "Runtime" + std::string(3, ' ') + "\n";

TEST(PlaylistPrintTest, EmptyPlaylistShowsHeaderAndHeadingsOnly) {
  Playlist list("Metal");
  EXPECT_EQ("Playlist: Metal - Total Runtime: 0:0:0\n\n" + kHeadings, printed(list));
}

TEST(PlaylistPrintTest, FieldsPadToTheirWidthAndLongerTextsPushOn) {
  const struct {
    std::string title, artist;
    Time runtime;
    std::string row;
  } kCases[] = {
      {"Song", "Band", Time(1, 2, 3),
       "Song" + std::string(46, ' ') + "Band" + std::string(16, ' ') + "1:2:3     "},
      {"Song", "Band", Time(245),
       "Song" + std::string(46, ' ') + "Band" + std::string(16, ' ') + "0:4:5     "},
      {std::string(50, 't'), std::string(20, 'a'), Time(0),
       std::string(50, 't') + std::string(20, 'a') + "0:0:0     "},
      {std::string(60, 't'), "Band", Time(0),
       std::string(60, 't') + "Band" + std::string(16, ' ') + "0:0:0     "},
      {"", "", Time(2000000000, 59, 59), std::string(70, ' ') + "2000000000:59:59"},
      {"\xC3\xA9", "x", Time(-5),  // widths count bytes
       "\xC3\xA9" + std::string(48, ' ') + "x" + std::string(19, ' ') + "0:0:-5    "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    Playlist list("Mix");
    list.addSong(Song(c.title, c.artist, c.runtime));
    const std::string table = printed(list);
    EXPECT_EQ(c.row + "\n", table.substr(table.find(kHeadings) + kHeadings.size()));
  }
}

TEST(PlaylistPrintTest, HeaderShowsTheKeptTotal) {
  Playlist list("Mix");
  list.addSong(Song("a", "x", Time(0, 40, 0)));
  list.addSong(Song("b", "y", Time(0, 30, 0)));
  EXPECT_EQ(0u, printed(list).find("Playlist: Mix - Total Runtime: 1:10:0\n"));
}

}  // namespace
