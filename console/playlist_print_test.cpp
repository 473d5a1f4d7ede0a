/*
 * Checks the text a playlist prints: title line with the total, an empty line, headings, then one
 * row per song. Tests of the text build a playlist, render it through one helper and compare
 * strings. The terminal test records each write its stream buffer receives instead, since a
 * finished string cannot show when a line went out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "model/playlist.h"

namespace {

std::string printed(const Playlist& list) {
  std::ostringstream out;
  list.print(out);
  return out.str();
}

// The columns are 50, 20 and 10 bytes wide: 5 + 45, 6 + 14 and 7 + 3.
const std::string kHeadings = "Title" + std::string(45, ' ') + "Artist" + std::string(14, ' ') +
                              "Runtime" + std::string(3, ' ') + "\n";

TEST(PlaylistPrintTest, EmptyPlaylistShowsHeaderAndHeadingsOnly) {
  Playlist list("Metal");
  EXPECT_EQ("Playlist: Metal - Total Runtime: 0:0:0\n\n" + kHeadings, printed(list));
}

// A title of exactly 50 bytes gets no blank after it; one of 60 is not cut but moves the artist
// ten bytes on. 245 seconds print as 0:4:5, without leading zeros.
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
      {"", "", Time(INT32_MIN, INT32_MIN, INT32_MIN),  // the longest cell there is
       std::string(70, ' ') + "-2147483648:-2147483648:-2147483648"},
      {"\xC3\xA9", "x", Time(-5),  // widths count bytes
       "\xC3\xA9" + std::string(48, ' ') + "x" + std::string(19, ' ') + "0:0:-5    "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    Playlist list("Mix");
    list.addSong(c.title, c.artist, c.runtime);
    const std::string table = printed(list);
    // Past the headings exactly one row and its line feed must remain.
    EXPECT_EQ(c.row + "\n", table.substr(table.find(kHeadings) + kHeadings.size()));
  }
}

// At a terminal (std::unitbuf) every line of the table goes out as soon as it ends.
TEST(PlaylistPrintTest, AtATerminalEachLineGoesOutAsItEnds) {
  // It sets no put area, so nothing is held back: blocks arrive in xsputn, single characters in
  // overflow, and each call is kept as its own piece.
  class Pieces : public std::streambuf {
   public:
    std::vector<std::string> written;

   protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
      written.emplace_back(text, static_cast<std::size_t>(count));
      return count;
    }
    int_type overflow(int_type c) override {
      if (!traits_type::eq_int_type(c, traits_type::eof())) {
        written.emplace_back(1, traits_type::to_char_type(c));
      }
      return traits_type::not_eof(c);
    }
  } pieces;
  std::ostream out(&pieces);
  out << std::unitbuf;
  Playlist list("Mix");
  list.addSong("a", "x", Time(1));
  list.addSong(std::string(60, 'b'), "y", Time(2));  // a row the long way
  list.addSong("c", "z", Time(3));
  list.print(out);
  ASSERT_EQ(6U, pieces.written.size());  // the header, an empty line, the headings, three rows
  for (const std::string& piece : pieces.written) {
    // Two line feeds in a piece would mean a line was held back; none, that a line was split.
    EXPECT_EQ(1, std::count(piece.begin(), piece.end(), '\n')) << piece;
    EXPECT_EQ('\n', piece.back()) << piece;
  }
}

TEST(PlaylistPrintTest, HeaderShowsTheKeptTotal) {
  Playlist list("Mix");
  list.addSong("a", "x", Time(0, 40, 0));
  list.addSong("b", "y", Time(0, 30, 0));
  // 40 and 30 minutes carry into the hour.
  EXPECT_EQ(0u, printed(list).find("Playlist: Mix - Total Runtime: 1:10:0\n"));
}

}  // namespace
