#include "files/starter_loader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/playlist_test_util.h"

namespace {

std::string load(const std::string& file) {
  std::istringstream in(file);
  Playlist list("Metal");
  readStarterRecords(in, list);
  return songs(list) + " = " + show(list.getTotalRuntime());
}

std::string records(int count) {
  std::string file;
  for (int i = 1; i <= count; ++i) {
    file += "T" + std::to_string(i) + "\nA\n" + std::to_string(i) + "\n";
  }
  return file;
}

TEST(StarterLoaderTest, ReadsRecordsOfThreeLines) {
  const struct {
    std::string file;
    const char* expected;
  } kCases[] = {
      {"", " = 0:0:0"},
      {"One\nBand\n245\n", "One|Band|0:4:5 = 0:4:5"},
      {"One\nBand\n245", "One|Band|0:4:5 = 0:4:5"},  // no final line end
      {"One\r\nBand\r\n59\r\n", "One|Band|0:0:59 = 0:0:59"},
      {" One \n Band \n  60 sec\n", " One | Band |0:1:0 = 0:1:0"},  // nothing trimmed
      {"One\nBand\n3:45\n", "One|Band|0:0:3 = 0:0:3"},
      {"One\nBand\nabc\n", "One|Band|0:0:0 = 0:0:0"},
      {"One\nBand\n-5\n", "One|Band|0:0:-5 = 0:0:-5"},
      {"One\nBand\n99999999999\n", "One|Band|596523:14:7 = 596523:14:7"},  // nearest value
      {"One\n", "One||0:0:0 = 0:0:0"},                                     // ends inside a record
      {"One\nBand", "One|Band|0:0:0 = 0:0:0"},
      {"\n\n\n", "||0:0:0 = 0:0:0"},                        // an empty title is a record too
      {"One\nA\n60\nOne\nB\n30\n", "One|A|0:1:0 = 0:1:0"},  // the first of a title stays
      {"List:\tX\n\n10\n", "List:\tX||0:0:10 = 0:0:10"},
      {"a\rb\nc\r\r\n7\r", "a\rb|c\r|0:0:7 = 0:0:7"},  // only the CR before the LF goes
      {"One\nBand\r", "One|Band\r|0:0:0 = 0:0:0"},     // a last line has no line end to strip
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(c.expected, load(c.file));
  }
}

TEST(StarterLoaderTest, ReadsTenRecordsAtMostAndDuplicatesUseOneUp) {
  std::istringstream twelve(records(12));
  Playlist list("Metal");
  readStarterRecords(twelve, list);
  EXPECT_EQ(10, list.getSongCount());
  std::string rest;
  std::getline(twelve, rest);
  EXPECT_EQ("T11", rest);  // the 11th record is left unread

  std::istringstream withDuplicate("Same\nA\n1\nSame\nB\n2\n" + records(10));
  Playlist deduplicated("Metal");
  readStarterRecords(withDuplicate, deduplicated);
  EXPECT_EQ(9, deduplicated.getSongCount());
  EXPECT_FALSE(deduplicated.hasSong("T9"));
}

}  // namespace
