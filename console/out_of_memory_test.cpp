// Every recorded session, run in this process again and again: the first run fails the first
// allocation, the next the second, and so on, until a run meets no failure. After every
// command the catalogue must be sound, a command that ran out of memory must have left it
// exactly as it was, the user must have been told, and no run may leak.
//
// This executable replaces the global operator new and delete, so it holds no other tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "console/collection_lookups.h"
#include "console/console.h"
#include "console/menu.h"
#include "files/export_format.h"
#include "files/exporter.h"
#include "files/posix_file_system.h"
#include "files/running_process.h"
#include "model/playlist.h"
#include "platform/descriptor_sink.h"
#include "tests/test_util.h"

namespace {

// The allocator's state. Single-threaded, like the program.
struct Allocations {
  long long counted = 0;  // allocations since the run began, while not paused
  long long failAt = 0;   // the allocation to fail; 0: none
  bool andAfter = false;  // every allocation after it fails too: memory has run out for good
  bool failed = false;    // the failure has been injected in this run
  long long live = 0;     // allocations not yet freed
  int paused = 0;         // the test's own work is neither counted nor failed
  // Once an allocation of at least this size has been made, every smaller one of 64 KiB or
  // more fails (room for texts or nodes; not a list's own bookkeeping); 0: off.
  std::size_t smallFailAfter = 0;
  bool smallFails = false;  // such an allocation has been made
} allocations;

void* allocate(std::size_t size) {
  if (allocations.paused == 0 && allocations.smallFailAfter != 0) {
    if (size >= allocations.smallFailAfter) {
      allocations.smallFails = true;
    } else if (allocations.smallFails && size >= (std::size_t{64} << 10)) {
      allocations.failed = true;
      throw std::bad_alloc();
    }
  }
  if (allocations.paused == 0 && ++allocations.counted >= allocations.failAt &&
      allocations.failAt != 0 &&
      (allocations.counted == allocations.failAt || allocations.andAfter)) {
    allocations.failed = true;
    throw std::bad_alloc();
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  ++allocations.live;
  return memory;
}

void release(void* memory) noexcept {
  if (memory == nullptr) return;
  --allocations.live;
  std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }

namespace {

// While it lives, allocations are neither counted nor failed: the test's own bookkeeping.
struct Paused {
  Paused() { ++allocations.paused; }
  ~Paused() { --allocations.paused; }
  Paused(const Paused&) = delete;
  Paused& operator=(const Paused&) = delete;
};

// Standard output into a block reserved up front, so that writing never allocates.
class FixedOutput : public std::streambuf {
 public:
  explicit FixedOutput(std::size_t capacity) : block(capacity) {
    setp(block.data(), block.data() + block.size());
  }
  std::string text() const { return std::string(pbase(), pptr()); }

 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }  // beyond: dropped

 private:
  std::vector<char> block;
};

// The whole catalogue as text: the number of playlists and the export of all of them.
std::string snapshot(const Playlists& playlists) {
  std::ostringstream out;
  out << playlists.size() << " playlists\n";
  PlaylistsExport(playlists).writeTo(out);
  return out.str();
}

// Checks the catalogue around every command.
class CheckingObserver : public CommandObserver {
 public:
  void beforeCommand(const Playlists& playlists) override {
    const Paused paused;
    before = snapshot(playlists);
    tallyBefore = changeTally(playlists);
    ++commands;
  }
  void afterCommand(const Playlists& playlists, bool outOfMemory) override {
    const Paused paused;
    for (const Playlist* playlist : playlists) {
      EXPECT_TRUE(playlist->isConsistent())
          << "command " << commands << ", " << playlist->getTitle();
    }
    const std::string after = snapshot(playlists);
    if (outOfMemory) {
      ++abandoned;
      EXPECT_EQ(before, after) << "command " << commands << " changed the catalogue";
    }
    // What is unsaved is judged by the tally: it must move exactly when the catalogue did.
    EXPECT_EQ(before != after, changeTally(playlists) != tallyBefore)
        << "command " << commands << ": the change tally disagrees with the catalogue";
  }

  int commands = 0;
  int abandoned = 0;

 private:
  std::string before;
  std::uint64_t tallyBefore = 0;
};

const std::filesystem::path kSessions = SESSIONS_DIR;

// One recorded session, ready to be played again and again.
struct SessionCase {
  std::filesystem::path folder;
  std::string input;
  std::string expectedOutput;

  // A session of this input alone, without a starter file.
  static SessionCase ofInput(std::string input) {
    SessionCase session;
    session.input = std::move(input);
    return session;
  }

  SessionCase() = default;
  explicit SessionCase(std::filesystem::path caseFolder) : folder(std::move(caseFolder)) {
    expectedOutput = readFile(folder / "stdout");
    if (std::filesystem::exists(folder / "stdin.sh")) {
      const ScratchFolder scratch;
      const std::string command = "bash '" + (folder / "stdin.sh").string() + "' > stdin";
      if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
      input = readFile("stdin");
    } else {
      input = readFile(folder / "stdin");
    }
  }

  // Puts the case's starter file and other files into the working directory.
  void prepare() const {
    if (folder.empty()) return;
    using std::filesystem::copy_options;
    const auto options = copy_options::recursive | copy_options::copy_symlinks;
    if (std::filesystem::symlink_status(folder / "Metal.txt").type() !=
        std::filesystem::file_type::not_found) {
      std::filesystem::copy(folder / "Metal.txt", "Metal.txt", options);
    }
    if (std::filesystem::is_directory(folder / "before")) {
      std::filesystem::copy(folder / "before", ".", options);
    }
    if (std::filesystem::exists(folder / "setup.sh")) {
      const std::string command = "bash '" + (folder / "setup.sh").string() + "'";
      if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    }
  }
};

struct RunResult {
  std::string output;
  bool failureInjected = false;
  long long allocationsCounted = 0;
  int abandonedCommands = 0;
};

// Plays the session once, failing allocation `failAt` (0: none), and checks what must hold.
// What the library keeps for good is made in the first run, so that one is not checked for
// leaks.
RunResult play(const SessionCase& session, const ScratchFolder& scratch, long long failAt,
               bool checkLeaks = true, Console::Terminals terminals = {}) {
  RunResult result;
  {
    const Paused paused;
    scratch.wipe();
    session.prepare();
  }
  std::istringstream input(session.input);
  FixedOutput output(session.expectedOutput.size() * 2 + (1 << 20));
  const long long liveBefore = allocations.live;
  {
    CheckingObserver observer;
    allocations.counted = 0;
    allocations.failed = false;
    allocations.failAt = failAt;
    {
      Console console(*input.rdbuf(), output, terminals);
      PosixFileSystem files;
      Exporter exporter(files, runningProcess());
      runCatalogue(exporter, &observer);
    }
    allocations.failAt = 0;
    result.abandonedCommands = observer.abandoned;
  }
  result.failureInjected = allocations.failed;
  result.allocationsCounted = allocations.counted;
  if (checkLeaks) {
    EXPECT_EQ(liveBefore, allocations.live) << "a leak";
  }
  const Paused paused;
  result.output = output.text();
  return result;
}

class OutOfMemoryTest : public testing::TestWithParam<std::string> {};

TEST_P(OutOfMemoryTest, EveryAllocationCanFail) {
  const SessionCase session(kSessions / GetParam());
  const ScratchFolder scratch;
  // A first run without failure warms up what the library keeps for good, and must give the
  // recorded output.
  const RunResult clean = play(session, scratch, 0, false);
  ASSERT_EQ(session.expectedOutput, clean.output);
  // Every allocation of the clean run fails once; a run that takes another road with more
  // allocations goes on until one meets no failure.
  long long failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
    const RunResult run = play(session, scratch, failAt);
    if (!run.failureInjected && failAt > clean.allocationsCounted) break;
    // A failure the program gets round without a word, as a lay-out that finds no room does,
    // must leave the session exactly as it would have gone.
    if (run.failureInjected && run.output != clean.output) {
      EXPECT_NE(std::string::npos, run.output.find("Error: Not enough memory.\n"))
          << "the user was not told";
    }
    if (HasFailure()) break;
  }
  RecordProperty("AllocationPoints", std::to_string(failAt - 1));
  std::cout << GetParam() << ": " << failAt - 1 << " allocation points, all survived\n";
}

// At a terminal, memory that runs out while the answer to the exit question is read counts as
// no: the message, and the menu again, whatever allocation fails.
TEST(ExitQuestionOutOfMemory, AnAnswerTooLongToHoldCountsAsNo) {
  const char* const kQuestion =
      "Changes since the last export (option 9) will be lost. Exit? (y/n): ";
  // The first answer is longer than the console's line buffer, so reading it takes memory: in
  // each run longer than the one before, as the console keeps the room a long line took.
  const auto session = [](long long run) {
    const auto length = static_cast<std::size_t>(100000 + 20000 * run);
    return SessionCase::ofInput("7\nMine\n0\n" + std::string(length, 'y') + "\n0\ny\n");
  };
  const ScratchFolder scratch;
  const Console::Terminals keyboard{true, false};
  const RunResult clean = play(session(0), scratch, 0, false, keyboard);
  ASSERT_NE(std::string::npos, clean.output.find(kQuestion)) << clean.output;
  bool failedAtTheQuestion = false;
  for (long long failAt = 1;; ++failAt) {
    SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
    // The console keeps the room its longest line took, and each run's line is longer: what
    // is held from run to run differs, so leaks are left to the sanitizer build here.
    const RunResult run = play(session(failAt), scratch, failAt, false, keyboard);
    if (!run.failureInjected && failAt > clean.allocationsCounted) break;
    const std::size_t asked = run.output.find(kQuestion);
    if (asked == std::string::npos) continue;  // the playlist was never made: nothing to ask
    const std::string after = run.output.substr(asked + std::strlen(kQuestion));
    if (after.rfind("Error: Not enough memory.\n", 0) == 0) failedAtTheQuestion = true;
    EXPECT_NE(std::string::npos, after.find("\nNUMBER OF PLAY LISTS: 2\n")) << run.output;
    if (HasFailure()) break;
  }
  EXPECT_TRUE(failedAtTheQuestion) << "no failure came while the answer was read";
}

// At a terminal, memory that runs out around the question before a file is replaced leaves the
// file as it was, unless the whole export was reported written: whatever allocation fails.
TEST(ReplaceQuestionOutOfMemory, TheFileIsReplacedWholeOrNotAtAll) {
  const char* const kQuestion = "notes.txt already exists. Replace it? (y/n): ";
  const std::string kNotes = "my notes\n";
  const TemporaryFolder caseFolder;
  std::filesystem::create_directory(caseFolder.path() / "before");
  std::ofstream(caseFolder.path() / "before" / "notes.txt", std::ios::binary) << kNotes;
  SessionCase session = SessionCase::ofInput("9\nnotes.txt\ny\n0\n");
  session.folder = caseFolder.path();
  const ScratchFolder scratch;
  const Console::Terminals keyboard{true, false};
  const RunResult clean = play(session, scratch, 0, false, keyboard);
  ASSERT_NE(std::string::npos, clean.output.find(kQuestion)) << clean.output;
  const std::string exported = readFile("notes.txt");
  ASSERT_EQ(0U, exported.rfind("List:\tMetal\t", 0)) << exported;
  bool failedAtTheQuestion = false;
  for (long long failAt = 1;; ++failAt) {
    SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
    const RunResult run = play(session, scratch, failAt, true, keyboard);
    if (!run.failureInjected && failAt > clean.allocationsCounted) break;
    const bool written = run.output.find("All play lists written to file.") != std::string::npos;
    EXPECT_EQ(written ? exported : kNotes, readFile("notes.txt")) << run.output;
    EXPECT_EQ("notes.txt ", namesIn(scratch.path()));
    if (run.output.find("Filename: Error: Not enough memory.\n") != std::string::npos) {
      failedAtTheQuestion = true;
    }
    if (HasFailure()) break;
  }
  EXPECT_TRUE(failedAtTheQuestion) << "no failure came while the question was put";
}

// With standard error a terminal, a refused export's reason takes no memory: each allocation
// failed in turn gives the outcomes it gives without one, and the reasons reach the terminal.
TEST(ReasonsOutOfMemory, AReasonForARefusalTakesNoMemory) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_LE(0, master);
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_LE(0, terminal);
  const int savedErrors = ::dup(2);
  ASSERT_LE(0, savedErrors);
  ASSERT_EQ(2, ::dup2(terminal, 2));
  const SessionCase session = SessionCase::ofInput("9\nmissing/x.txt\n9\n.\n0\n");
  const ScratchFolder scratch;
  const RunResult clean = play(session, scratch, 0, false);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  // The terminal hands the lines on a moment later: read until the last is there.
  char said[4096];
  std::string reasons;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (reasons.find("Is a directory") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) == 1) {
      const ssize_t size = ::read(master, said, sizeof said);
      if (size > 0) reasons.append(said, static_cast<std::size_t>(size));
    }
  }
  for (long long failAt = 1;; ++failAt) {
    SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
    const RunResult run = play(session, scratch, failAt);
    while (::read(master, said, sizeof said) > 0) {
    }
    if (!run.failureInjected && failAt > clean.allocationsCounted) break;
    if (run.failureInjected && run.output != clean.output) {
      EXPECT_NE(std::string::npos, run.output.find("Error: Not enough memory.\n"));
    }
    if (HasFailure()) break;
  }
  ::dup2(savedErrors, 2);
  ::close(savedErrors);
  ::close(terminal);
  ::close(master);
  EXPECT_NE(std::string::npos,
            reasons.find("catalogue: cannot write 'missing/x.txt': No such file or directory"))
      << reasons;
  EXPECT_NE(std::string::npos, reasons.find("catalogue: cannot write '.': Is a directory"));
}

// A copy that runs out of memory part-way gives back what it appended: the destination, empty
// or not, is exactly as it was, with its head, tail, count and total.
TEST(CopyOutOfMemory, AFailedCopyLeavesTheDestinationAsItWas) {
  Playlist source("Source");
  for (int i = 0; i < 300; ++i) {
    source.addSong("Song of a title beyond the small buffer " + std::to_string(i), "Band", Time(i));
  }
  for (const int songsBefore : {0, 1}) {
    SCOPED_TRACE(testing::Message() << songsBefore << " songs in the destination");
    int thrown = 0;
    for (long long failAt = 1;; ++failAt) {
      SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
      Playlist destination("Destination");
      if (songsBefore == 1) destination.addSong("Already there", "Band", Time(7));
      const SongNode* const head = destination.getHead();
      allocations.counted = 0;
      allocations.failed = false;
      allocations.failAt = failAt;
      allocations.andAfter = true;
      bool threw = false;
      try {
        source.copySongsTo(destination);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      allocations.failAt = 0;
      allocations.andAfter = false;
      if (!allocations.failed) break;
      ASSERT_TRUE(destination.isConsistent());
      if (!threw) {  // got round without a word: then every song is there
        ASSERT_EQ(songsBefore + 300, destination.getSongCount());
        continue;
      }
      ASSERT_EQ(head, destination.getHead());
      ASSERT_EQ(songsBefore, destination.getSongCount());
      ASSERT_EQ(songsBefore == 1 ? 7 : 0, destination.getTotalRuntime().exactSeconds());
      ++thrown;
    }
    // The store grows in several pieces as the songs come: failures came after some of them.
    EXPECT_GT(thrown, 3) << "no allocation failed once songs were appended";
  }
}

// The selection listing grows line by line; memory that runs out in the middle of a line
// leaves no part of it, and the next call lists every playlist exactly once.
TEST(SelectionListingOutOfMemory, NoLineIsEverListedInPart) {
  const std::string longTitle(100, 't');  // beyond any small-string buffer
  Playlist first("First " + longTitle);
  Playlist second("Second " + longTitle);
  Playlist third("Third " + longTitle);
  const Playlists playlists = {&first, &second, &third};
  const std::string whole = "\nSELECT A PLAY LIST: \n0 - First " + longTitle + "\n1 - Second " +
                            longTitle + "\n2 - Third " + longTitle + "\nOption: ";
  for (long long failAt = 1;; ++failAt) {
    SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
    SelectionListing listing(playlists);
    allocations.counted = 0;
    allocations.failed = false;
    allocations.failAt = failAt;
    try {
      listing.text();
    } catch (const std::bad_alloc&) {
    }
    allocations.failAt = 0;
    ASSERT_EQ(whole, listing.text());
    if (!allocations.failed) break;
  }
}

std::vector<std::string> sessionNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kSessions)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sessions, OutOfMemoryTest, testing::ValuesIn(sessionNames()), testName);

}  // namespace

namespace {

// Where memory is short, standard output keeps its first buffer and loses no byte: every
// allocation fails while 3 MiB are written.
TEST(OutputOutOfMemory, AShortMemoryKeepsTheFirstBufferAndEveryByte) {
  const ScratchFolder scratch;
  const int file = ::open("out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_LE(0, file);
  constexpr std::string_view kLine = "Song number 42\n";
  constexpr int kLines = (3 << 20) / static_cast<int>(kLine.size());
  bool refused = false;
  {
    DescriptorSink sink(file, false);
    std::ostream out(&sink);
    allocations.failed = false;
    allocations.failAt = allocations.counted + 1;
    allocations.andAfter = true;
    for (int i = 0; i < kLines; ++i) out.write(kLine.data(), kLine.size());
    out.flush();
    refused = allocations.failed;
    allocations.failAt = 0;
    allocations.andAfter = false;
    allocations.failed = false;
  }
  ::close(file);
  EXPECT_TRUE(refused) << "the large buffer was never asked for";
  const std::string written = readFile("out");
  ASSERT_EQ(kLines * kLine.size(), written.size());
  for (std::size_t at = 0; at < written.size(); at += kLine.size()) {
    ASSERT_EQ(kLine, std::string_view(written).substr(at, kLine.size())) << at;
  }
}

// A short session through a pipe, flushed at every prompt and never filling the first
// buffer, never asks for the large one: its output takes no memory at all.
TEST(OutputOutOfMemory, AShortOutputNeverAsksForTheLargeBuffer) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  constexpr std::string_view kScreen = "NUMBER OF PLAY LISTS: 1\nMENU\n0 - Exit\nOption: ";
  bool asked = false;
  {
    DescriptorSink sink(ends[1], false);
    std::ostream out(&sink);
    allocations.failed = false;
    allocations.failAt = allocations.counted + 1;
    allocations.andAfter = true;
    for (int i = 0; i < 100; ++i) out.write(kScreen.data(), kScreen.size()).flush();
    asked = allocations.failed;
    allocations.failAt = 0;
    allocations.andAfter = false;
    allocations.failed = false;
  }
  ::close(ends[1]);
  const std::string got = readToEnd(ends[0]);
  EXPECT_FALSE(asked) << "a short output asked for memory";
  EXPECT_EQ(100 * kScreen.size(), got.size());
}

// A sort lays a playlist of more than one 4 MiB piece of texts out in room it takes before it
// copies a song: once it has taken its first such piece, any smaller room for texts or nodes
// fails, and still the playlist is laid out anew (its nodes side by side in title order),
// which it would not be had the copying asked for more room.
TEST(LayOutOutOfMemory, ALargeLayOutTakesAllItsRoomBeforeItCopies) {
  Playlist list("Long texts");
  std::vector<std::string> titles;
  // Five texts of 1.45 MB: two fit in a piece, with 1.3 MB left over, so the room must be
  // counted as whole texts, three pieces, not as bytes, two.
  for (int i = 0; i < 5; ++i) {
    std::string title = std::to_string(5 - i) + std::string(1450000, 't');
    ASSERT_TRUE(list.addSong(title, "Artist", Time(1)));
    titles.push_back(std::move(title));
  }
  std::sort(titles.begin(), titles.end());
  allocations.failed = false;
  allocations.smallFails = false;
  allocations.smallFailAfter = std::size_t{4} << 20;
  list.sortByTitle();
  allocations.smallFailAfter = 0;
  const bool failed = allocations.failed;
  allocations.failed = false;
  EXPECT_TRUE(allocations.smallFails) << "no piece of 4 MiB was taken";
  EXPECT_FALSE(failed) << "the lay-out asked for more room while it copied";
  ASSERT_TRUE(list.isConsistent());
  std::size_t at = 0;
  for (const SongNode* node = list.getHead(); node != nullptr; node = node->next, ++at) {
    ASSERT_EQ(titles[at], node->titleText());
    if (node->next != nullptr) {
      ASSERT_EQ(node + 1, node->next) << "not laid out, at " << at;
    }
  }
}

}  // namespace
