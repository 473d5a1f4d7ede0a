// Whole sessions run in this process, with standard input and output pointed at strings.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "files/exporter.h"
#include "files/posix_file_system.h"
#include "files/running_process.h"
#include "tests/test_util.h"

namespace {

class InProcessSession : public testing::Test {
 protected:
  // Runs a session on `input`; the starter file comes from `starter` if given, else from
  // Metal.txt in the scratch folder.
  static std::string run(const std::string& input, const std::string* starter = nullptr) {
    std::istringstream in(input);
    std::ostringstream out;
    Console console(*in.rdbuf(), *out.rdbuf(), Console::Terminals{});
    PosixFileSystem files;
    Exporter exporter(files, runningProcess());
    if (starter != nullptr) {
      std::istringstream starterFile(*starter);
      runCatalogue(starterFile, exporter);
    } else {
      runCatalogue(exporter);
    }
    return out.str();
  }

  ScratchFolder scratch;
};

const char kMenu[] =
    "\nNUMBER OF PLAY LISTS: 1\nMENU\n1 - Print play list contents\n2 - Sort play list by title\n"
    "3 - Sort play list by artist\n4 - Find a song from all play lists\n"
    "5 - Remove a song from a play list\n6 - Move songs to another play list\n"
    "7 - Create a play list\n8 - Add a song to a play list\n9 - Write all play lists to file\n"
    "0 - Exit\nOption: ";

TEST_F(InProcessSession, EndOfInputAtTheSelectionPromptEndsTheSessionQuietly) {
  std::ofstream("Metal.txt") << "Song\nBand\n60\n";
  const std::string expected =
      std::string("Loading play list from Metal.txt...\n") + kMenu +
      "\nSELECT A PLAY LIST: \n0 - Metal\nOption: Error: Invalid playlist.\n"
      "Option: ";
  // Sessions run one after another in the same process, each from a clean start.
  EXPECT_EQ(expected, run("1\n5\n"));
  EXPECT_EQ(expected, run("1\n5"));
}

TEST_F(InProcessSession, FindsAcrossRuns) {
  std::ofstream("Metal.txt") << "Song\nBand\n60\n";
  const std::string found = run("4\nSong\n0\n");
  EXPECT_NE(std::string::npos, found.find("Song found at Metal play list.\nSearch hits: 1\n"));
  EXPECT_EQ(std::string("Loading play list from Metal.txt...") + "\n" + kMenu, run(""));
}

TEST_F(InProcessSession, StarterFileCanComeFromAStream) {
  std::ofstream("Metal.txt") << "On disk\nBand\n60\n";
  const std::string starter = "In memory\nBand\n60\n";
  const std::string found = run("4\nIn memory\n4\nOn disk\n", &starter);
  EXPECT_NE(std::string::npos, found.find("Song found at Metal play list.\nSearch hits: 1\n"));
  EXPECT_NE(std::string::npos, found.find("Search hits: 0\n"));
}

}  // namespace
