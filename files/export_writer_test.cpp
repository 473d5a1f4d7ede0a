#include "files/export_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/posix_file_system.h"
#include "tests/test_util.h"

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

// The real file system, but any one operation can be made to fail, and the disk can be made to
// fill up after a given number of bytes.
class FaultyFileSystem : public PosixFileSystem {
 public:
  enum Operation {
    kCreateTemporary,
    kOpenInPlace,
    kWrite,
    kSetPermissions,
    kSync,
    kClose,
    kRename,
    kOperationCount
  };

  Operation failing = kOperationCount;  // none
  int failingCall = 1;                  // the how-manyth call of it fails
  bool folderRefuses = false;           // with kCreateTemporary: the folder takes no new file
  long long bytesUntilFull = -1;        // -1: the disk never fills
  int calls[kOperationCount] = {};
  bool readOnly = false;  // the user may not write the file that is there

  NameInfo inspect(const std::string& name) override {
    NameInfo info = PosixFileSystem::inspect(name);
    if (readOnly) info.writable = false;
    return info;
  }

  int createTemporary(const std::string& prefix, std::string& name, bool& refuses) override {
    if (fails(kCreateTemporary)) {
      refuses = folderRefuses;
      return -1;
    }
    return PosixFileSystem::createTemporary(prefix, name, refuses);
  }
  int openInPlace(const std::string& name) override {
    return fails(kOpenInPlace) ? -1 : PosixFileSystem::openInPlace(name);
  }
  long write(int file, const char* data, std::size_t size) override {
    if (fails(kWrite) || bytesUntilFull == 0) return -1;
    if (bytesUntilFull > 0) size = std::min<std::size_t>(size, bytesUntilFull);
    const long written = PosixFileSystem::write(file, data, size);
    if (bytesUntilFull > 0 && written > 0) bytesUntilFull -= written;
    return written;
  }
  bool setPermissions(int file, std::uint32_t permissions) override {
    return !fails(kSetPermissions) && PosixFileSystem::setPermissions(file, permissions);
  }
  bool sync(int file) override { return !fails(kSync) && PosixFileSystem::sync(file); }
  bool close(int file) override {
    const bool closed = PosixFileSystem::close(file);  // the handle goes either way
    return !fails(kClose) && closed;
  }
  bool rename(const std::string& from, const std::string& to) override {
    return !fails(kRename) && PosixFileSystem::rename(from, to);
  }

 private:
  bool fails(Operation operation) {
    return ++calls[operation] == failingCall && operation == failing;
  }
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint32_t permissionsOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(0, ::stat(path.c_str(), &status));
  return static_cast<std::uint32_t>(status.st_mode) & 07777U;
}

// Every name in the folder, sorted.
std::string listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + ' ';
  return joined;
}

// A scratch folder holding songs.txt, the file an earlier export left, readable by the group.
class ExportReplaceTest : public testing::Test {
 protected:
  static constexpr const char* kPrevious = "List:\tOld\t0:0:1\nOld song\nOld band\n1\n\n";

  void SetUp() override {
    std::ofstream("songs.txt") << kPrevious;
    ASSERT_EQ(0, ::chmod("songs.txt", 0640));
  }

  // A catalogue of `songs` songs in two playlists.
  void fill(int songs) {
    lists.push_back(std::make_unique<Playlist>("Metal"));
    lists.push_back(std::make_unique<Playlist>("Other"));
    for (int i = 0; i < songs; ++i) {
      lists[i % 2]->addSong(Song("Song number " + std::to_string(i), "Band", Time(i)));
    }
    for (const auto& list : lists) playlists.push_back(list.get());
    std::ostringstream out;
    writePlaylists(playlists, out);
    expected = out.str();
  }

  // The earlier export is there, whole and as it was, and nothing else is.
  void expectPreviousUntouched() const {
    EXPECT_EQ(kPrevious, contents("songs.txt"));
    EXPECT_EQ(0640U, permissionsOf("songs.txt"));
    EXPECT_EQ("songs.txt ", listing(scratch.path()));
  }

  ScratchFolder scratch;
  std::vector<std::unique_ptr<Playlist>> lists;
  Playlists playlists;
  std::string expected;
};

TEST_F(ExportReplaceTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
  fill(20);
  PosixFileSystem files;
  ASSERT_TRUE(exportPlaylists(playlists, "songs.txt", files));
  EXPECT_EQ(expected, contents("songs.txt"));
  EXPECT_EQ(0640U, permissionsOf("songs.txt"));
  EXPECT_EQ("songs.txt ", listing(scratch.path()));

  // A new file gets what any new file gets; a name of 250 bytes still finds room for the
  // temporary name beside it.
  const mode_t mask = ::umask(022);
  const std::string longName(250, 'n');
  ASSERT_TRUE(exportPlaylists(playlists, "new.txt", files));
  ASSERT_TRUE(exportPlaylists(playlists, longName, files));
  ASSERT_TRUE(exportPlaylists(playlists, longName, files));
  ::umask(mask);
  EXPECT_EQ(0644U, permissionsOf("new.txt"));
  EXPECT_EQ(expected, contents(longName));
  EXPECT_EQ("new.txt " + longName + " songs.txt ", listing(scratch.path()));
}

TEST_F(ExportReplaceTest, ASymlinkStaysASymlinkAndAHardLinkKeepsTheOldContents) {
  fill(4);
  std::filesystem::create_directory("real");
  std::filesystem::rename("songs.txt", "real/songs.txt");
  std::filesystem::create_symlink("real/songs.txt", "link.txt");
  std::filesystem::create_hard_link("real/songs.txt", "kept.txt");
  PosixFileSystem files;
  ASSERT_TRUE(exportPlaylists(playlists, "link.txt", files));
  EXPECT_TRUE(std::filesystem::is_symlink("link.txt"));
  EXPECT_EQ(expected, contents("real/songs.txt"));
  EXPECT_EQ(0640U, permissionsOf("real/songs.txt"));
  EXPECT_EQ(kPrevious, contents("kept.txt"));
  EXPECT_EQ("songs.txt ", listing(scratch.path() / "real"));
}

TEST_F(ExportReplaceTest, NamesThatAreNoRegularFileAreWrittenInPlace) {
  fill(4);
  PosixFileSystem files;
  EXPECT_TRUE(exportPlaylists(playlists, "/dev/null", files));
  EXPECT_FALSE(exportPlaylists(playlists, "/dev/full", files));
  EXPECT_FALSE(exportPlaylists(playlists, std::string("songs.txt\0x", 11), files));
  EXPECT_FALSE(exportPlaylists(playlists, "no such folder/songs.txt", files));
  EXPECT_FALSE(exportPlaylists(playlists, ".", files));
  expectPreviousUntouched();

  // A file the user may not write stays as it is, though the folder would let it be replaced.
  FaultyFileSystem readOnly;
  readOnly.readOnly = true;
  EXPECT_FALSE(exportPlaylists(playlists, "songs.txt", readOnly));
  expectPreviousUntouched();

  // A folder that takes no new file: the file there is written in place, as it must be.
  FaultyFileSystem refusing;
  refusing.failing = FaultyFileSystem::kCreateTemporary;
  refusing.folderRefuses = true;
  ASSERT_TRUE(exportPlaylists(playlists, "songs.txt", refusing));
  EXPECT_EQ(expected, contents("songs.txt"));
  EXPECT_EQ(1, refusing.calls[FaultyFileSystem::kOpenInPlace]);
}

// Fails each operation of an export in turn, every write at every call and the disk filling
// at every byte, and checks each time that the earlier file is whole and nothing is left.
TEST_F(ExportReplaceTest, AnyFailureLeavesTheEarlierFileWhole) {
  fill(8000);  // an export of several buffers, so that it takes several writes
  FaultyFileSystem counting;
  ASSERT_TRUE(exportPlaylists(playlists, "songs.txt", counting));
  std::ofstream("songs.txt", std::ios::trunc) << kPrevious;
  ASSERT_EQ(0, ::chmod("songs.txt", 0640));
  const int writes = counting.calls[FaultyFileSystem::kWrite];
  ASSERT_GE(writes, 4);

  int injected = 0;
  const struct {
    FaultyFileSystem::Operation operation;
    int calls;
  } kOperations[] = {
      {FaultyFileSystem::kCreateTemporary, 1}, {FaultyFileSystem::kWrite, writes},
      {FaultyFileSystem::kSetPermissions, 1},  {FaultyFileSystem::kSync, 1},
      {FaultyFileSystem::kClose, 1},           {FaultyFileSystem::kRename, 1},
  };
  for (const auto& o : kOperations) {
    for (int call = 1; call <= o.calls; ++call) {
      SCOPED_TRACE(testing::Message() << "operation " << o.operation << " call " << call);
      FaultyFileSystem files;
      files.failing = o.operation;
      files.failingCall = call;
      EXPECT_FALSE(exportPlaylists(playlists, "songs.txt", files));
      expectPreviousUntouched();
      ++injected;
    }
  }
  // The disk fills after every byte count of a small export, and around each buffer's end in
  // the large one.
  std::vector<long long> fullAt;
  for (long long bytes = 0; bytes < 2000; ++bytes) fullAt.push_back(bytes);
  for (long long end = 1 << 16; end < static_cast<long long>(expected.size()); end += 1 << 16) {
    for (long long near : {end - 1, end, end + 1}) fullAt.push_back(near);
  }
  fullAt.push_back(static_cast<long long>(expected.size()) - 1);
  for (long long bytes : fullAt) {
    SCOPED_TRACE(testing::Message() << "disk full after " << bytes << " bytes");
    FaultyFileSystem files;
    files.bytesUntilFull = bytes;
    EXPECT_FALSE(exportPlaylists(playlists, "songs.txt", files));
    expectPreviousUntouched();
    ++injected;
  }
  RecordProperty("InjectedFaults", injected);
  std::cout << "file-operation faults injected: " << injected << '\n';
}

// Killed in the middle of an export, the program leaves the earlier file whole; what is left
// of the new one says what it is.
TEST_F(ExportReplaceTest, AKillMidExportLeavesTheEarlierFileWhole) {
  fill(8000);
  class KilledAtSecondWrite : public PosixFileSystem {
   public:
    long write(int file, const char* data, std::size_t size) override {
      if (++writes == 2) ::raise(SIGKILL);
      return PosixFileSystem::write(file, data, size);
    }
    int writes = 0;
  };
  const pid_t child = ::fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    KilledAtSecondWrite files;
    exportPlaylists(playlists, "songs.txt", files);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(kPrevious, contents("songs.txt"));
  const std::string left = listing(scratch.path());
  EXPECT_EQ(0U, left.rfind("songs.txt ", 0)) << left;
  EXPECT_NE(std::string::npos, left.find("songs.txt.unfinished-export-")) << left;
}

}  // namespace
