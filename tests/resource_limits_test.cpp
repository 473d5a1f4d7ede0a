// The real program under the limits a user can meet: memory that runs out (setrlimit
// RLIMIT_AS, as `ulimit -v` sets it) and a file-size limit (RLIMIT_FSIZE, as `ulimit -f`). The
// session must go on, keep every song it could hold, and leave earlier files whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/test_util.h"

namespace {

struct Outcome {
  int exitCode = -1;  // -1: killed by a signal, or no end within the time limit
  std::string output;
};

class ResourceLimitsTest : public testing::Test {
 protected:
  void SetUp() override { std::ofstream(folder / "Metal.txt") << "Song\nBand\n60\n"; }

  // Runs the program in the scratch folder on `input`, under `limit` for `resource`.
  Outcome run(const std::string& input, int resource, rlim_t limit) const {
    std::ofstream(folder / "stdin", std::ios::binary) << input;
    const std::string in = (folder / "stdin").string();
    const std::string out = (folder / "stdout").string();
    const pid_t child = startProgram(CATALOGUE_BINARY, folder, [&] {
      const rlimit bound{limit, limit};
      const int inFile = ::open(in.c_str(), O_RDONLY);
      const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (inFile < 0 || outFile < 0 || ::dup2(inFile, 0) < 0 || ::dup2(outFile, 1) < 0 ||
          ::setrlimit(resource, &bound) != 0) {
        ::_exit(126);
      }
    });
    Outcome outcome;
    const int status = waitWithin(child, std::chrono::seconds(60));
    if (status == -1) {
      ADD_FAILURE() << "no end within 60 s";
      return outcome;
    }
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.output = readFile(folder / "stdout");
    return outcome;
  }

  const TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
};

constexpr rlim_t kMemory = 64 << 20;  // address space: the program's own few MiB and some room

// AddressSanitizer, and an emulator of another machine, reserve far more address space at
// start than any such limit allows.
#ifdef CATALOGUE_SANITIZED
#define SKIP_WHERE_SANITIZED() GTEST_SKIP() << "address space limits do not work with ASan"
#else
#define SKIP_WHERE_SANITIZED()                                                            \
  do {                                                                                    \
    if (emulator() != nullptr) {                                                          \
      GTEST_SKIP() << "address space limits leave " << emulator() << " no room to start"; \
    }                                                                                     \
  } while (false)
#endif

TEST_F(ResourceLimitsTest, ALineTooLongToHoldIsDroppedAndTheSessionGoesOn) {
  SKIP_WHERE_SANITIZED();
  const std::string huge(100 << 20, 'x');
  const Outcome outcome = run("8\n0\n" + huge + "\nArtist\n0 3 0\n" +  // the title: too long
                                  "7\n" + huge + "\n" +                // a playlist title too
                                  "9\nout.txt\n0\n",
                              RLIMIT_AS, kMemory);
  EXPECT_EQ(0, outcome.exitCode);
  // Option 8 still read all three lines; the export after it came from the right line.
  EXPECT_NE(std::string::npos,
            outcome.output.find("Title: Artist: Time (hours <space> minutes <space> seconds): "
                                "Error: Not enough memory.\n\nNUMBER OF PLAY LISTS: 1\n"));
  EXPECT_NE(std::string::npos,
            outcome.output.find("Play list title: Error: Not enough memory.\n\nNUMBER OF PLAY "
                                "LISTS: 1\n"));
  EXPECT_NE(std::string::npos, outcome.output.find("All play lists written to file.\n"));
  EXPECT_EQ("List:\tMetal\t0:1:0\nSong\nBand\n60\n\n", readFile(folder / "out.txt"));
}

TEST_F(ResourceLimitsTest, ALineTooLongToHoldAtAPromptAsksAgain) {
  SKIP_WHERE_SANITIZED();
  const std::string huge(100 << 20, '1');    // a number, were it held: it must not end the session
  const Outcome outcome = run(huge + "\n" +  // at the menu
                                  "1\n" + huge + "\n" +  // at the playlist prompt
                                  "0\n0\n",
                              RLIMIT_AS, kMemory);
  EXPECT_EQ(0, outcome.exitCode);
  EXPECT_NE(std::string::npos,
            outcome.output.find("0 - Exit\nOption: Error: Not enough memory.\n\nNUMBER OF PLAY "
                                "LISTS: 1\nMENU\n"));
  EXPECT_NE(std::string::npos,
            outcome.output.find("0 - Metal\nOption: Error: Not enough memory.\nOption: \n"
                                "PLAY LIST CONTENTS\n"));
}

TEST_F(ResourceLimitsTest, AddingSongsUntilMemoryRunsOutKeepsEverySongAdded) {
  SKIP_WHERE_SANITIZED();
  // Larger than the store's largest doubling piece, so that each song's texts take a piece of
  // their own, and memory soon runs out.
  const std::string artist(300000, 'a');
  std::string input;
  constexpr int kSongs = 300;
  for (int i = 0; i < kSongs; ++i) {
    input += "8\n0\nT" + std::to_string(i) + "\n" + artist + "\n0 0 1\n";
  }
  // A small song still fits where the large ones no longer do: the store takes a piece just
  // large enough when it cannot have the next doubling.
  input += "8\n0\nTiny\nA\n0 0 1\n";
  // Remove a few, which gives memory back, then export.
  for (int i = 0; i < 8; ++i) input += "5\n0\nT" + std::to_string(i) + "\n";
  input += "9\nout.txt\n0\n";
  const Outcome outcome = run(input, RLIMIT_AS, kMemory);
  EXPECT_EQ(0, outcome.exitCode);
  const int added = countOf(outcome.output, "Song added.\n");
  const int refused = countOf(outcome.output, "Error: Not enough memory.\n");
  EXPECT_GT(added, 8);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(kSongs + 1, added + refused);
  EXPECT_GT(outcome.output.rfind("Song added.\n"),
            outcome.output.rfind("Error: Not enough memory.\n"))
      << "the small song was refused";
  EXPECT_EQ(8, countOf(outcome.output, "Song removed.\n"));
  ASSERT_NE(std::string::npos, outcome.output.find("All play lists written to file.\n"));
  // Every song that was added and not removed is in the file, and the total counts them.
  const std::string file = readFile(folder / "out.txt");
  EXPECT_EQ(added - 9, countOf(file, "\n" + artist + "\n"));
  EXPECT_NE(std::string::npos, file.find("\nTiny\nA\n1\n"));
  const int seconds = 60 + added - 8;
  EXPECT_EQ(0U, file.find("List:\tMetal\t0:" + std::to_string(seconds / 60) + ":" +
                          std::to_string(seconds % 60) + "\n"));
}

TEST_F(ResourceLimitsTest, AFileSizeLimitFailsTheExportAndLeavesTheEarlierFileWhole) {
  std::ofstream(folder / "out.txt") << "an earlier export\n";
  std::string input;
  const std::string artist(10000, 'a');  // the export is far beyond the limit, the output not
  for (int i = 0; i < 10; ++i) input += "8\n0\nT" + std::to_string(i) + "\n" + artist + "\n0 0 1\n";
  input += "9\nout.txt\n0\n";
  const Outcome outcome = run(input, RLIMIT_FSIZE, 32 << 10);
  EXPECT_EQ(0, outcome.exitCode);  // the limit is a failed write, not the end of the program
  EXPECT_EQ(1, countOf(outcome.output, "Error: Cannot write file.\n"));
  EXPECT_EQ("an earlier export\n", readFile(folder / "out.txt"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    static_cast<void>(entry);
    ++files;
  }
  EXPECT_EQ(4, files);  // Metal.txt, stdin, stdout, out.txt: no temporary file left
}

}  // namespace
