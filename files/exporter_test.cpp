#include "files/exporter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/export_format.h"
#include "files/export_paths.h"
#include "files/posix_file_system.h"
#include "files/running_process.h"
#include "files/temporary_file.h"
#include "platform/signals.h"
#include "tests/faulty_file_system.h"
#include "tests/test_util.h"
#include "text/block_writer.h"

namespace {

// The catalogue exported to `filename` through `files`: whether it was written whole.
bool exported(const Playlists& playlists, const std::string& filename, ExportFileSystem& files,
              const ExportProcess& process) {
  return Exporter(files, process).write(PlaylistsExport(playlists), filename).outcome !=
         ExportOutcome::kNotWritten;
}

// A call the kernel is to refuse in this process: `call`, with `secondArgument` as its second
// argument where that is not -1, answers `error`.
struct Refused {
  long call;
  int error;
  long secondArgument;
};

// Makes the calls answer so from now on, by a seccomp filter; false where none can be set.
bool refuseCalls(const std::vector<Refused>& refused) {
  std::vector<sock_filter> program;
  for (const Refused& each : refused) {
    const bool checked = each.secondArgument >= 0;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(each.call), 0,
                               static_cast<std::uint8_t>(checked ? 3 : 1)));
    if (checked) {
      program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])));
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                                 static_cast<std::uint32_t>(each.secondArgument), 0, 1));
    }
    program.push_back(
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(each.error)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// What must stay of a file: its mode, owner, group, file flags (where the file system has
// them) and extended attributes (its ACL among them), each shown as text so that a difference
// reads plainly.
std::string metadata(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "missing";
  std::ostringstream text;
  text << std::oct << (status.st_mode & 07777) << std::dec << ' ' << status.st_uid << ':'
       << status.st_gid;
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  if (file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0) {
    text << " flags=" << std::hex << flags << std::dec;
  }
  if (file >= 0) ::close(file);
  char names[4096];
  const ssize_t size = ::listxattr(path.c_str(), names, sizeof names);
  std::vector<std::string> sorted;
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    sorted.emplace_back(names + at);
  }
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    char value[4096];
    const ssize_t length = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
    text << ' ' << name << '='
         << testing::PrintToString(std::string(value, std::max<ssize_t>(length, 0)));
  }
  return text.str();
}

// An ACL: the owner rw, user 1234 rw, the owning group nothing, a mask of rw, others nothing.
std::string aclWithAUser() {
  return accessControlList({{0x01, 6}, {0x02, 6, 1234}, {0x04, 0}, {0x10, 6}, {0x20, 0}});
}

// Starts a child that runs `ready` and, once that has given a descriptor, `then` with it, and
// returns only when `ready` has: the child's pid, or -1 if it could not start or get ready.
pid_t startOnceReady(const std::function<int()>& ready, const std::function<void(int)>& then) {
  int told[2];
  if (::pipe(told) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    const int descriptor = ready();
    if (descriptor < 0 || ::write(told[1], "r", 1) != 1) ::_exit(1);
    then(descriptor);
    ::_exit(0);
  }
  ::close(told[1]);
  char answer = 0;
  const bool isReady = child > 0 && ::read(told[0], &answer, 1) == 1;
  ::close(told[0]);
  if (child > 0 && !isReady) ::waitpid(child, nullptr, 0);
  return isReady ? child : -1;
}

// The ways an export meets a file, each a scratch folder made afresh for every row.
enum class Way {
  kReplace,
  kRenameRefused,
  kInPlace,
  kInPlaceWithoutReservation,
  kNewFile,
  kNewFileInAnAppendOnlyFolder,  // made under its own name, which nothing can remove again
  kNewFileUnderItsOwnName,       // the same in a folder that cannot be told to be otherwise,
                                 // which lets it be removed again
};

// Whether the file has one name, so that the export tries to replace it.
bool oneName(Way way) { return way == Way::kReplace || way == Way::kRenameRefused; }
// Whether there is no file yet.
bool newFile(Way way) {
  return way == Way::kNewFile || way == Way::kNewFileInAnAppendOnlyFolder ||
         way == Way::kNewFileUnderItsOwnName;
}

const char* nameOf(Way way) {
  switch (way) {
    case Way::kReplace:
      return "replace";
    case Way::kRenameRefused:
      return "replace, the rename refused";
    case Way::kInPlace:
      return "in place";
    case Way::kInPlaceWithoutReservation:
      return "in place, no reservation";
    case Way::kNewFile:
      return "new file";
    case Way::kNewFileInAnAppendOnlyFolder:
      return "new file, append-only folder";
    case Way::kNewFileUnderItsOwnName:
      return "new file, the folder's flags unknown";
  }
  return "";
}

class ExportTest : public testing::Test {
 protected:
  static constexpr const char* kPrevious = "List:\tOld\t0:0:1\nOld song\nOld band\n1\n\n";

  // A catalogue of `songs` songs in two playlists.
  void fill(int songs) {
    lists.clear();
    playlists.clear();
    lists.push_back(std::make_unique<Playlist>("Metal"));
    lists.push_back(std::make_unique<Playlist>("Other"));
    for (int i = 0; i < songs; ++i) {
      lists[i % 2]->addSong("Song number " + std::to_string(i), "Band", Time(i));
    }
    for (const auto& list : lists) playlists.push_back(list.get());
    std::ostringstream out;
    PlaylistsExport(playlists).writeTo(out);
    expected = out.str();
  }

  // Lays out the folder for `way`: songs.txt as an earlier export left it, set-group-ID, with
  // an ACL and an attribute, owned by someone else where the test may give it away; for the
  // way in place, with a second name; for a new file, nothing.
  void lay(Way way) {
    scratch.wipe();
    if (newFile(way)) {
      before = "missing";
      return;
    }
    std::ofstream("songs.txt") << kPrevious;
    ASSERT_EQ(0, ::chmod("songs.txt", 02660));
    if (::geteuid() == 0) {
      ASSERT_EQ(0, ::chown("songs.txt", 4321, 4321));
    }
    const std::string acl = aclWithAUser();
    ASSERT_EQ(0, ::setxattr("songs.txt", "system.posix_acl_access", acl.data(), acl.size(), 0));
    ASSERT_EQ(0, ::setxattr("songs.txt", "user.comment", "kept", 4, 0));
    addFlags("songs.txt", FS_NODUMP_FL);  // chattr +d, where the file system has such flags
    if (!oneName(way)) {
      ASSERT_EQ(0, ::link("songs.txt", "other name.txt"));
    }
    before = metadata("songs.txt");
  }

  // Sets chattr's `flags` on the file too, where the file system has them; false if not.
  static bool addFlags(const char* path, int flags) {
    const int file = ::open(path, O_RDONLY | O_NONBLOCK);
    int had = 0;
    const bool set = file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &had) == 0 &&
                     (had |= flags, ::ioctl(file, FS_IOC_SETFLAGS, &had) == 0);
    if (file >= 0) ::close(file);
    return set;
  }

  // The promise: on success the file holds exactly the new export (under every name) and is
  // what it was in every other way; on failure it is exactly as it was. Nothing else is left.
  void expectPromiseKept(Way way, bool written, const FaultyFileSystem& files) {
    const std::string names =
        oneName(way) || newFile(way) ? "songs.txt " : "other name.txt songs.txt ";
    // Made under its own name (where the folder may be append-only), a file that could not be
    // removed again is left empty.
    const bool mayBeLeftEmpty = files.failed == "removeAt" || files.appendOnlyFolder;
    const bool leftEmpty = !written && newFile(way) && mayBeLeftEmpty &&
                           std::filesystem::is_regular_file("songs.txt") &&
                           readFile("songs.txt").empty();
    if (written) {
      ASSERT_EQ(expected, readFile("songs.txt"));
      if (!oneName(way) && !newFile(way)) {
        ASSERT_EQ(expected, readFile("other name.txt"));
      }
      if (!newFile(way)) {
        ASSERT_EQ(before, metadata("songs.txt"));
      }
    } else if (newFile(way)) {
      if (!leftEmpty) {
        ASSERT_EQ("missing", metadata("songs.txt"));
      }
    } else {
      ASSERT_EQ(kPrevious, readFile("songs.txt"));
      ASSERT_EQ(before, metadata("songs.txt"));
    }
    // Only a removal that fails can leave the temporary file.
    if (files.failed != "removeAt") {
      ASSERT_EQ(written || leftEmpty || !newFile(way) ? names : "", namesIn(scratch.path()));
    }
  }

  ScratchFolder scratch;
  std::vector<std::unique_ptr<Playlist>> lists;
  Playlists playlists;
  std::string expected;
  std::string before;
};

// Whether this build can tell that a folder here is not append-only (the POSIX-only build
// cannot, and makes every new file under its own name).
bool tellsAppendOnlyFolders() {
  PosixFileSystem files;
  const int folder = files.openFolderAt(AT_FDCWD, ".");
  const int told = folder >= 0 ? files.folderIsAppendOnly(folder) : folder;
  if (folder >= 0) files.close(folder);
  return told >= 0;
}

// Skips the test, naming the call, where this build replaces no file.
#define SKIP_WHERE_NO_FILE_IS_REPLACED()                                           \
  do {                                                                             \
    const char* const lacking = callTheBuildLacksToReplace();                      \
    if (lacking != nullptr) {                                                      \
      GTEST_SKIP() << "this build has no " << lacking << ", and replaces no file"; \
    }                                                                              \
  } while (false)

FaultyFileSystem faultyFor(Way way) {
  FaultyFileSystem files;
  files.cannotReserve = way == Way::kInPlaceWithoutReservation;
  files.renamesRefused = way == Way::kRenameRefused;
  files.appendOnlyFolder = way == Way::kNewFileInAnAppendOnlyFolder;
  if (way == Way::kNewFileUnderItsOwnName) files.cannotTell = "folderIsAppendOnly";
  return files;
}

TEST_F(ExportTest, EachWayKeepsThePromiseWhateverFails) {
  if (::geteuid() != 0) {
    std::cout << "Not root: the old file is this user's own, so each row checks that its owner "
                 "is kept, but not that another user's is\n";
  }
  const Way kWays[] = {Way::kReplace,
                       Way::kRenameRefused,
                       Way::kInPlace,
                       Way::kInPlaceWithoutReservation,
                       Way::kNewFile,
                       Way::kNewFileInAnAppendOnlyFolder,
                       Way::kNewFileUnderItsOwnName};
  const char* const lacking = callTheBuildLacksToReplace();
  for (const int songs : {30, 8000}) {  // one write, and several buffers' worth
    fill(songs);
    for (const Way way : kWays) {
      if (oneName(way) && lacking != nullptr) {
        std::cout << nameOf(way) << ": skipped, this build has no " << lacking << '\n';
        continue;
      }
      lay(way);
      FaultyFileSystem counting = faultyFor(way);
      ASSERT_TRUE(exported(playlists, "songs.txt", counting, counting.process())) << nameOf(way);
      expectPromiseKept(way, true, counting);
      if (HasFatalFailure()) return;
      const int calls = static_cast<int>(counting.trace.size());
      const int lastWrite =
          static_cast<int>(counting.trace.rend() -
                           std::find(counting.trace.rbegin(), counting.trace.rend(), "write"));
      // The call that puts the new file in place: the rename, or where a new file is made
      // under its own name, its close; beyond the trace where neither is.
      const auto placing = [&](const char* call) {
        return static_cast<int>(std::find(counting.trace.begin(), counting.trace.end(), call) -
                                counting.trace.begin()) +
               1;
      };
      int renameCall = placing("renameAt");
      if (newFile(way) && renameCall > calls) renameCall = placing("close written");
      // Rewritten in place, the new content is the file's once its last sync is done.
      const int lastSync =
          static_cast<int>(counting.trace.rend() -
                           std::find(counting.trace.rbegin(), counting.trace.rend(), "sync"));
      int injected = 0;
      for (int call = 1; call <= calls; ++call) {
        enum class Fault { kFails, kSignalStops, kCutShort };
        for (const Fault fault : {Fault::kFails, Fault::kSignalStops, Fault::kCutShort}) {
          const bool signal = fault == Fault::kSignalStops;
          const char* const how = fault == Fault::kFails      ? "failing"
                                  : fault == Fault::kCutShort ? "cut short by a signal:"
                                                              : "a signal at";
          const std::string row = std::string(nameOf(way)) + ", " + std::to_string(songs) +
                                  " songs: " + how + " call " + std::to_string(call) + " (" +
                                  counting.trace[call - 1] + ")";
          SCOPED_TRACE(row);
          lay(way);
          FaultyFileSystem files = faultyFor(way);
          if (fault == Fault::kFails) files.failAt = call;
          if (fault == Fault::kSignalStops) files.interruptAt = call;
          if (fault == Fault::kCutShort) files.cutShortAt = call;
          const bool written = exported(playlists, "songs.txt", files, files.process());
          expectPromiseKept(way, written, files);
          const std::string& what = counting.trace[call - 1];
          // A call a signal cut short is made once more, and the export goes on as it would
          // have; but a close, whose descriptor is gone whatever it answered, is never made
          // again.
          if (fault == Fault::kCutShort) {
            if (what.rfind("close", 0) != 0) {
              ASSERT_TRUE(written);
              ASSERT_EQ(counting.trace.size() + 1, files.trace.size());
            }
            ASSERT_EQ(0, files.closesOfNone);
            if (HasFatalFailure()) return;
            ++injected;
            continue;
          }
          // Nothing that fails in writing or syncing the data, or in closing it once written,
          // may be reported as written; nor an export that a signal stopped.
          if (signal && call <= lastWrite) {
            ASSERT_FALSE(written);
          }
          // Where a rename puts the new file in place, a signal before it stops it.
          if (signal && (way == Way::kReplace || newFile(way)) && call < renameCall) {
            ASSERT_FALSE(written);
          }
          // An old content that cannot be read whole is never written over.
          if (!signal && what == "read") {
            ASSERT_FALSE(written);
          }
          // A folder that refuses the rename (EPERM, as the fault table says it) gets the
          // export written in place instead.
          if (!signal && way == Way::kReplace && what == "renameAt") {
            ASSERT_TRUE(written);
          }
          // A signal stops the writing at once, not at the end of a long export.
          // In place, a signal up to the last sync puts the old content back.
          if (signal && !oneName(way) && !newFile(way) && call <= lastSync) {
            ASSERT_FALSE(written);
          }
          if (signal && (way == Way::kReplace || newFile(way))) {
            ASSERT_LE(std::count(files.trace.begin() + std::min<int>(call, files.trace.size()),
                                 files.trace.end(), "write"),
                      1);
          }
          // (A replacement's temporary file that finds the disk full, as every injected write
          // failure says, sends the export in place, which must then be whole.)
          const bool full = oneName(way) && what == "write";
          if (!signal && !full && (what == "write" || what == "sync" || what == "close written")) {
            ASSERT_FALSE(written);
          }
          if (HasFatalFailure()) return;
          ++injected;
        }
      }
      // The disk fills at every byte of the small export, and around each buffer's end in the
      // large one.
      std::vector<long long> fullAt;
      if (songs < 100) {
        for (long long bytes = 0; bytes <= static_cast<long long>(expected.size()); ++bytes) {
          fullAt.push_back(bytes);
        }
      } else {
        for (long long end = 1 << 16; end < static_cast<long long>(expected.size());
             end += 1 << 16) {
          for (const long long near : {end - 1, end, end + 1}) fullAt.push_back(near);
        }
      }
      for (const long long bytes : fullAt) {
        SCOPED_TRACE(std::string(nameOf(way)) + ": the disk full after " + std::to_string(bytes) +
                     " more bytes");
        lay(way);
        FaultyFileSystem files = faultyFor(way);
        files.freeBytes = bytes;
        const bool written = exported(playlists, "songs.txt", files, files.process());
        expectPromiseKept(way, written, files);
        if (HasFatalFailure()) return;
        ++injected;
      }
      std::cout << nameOf(way) << ", " << songs << " songs: " << calls
                << " calls, faults injected: " << injected << '\n';
    }
  }
}

// Each export renders the catalogue once, in a stream: a replacement that the rename turns
// back is rewritten in place from its finished temporary file. Only a temporary file that
// the disk had no room for, or that cannot be read back, has it rendered a second time. Its
// length, a walk over every song as well, is worked out once at most.
TEST_F(ExportTest, EachExportRendersTheCatalogueOnce) {
  class Counted : public ExportContent {
   public:
    explicit Counted(const Playlists& playlists) : rendering(playlists) {}
    std::uint64_t length() const override {
      ++measures;
      return rendering.length();
    }
    void writeTo(std::ostream& out) const override {
      ++renderings;
      rendering.writeTo(out);
    }
    mutable int renderings = 0;
    mutable int measures = 0;  // a walk over every song too

   private:
    PlaylistsExport rendering;
  };
  fill(3000);
  const std::string old(expected.size() + 100, 'o');  // room for the export where it is
  const struct {
    const char* name;
    Way way;
    bool readBackFails;
    long long freeBytes;
    int renderings;
  } kCases[] = {
      {"replaced", Way::kReplace, false, -1, 1},
      {"a new file", Way::kNewFile, false, -1, 1},
      {"in place", Way::kInPlace, false, -1, 1},
      {"the rename refused", Way::kRenameRefused, false, -1, 1},
      {"the rename refused, no reading back", Way::kRenameRefused, true, -1, 2},
      {"no room for a second copy", Way::kReplace, false, 100, 2},
  };
  const char* const lacking = callTheBuildLacksToReplace();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.way != Way::kNewFile && c.way != Way::kInPlace && lacking != nullptr) {
      std::cout << c.name << ": skipped, this build has no " << lacking << '\n';
      continue;
    }
    lay(c.way);
    if (c.way != Way::kNewFile) {
      std::ofstream("songs.txt", std::ios::trunc) << old;
      before = metadata("songs.txt");
    }
    FaultyFileSystem files = faultyFor(c.way);
    files.freeBytes = c.freeBytes;
    if (c.readBackFails) {
      FaultyFileSystem counting = faultyFor(c.way);
      ASSERT_NE(
          ExportOutcome::kNotWritten,
          Exporter(counting, counting.process()).write(Counted(playlists), "songs.txt").outcome);
      lay(c.way);
      std::ofstream("songs.txt", std::ios::trunc) << old;
      before = metadata("songs.txt");
      const auto renamed = std::find(counting.trace.begin(), counting.trace.end(), "renameAt");
      const auto reopened = std::find(renamed, counting.trace.end(), "openAt");
      ASSERT_NE(counting.trace.end(), reopened);
      files.failAt = static_cast<int>(reopened - counting.trace.begin()) + 1;
    }
    const Counted content(playlists);
    ASSERT_NE(ExportOutcome::kNotWritten,
              Exporter(files, files.process()).write(content, "songs.txt").outcome);
    EXPECT_EQ(c.renderings, content.renderings);
    EXPECT_LE(content.measures, 1);
    expectPromiseKept(c.way, true, files);
  }
}

// A name swapped, once opened, for a symlink that leads on and on is followed no further than
// the kernel would follow one: 40 links, and then the export fails with the file as it was.
TEST_F(ExportTest, ALinkThatLeadsOnForeverIsGivenUp) {
  fill(4);
  for (const Way way : {Way::kReplace, Way::kNewFile}) {
    SCOPED_TRACE(nameOf(way));
    lay(way);
    class Endless : public FaultyFileSystem {
     public:
      int linkStatusAt(int, const std::string&, struct stat& status) override {
        status = {};
        status.st_mode = S_IFLNK | 0777;
        return 0;
      }
      int readLinkAt(int, const std::string&, std::string& target) override {
        ++followed;
        target = "on";
        return 0;
      }
      int followed = 0;
    } files;
    EXPECT_FALSE(exported(playlists, "songs.txt", files, files.process()));
    EXPECT_EQ(40, files.followed);
    expectPromiseKept(way, false, files);
  }
}

// Rewriting in place holds the old content to write it back: a file whose content could not
// be held, or not written back under the size limit, is refused before anything is written.
TEST_F(ExportTest, AFileThatCouldNotBePutBackIsNeverOverwritten) {
  fill(2);
  const std::string padding(200, 'x');  // an old file longer than the export
  const std::uint64_t oldLength = std::string(kPrevious).size() + padding.size();
  const struct {
    const char* name;
    long long claimedSize;
    std::uint64_t sizeLimit;
    bool written;
    bool padded = true;  // the old file longer than the export
  } kCases[] = {
      {"a sparse file of 2^63-1 bytes", 0x7FFFFFFFFFFFFFFF, ~std::uint64_t{0}, false},
      {"a size limit below the old length", -1, oldLength - 1, false},
      {"a size limit at the old length", -1, oldLength, false},
      {"a size limit just above the old length", -1, oldLength + 1, true},
      // The export itself longer than the limit, the old file shorter: refused before a byte
      // of the old file is touched, not written up to the limit and put back.
      {"an export one byte longer than the size limit", -1, expected.size() - 1, false, false},
      {"an export as long as the size limit", -1, expected.size(), true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    lay(Way::kInPlace);
    if (c.padded) std::ofstream("songs.txt", std::ios::app) << padding;
    const std::string old = readFile("songs.txt");
    ASSERT_EQ(c.padded ? oldLength : std::string(kPrevious).size(), old.size());
    // The premise: the other of the two fits within the limit.
    ASSERT_LT(c.padded ? expected.size() : old.size(), c.sizeLimit);
    FaultyFileSystem files;
    files.claimedSize = c.claimedSize;
    files.sizeLimit = c.sizeLimit;
    const bool written = exported(playlists, "songs.txt", files, files.process());
    EXPECT_EQ(c.written, written);
    EXPECT_EQ(written ? expected : old, readFile("other name.txt"));
    EXPECT_EQ(before, metadata("songs.txt"));
    if (!written) {
      EXPECT_EQ(files.trace.end(), std::find(files.trace.begin(), files.trace.end(), "write"));
    }
  }
}

// A disk (or a quota) without room for a second copy of the file: the temporary file goes,
// and the export is rewritten where the old one is, which it fits.
TEST_F(ExportTest, AFullDiskRewritesInPlaceWhereTheExportFits) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(1000);
  const std::string old(expected.size() + 8000, 'o');  // larger than the export
  for (const int error : {ENOSPC, EDQUOT}) {
    SCOPED_TRACE(error);
    lay(Way::kReplace);
    std::ofstream("songs.txt", std::ios::trunc) << old;
    FaultyFileSystem files;
    files.freeBytes = static_cast<long long>(expected.size()) / 2;  // room for half a copy
    files.fullError = error;
    ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
    EXPECT_EQ(expected, readFile("songs.txt"));
    EXPECT_EQ(before, metadata("songs.txt"));
    EXPECT_EQ("songs.txt ", namesIn(scratch.path()));
    // The part-written temporary file gives its room back before the rewrite begins.
    const auto removed = std::find(files.trace.begin(), files.trace.end(), "removeAt");
    const auto rewriteOpened = std::find(files.trace.rbegin(), files.trace.rend(), "openAt");
    ASSERT_NE(files.trace.end(), removed);
    EXPECT_LT(removed - files.trace.begin(), files.trace.rend() - rewriteOpened);
  }
}

// A new file beside the old one may come with more than the old one has: its folder's default
// ACL, which would let in a user the old file kept out. What the old file lacks is taken off
// the new one before anything is written; where it cannot be, the file is rewritten in place.
TEST_F(ExportTest, AReplacementGetsNoAttributeTheOldFileLacks) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(4);
  for (const bool removalRefused : {false, true}) {
    SCOPED_TRACE(removalRefused ? "the removal refused" : "removed");
    scratch.wipe();
    ASSERT_EQ(0, ::mkdir("shared", 0755));
    std::ofstream("shared/songs.txt") << kPrevious;
    ASSERT_EQ(0, ::chmod("shared/songs.txt", 0640));
    const std::string defaults = aclWithAUser();  // user 1234 may read and write
    ASSERT_EQ(
        0, ::setxattr("shared", "system.posix_acl_default", defaults.data(), defaults.size(), 0));
    const std::string old = metadata("shared/songs.txt");
    ASSERT_EQ(std::string::npos, old.find("posix_acl_access")) << old;
    FaultyFileSystem files;
    if (removalRefused) {
      FaultyFileSystem counting;
      ASSERT_TRUE(exported(playlists, "shared/songs.txt", counting, counting.process()));
      ASSERT_EQ(0, ::chmod("shared/songs.txt", 0640));
      const auto removal =
          std::find(counting.trace.begin(), counting.trace.end(), "removeAttribute");
      ASSERT_NE(counting.trace.end(), removal);
      files.failAt = static_cast<int>(removal - counting.trace.begin()) + 1;
    }
    ASSERT_TRUE(exported(playlists, "shared/songs.txt", files, files.process()));
    EXPECT_EQ(expected, readFile("shared/songs.txt"));
    EXPECT_EQ(old, metadata("shared/songs.txt"));
    EXPECT_EQ("songs.txt ", namesIn("shared"));
  }
}

// File flags (chattr's) stay as they were: synchronous writes and no dump, here.
TEST_F(ExportTest, AReplacementKeepsTheFileFlags) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(4);
  std::ofstream("songs.txt") << kPrevious;
  if (!addFlags("songs.txt", FS_SYNC_FL | FS_NODUMP_FL)) {
    GTEST_SKIP() << "this file system has no file flags";
  }
  const std::string old = metadata("songs.txt");
  FaultyFileSystem files;
  ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_NE(files.trace.end(), std::find(files.trace.begin(), files.trace.end(), "renameAt"));
  EXPECT_EQ(expected, readFile("songs.txt"));
  EXPECT_EQ(old, metadata("songs.txt"));
}

// Two exports rewriting one file in place take turns: the second waits while another holds
// the file, for its process's patience at most, and a Ctrl-C or a signal ends the wait at
// once. The file is only ever one export or the other, never parts of both.
TEST_F(ExportTest, ExportsRewritingOneFileTakeTurns) {
  fill(4);
  const struct {
    const char* name;
    int heldFor;  // milliseconds another export holds the file
    bool interrupted;
    bool written;
  } kCases[] = {
      {"held for a moment: waited for", 100, false, true},
      {"held throughout: given up", 10000, false, false},
      {"held, and a Ctrl-C comes", 10000, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    lay(Way::kInPlace);
    const pid_t holder = startOnceReady(
        [] {
          // As another export takes it, in this build.
          const int file = ::open("other name.txt", O_RDWR);
          return file >= 0 && PosixFileSystem().lockExclusive(file) == 0 ? file : -1;
        },
        [&c](int) { ::usleep(static_cast<useconds_t>(c.heldFor) * 1000); });
    ASSERT_LT(0, holder);
    // The lock tried through the seam: between two tries the export pauses, never spins.
    class Counting : public PosixFileSystem {
     public:
      int lockExclusive(int file) override {
        ++tries;
        return PosixFileSystem::lockExclusive(file);
      }
      int tries = 0;
    } files;
    constexpr std::chrono::milliseconds kPatience(400);
    ExportProcess process = runningProcess();
    process.lockPatience = kPatience;
    if (c.interrupted) pendingInterrupt = 1;
    const auto started = std::chrono::steady_clock::now();
    const bool written = exported(playlists, "songs.txt", files, process);
    const auto waited = std::chrono::steady_clock::now() - started;
    pendingInterrupt = 0;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(c.written, written);
    EXPECT_EQ(written ? expected : std::string(kPrevious), readFile("other name.txt"));
    EXPECT_EQ(before, metadata("songs.txt"));
    // A Ctrl-C ends the first pause at once; a whole wait is its patience, with a pause
    // between two tries.
    if (c.interrupted) {
      EXPECT_LT(waited, kPatience);
      EXPECT_EQ(1, files.tries);
    } else {
      EXPECT_GE(waited, c.written ? std::chrono::milliseconds(c.heldFor / 2) : kPatience);
      EXPECT_LT(waited, kPatience + std::chrono::seconds(2));
      EXPECT_GT(files.tries, 1);
      EXPECT_LE(files.tries, 100);
    }
  }
}

// The file's folder swapped, between the opening of the file and that of its folder, for a
// symlink to another folder holding a file of the same name (which another user may not
// write): that file is never replaced nor written, and the file named stays as it was.
TEST_F(ExportTest, AFolderSwappedMidExportIsNeverWrittenInto) {
  fill(4);
  const struct {
    const char* name;
    const char* exported;
    bool twoNames;
  } kCases[] = {
      {"replacing", "shared/songs.txt", false},
      {"in place", "shared/songs.txt", true},
      {"through a symlink", "link.txt", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    scratch.wipe();
    ASSERT_EQ(0, ::mkdir("shared", 0755));
    ASSERT_EQ(0, ::mkdir("protected", 0755));
    std::ofstream("shared/songs.txt") << kPrevious;
    std::ofstream("protected/songs.txt") << "victim\n";
    if (c.twoNames) {
      ASSERT_EQ(0, ::link("shared/songs.txt", "shared/second.txt"));
    }
    std::filesystem::create_symlink("shared/songs.txt", "link.txt");
    FaultyFileSystem files;
    files.beforeFolderOpen = [] {
      std::filesystem::rename("shared", "shared.real");
      std::filesystem::create_directory_symlink("protected", "shared");
    };
    EXPECT_FALSE(exported(playlists, c.exported, files, files.process()));
    EXPECT_EQ("victim\n", readFile("protected/songs.txt"));
    if (c.twoNames) continue;
    // The same inode number on another device is another file too.
    files.beforeFolderOpen = nullptr;
    files.otherDevice = true;
    EXPECT_FALSE(exported(playlists, "shared.real/songs.txt", files, files.process()));
    EXPECT_EQ(kPrevious, readFile("shared.real/songs.txt"));
    EXPECT_EQ("songs.txt ", namesIn("protected"));
    EXPECT_EQ(kPrevious, readFile("shared.real/songs.txt"));
  }
}

// The order of the calls each way makes: the data is synced after its last write (and an old
// tail's cut) and before it is renamed into place or reported written, and so is a rollback.
TEST_F(ExportTest, TheDataIsSyncedBeforeItIsPutInPlaceOrReported) {
  // Whether a "sync" follows the last "write" or "truncate" before the first `until` (or the
  // end); a folder's sync does not count.
  const auto syncedBefore = [](const std::vector<std::string>& trace, const std::string& until) {
    const auto end = std::find(trace.begin(), trace.end(), until);
    auto lastData = trace.begin();
    for (auto call = trace.begin(); call != end; ++call) {
      if (*call == "write" || *call == "truncate") lastData = call;
    }
    return std::find(lastData, end, "sync") != end;
  };
  fill(4);  // shorter than the old content, so that in place cuts a tail off
  const struct {
    const char* name;
    Way way;
    bool appendOnly;
    const char* until;  // the step the data must be synced before
  } kWays[] = {
      {"replacing", Way::kReplace, false, "renameAt"},
      {"in place", Way::kInPlace, false, ""},
      {"a new file", Way::kNewFile, false, "renameAt"},
      {"a new file in an append-only folder", Way::kNewFile, true, ""},
  };
  for (const auto& w : kWays) {
    SCOPED_TRACE(w.name);
    lay(w.way);
    std::ofstream("songs.txt", std::ios::app) << std::string(w.way == Way::kNewFile ? 0 : 500, 'o');
    if (w.way == Way::kNewFile) std::filesystem::remove("songs.txt");
    FaultyFileSystem files;
    files.appendOnlyFolder = w.appendOnly;
    ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
    EXPECT_EQ(expected, readFile("songs.txt"));
    EXPECT_TRUE(syncedBefore(files.trace, w.until)) << testing::PrintToString(files.trace);
  }
  // A rollback: in place, the first sync of the new content fails; the old content written
  // back is synced in turn.
  lay(Way::kInPlace);
  FaultyFileSystem counting;
  ASSERT_TRUE(exported(playlists, "songs.txt", counting, counting.process()));
  lay(Way::kInPlace);
  FaultyFileSystem files;
  files.failAt = static_cast<int>(std::find(counting.trace.begin(), counting.trace.end(), "sync") -
                                  counting.trace.begin() + 1);
  ASSERT_FALSE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_EQ(kPrevious, readFile("other name.txt"));
  const std::vector<std::string> rollback(files.trace.begin() + files.failAt, files.trace.end());
  EXPECT_TRUE(syncedBefore(rollback, "")) << testing::PrintToString(files.trace);
}

// An export in an append-only folder that fails leaves no part of itself: the file it made
// there, which cannot be removed, is emptied again.
TEST_F(ExportTest, AFailedExportInAnAppendOnlyFolderLeavesNothingOfIt) {
  fill(8000);  // several writes
  lay(Way::kNewFile);
  FaultyFileSystem counting;
  counting.appendOnlyFolder = true;
  ASSERT_TRUE(exported(playlists, "songs.txt", counting, counting.process()));
  const auto writes = std::count(counting.trace.begin(), counting.trace.end(), "write");
  ASSERT_GT(writes, 1);
  lay(Way::kNewFile);
  FaultyFileSystem files;
  files.appendOnlyFolder = true;
  const auto secondWrite =
      std::find(std::find(counting.trace.begin(), counting.trace.end(), "write") + 1,
                counting.trace.end(), "write");
  files.failAt = static_cast<int>(secondWrite - counting.trace.begin()) + 1;
  ASSERT_FALSE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_EQ("", readFile("songs.txt"));
}

// Where the file system has no extended attributes at all, there are none to keep: the file is
// replaced as usual, not rewritten in place.
TEST_F(ExportTest, NoAttributesAtAllIsNoReasonToWriteInPlace) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(4);
  scratch.wipe();
  std::ofstream("songs.txt") << kPrevious;
  FaultyFileSystem files;
  files.noAttributes = true;
  ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_EQ(expected, readFile("songs.txt"));
  EXPECT_NE(files.trace.end(), std::find(files.trace.begin(), files.trace.end(), "renameAt"));
}

// A system that cannot read what a replacement would have to keep (attributes and the ACL,
// file flags, whether the folder is append-only) rewrites an existing file in place, with all
// of it kept; a new file, which keeps nothing, is still made whole and renamed into place,
// but for a folder that may be append-only, where it is made under its own name so that no
// temporary file can be left there with a second name.
TEST_F(ExportTest, WhatCannotBeReadIsKeptByWritingInPlace) {
  fill(4);
  for (const char* call : {"listAttributes", "copyFlags", "folderIsAppendOnly"}) {
    for (const Way way : {Way::kReplace, Way::kNewFile}) {
      SCOPED_TRACE(std::string(call) + " cannot tell, " + nameOf(way));
      lay(way);
      FaultyFileSystem files;
      files.cannotTell = call;
      ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
      expectPromiseKept(way, true, files);
      const bool renamed =
          std::find(files.trace.begin(), files.trace.end(), "renameAt") != files.trace.end();
      EXPECT_EQ(way == Way::kNewFile && std::string(call) != "folderIsAppendOnly" &&
                    tellsAppendOnlyFolders(),
                renamed);
    }
  }
}

// Base names up to the longest a file system allows, new and replaced (the temporary file's
// name is cut to fit); a dangling symlink's target read whole however long, and taken, when
// relative, from the link's own folder.
TEST_F(ExportTest, LongNamesAndLinksLeadWhereTheySay) {
  fill(4);
  PosixFileSystem files;
  for (const std::size_t length : {231, 255}) {
    SCOPED_TRACE(length);
    scratch.wipe();
    const std::string name(length, 'n');
    ASSERT_TRUE(exported(playlists, name, files, runningProcess()));  // new
    std::ofstream(name) << kPrevious;
    ASSERT_TRUE(exported(playlists, name, files, runningProcess()));  // replaced
    EXPECT_EQ(expected, readFile(name));
    EXPECT_EQ(name + " ", namesIn(scratch.path()));
  }
  scratch.wipe();
  ASSERT_EQ(0, ::mkdir("sub", 0755));
  std::filesystem::create_symlink("later.txt", "sub/link.txt");
  ASSERT_TRUE(exported(playlists, "sub/link.txt", files, runningProcess()));
  EXPECT_EQ(expected, readFile("sub/later.txt"));
  EXPECT_EQ("sub ", namesIn(scratch.path()));
  const std::string far = std::string(200, 'd') + "/" + std::string(100, 'n');  // 301 bytes
  ASSERT_EQ(0, ::mkdir(std::string(200, 'd').c_str(), 0755));
  std::filesystem::create_symlink(far, "far.txt");
  ASSERT_TRUE(exported(playlists, "far.txt", files, runningProcess()));
  EXPECT_EQ(expected, readFile(far));
}

// A FIFO that someone reads, however slowly, is written where it is and stays a FIFO; a close
// that fails there is a failure too.
TEST_F(ExportTest, AFifoWithAReaderGetsTheExportWhereItIs) {
  fill(8000);  // more than a pipe holds
  for (const bool closeFails : {false, true}) {
    SCOPED_TRACE(closeFails ? "the close fails" : "written");
    scratch.wipe();
    ASSERT_EQ(0, ::mkfifo("fifo", 0644));
    const pid_t reader = startOnceReady(
        [] {  // the FIFO has a reader now, which will read 4 KiB a millisecond
          const int fifo = ::open("fifo", O_RDONLY | O_NONBLOCK);
          return fifo >= 0 && ::fcntl(fifo, F_SETFL, 0) == 0 ? fifo : -1;
        },
        [](int fifo) {
          std::string got;
          char block[4096];
          for (;;) {
            const ssize_t read = ::read(fifo, block, sizeof block);
            if (read < 0) ::_exit(1);
            if (read == 0 && !got.empty()) break;  // before the writer came, nothing has ended
            got.append(block, static_cast<std::size_t>(read));
            ::usleep(1000);
          }
          std::ofstream("got", std::ios::binary) << got;
        });
    ASSERT_LT(0, reader);
    FaultyFileSystem files;
    if (closeFails) files.closeWrittenFails = true;
    const bool written = exported(playlists, "fifo", files, files.process());
    ASSERT_NE(-1, waitWithin(reader, std::chrono::seconds(30)));
    EXPECT_EQ(!closeFails, written);
    struct stat status {};
    ASSERT_EQ(0, ::lstat("fifo", &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(sameBytes(expected, readFile("got")));
  }
}

// The kernel's rules for shared folders, as the export applies them to the links it follows
// and the file it writes, over every owner, folder mode and setting that decides them. The
// folder, the link and the file are real; the file system shows them with the owners and modes
// of the row, and the settings as the row has them (-1: there, but unreadable; -2: missing).
TEST_F(ExportTest, TheKernelsRulesForSharedFoldersDecideWhatIsWritten) {
  enum class Kind { kLink, kRegular, kFifo, kDevice };
  // The settings as the real file system reads them, from a folder laid out for the row: a
  // number, a setting that cannot be read, one that this kernel has not (/proc/sys/fs there
  // without it), no /proc/sys/fs at all, and no /proc/sys at all (as in a chroot).
  constexpr int kUnreadable = -1;
  constexpr int kMissing = -2;
  constexpr int kNoSettingsFolder = -3;
  constexpr int kNoProc = -4;
  struct Row {
    Kind kind;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t owner;  // of the link, or of the file
    uid_t user;   // the process's effective user
    int setting;  // the one that concerns the row: symlinks, regular or fifos
    int other;    // the other two, which must not count
    bool written;
  };
  const Row kRows[] = {
      // A link in a sticky folder that is anyone's to write: followed only if it is the
      // user's or the folder owner's, and only with fs.protected_symlinks on.
      {Kind::kLink, 01777, 0, 1001, 0, 1, 0, false},
      {Kind::kLink, 01777, 0, 1001, 0, 2, 0, false},
      {Kind::kLink, 01777, 0, 1001, 0, 0, 2, true},
      {Kind::kLink, 01777, 0, 1001, 0, kUnreadable, 0, false},
      {Kind::kLink, 01777, 0, 1001, 0, kMissing, 2, true},
      {Kind::kLink, 01777, 0, 1001, 0, kNoSettingsFolder, kNoSettingsFolder, false},
      {Kind::kLink, 01777, 0, 1001, 0, kNoProc, kNoProc, false},
      {Kind::kLink, 01777, 0, 0, 0, 1, 0, true},
      {Kind::kLink, 01777, 1001, 1001, 0, 1, 0, true},
      {Kind::kLink, 01777, 0, 1001, 1002, 1, 0, false},
      {Kind::kLink, 01777, 0, 1001, 1001, 1, 0, true},
      {Kind::kLink, 0777, 0, 1001, 0, 1, 0, true},
      {Kind::kLink, 01770, 0, 1001, 0, 1, 0, true},
      {Kind::kLink, 01730, 0, 1001, 0, 1, 0, true},
      // Another's file in a sticky folder: refused where the folder is anyone's to write, at
      // fs.protected_regular 1 or 2, or only its group's, at 2.
      {Kind::kRegular, 01777, 0, 1001, 0, 1, 0, false},
      {Kind::kRegular, 01777, 0, 1001, 0, 2, 0, false},
      {Kind::kRegular, 01777, 0, 1001, 0, 0, 2, true},
      {Kind::kRegular, 01770, 0, 1001, 0, 1, 0, true},
      {Kind::kRegular, 01770, 0, 1001, 0, 2, 0, false},
      {Kind::kRegular, 01730, 0, 1001, 0, 2, 0, false},
      {Kind::kRegular, 01750, 0, 1001, 0, 2, 0, true},
      {Kind::kRegular, 0777, 0, 1001, 0, 2, 0, true},
      {Kind::kRegular, 01777, 0, 0, 0, 2, 0, true},
      {Kind::kRegular, 01777, 1001, 1001, 0, 2, 0, true},
      {Kind::kRegular, 01777, 0, 1001, 1002, 1, 0, false},
      {Kind::kRegular, 01777, 0, 1001, 1001, 2, 0, true},
      {Kind::kRegular, 01770, 0, 1001, 0, kUnreadable, 0, false},
      {Kind::kRegular, 01777, 0, 1001, 0, kMissing, 2, true},
      {Kind::kRegular, 01777, 0, 1001, 0, kNoSettingsFolder, kNoSettingsFolder, false},
      {Kind::kRegular, 01770, 0, 1001, 0, kNoProc, kNoProc, false},
      // The same for a FIFO, by fs.protected_fifos.
      {Kind::kFifo, 01777, 0, 1001, 0, 1, 0, false},
      {Kind::kFifo, 01777, 0, 1001, 0, 0, 2, true},
      {Kind::kFifo, 01770, 0, 1001, 0, 1, 0, true},
      {Kind::kFifo, 01770, 0, 1001, 0, 2, 0, false},
      {Kind::kFifo, 01770, 0, 1001, 0, kUnreadable, 0, false},
      {Kind::kFifo, 01777, 0, 0, 0, 2, 0, true},
      {Kind::kFifo, 01777, 0, 1001, 0, kMissing, 2, true},
      {Kind::kFifo, 01777, 0, 1001, 0, kNoProc, kNoProc, false},
      // Another's device (here /dev/null, shown in a folder of the row's mode) in a sticky
      // folder that anyone may write: refused whatever the settings; elsewhere written.
      {Kind::kDevice, 01777, 0, 1001, 0, 0, 0, false},
      {Kind::kDevice, 01777, 0, 1001, 0, 1, 1, false},
      {Kind::kDevice, 01777, 0, 1001, 0, 2, 2, false},
      {Kind::kDevice, 01777, 0, 1001, 1002, 0, 0, false},
      {Kind::kDevice, 01770, 0, 1001, 0, 2, 2, true},
      {Kind::kDevice, 01770, 0, 1001, 0, 0, 0, true},
      {Kind::kDevice, 0777, 0, 1001, 0, 2, 2, true},
      {Kind::kDevice, 01777, 0, 0, 0, 2, 2, true},
      {Kind::kDevice, 01777, 1001, 1001, 0, 2, 2, true},
      {Kind::kDevice, 01777, 0, 1001, 1001, 2, 2, true},
  };
  // The real file system, showing the shared folder and the row's link or file as the row
  // has them, and the row's settings.
  class Shown : public FaultyFileSystem {
   public:
    explicit Shown(const std::string& settings) : FaultyFileSystem(settings) {}
    int status(int file, struct stat& status) override {
      const int got = FaultyFileSystem::status(file, status);
      if (got == 0) show(status);
      return got;
    }
    int linkStatusAt(int folder, const std::string& name, struct stat& status) override {
      const int got = FaultyFileSystem::linkStatusAt(folder, name, status);
      if (got == 0) show(status);
      return got;
    }
    int kernelSetting(const std::string& name) override {
      settingsRead.push_back(name);
      return FaultyFileSystem::kernelSetting(name);
    }
    void show(struct stat& status) const {
      if (status.st_ino == folder.st_ino && status.st_dev == folder.st_dev) {
        status.st_mode = S_IFDIR | folderMode;
        status.st_uid = folderOwner;
      } else if (status.st_ino == shown.st_ino && status.st_dev == shown.st_dev) {
        status.st_uid = owner;
      }
    }
    struct stat folder {};
    struct stat shown {};
    mode_t folderMode = 0;
    uid_t folderOwner = 0;
    uid_t owner = 0;
    std::vector<std::string> settingsRead;
  };
  fill(4);
  for (const Row& row : kRows) {
    const char* kinds[] = {"a link", "a file", "a FIFO", "a device"};
    std::ostringstream name;
    name << kinds[static_cast<int>(row.kind)] << " of " << row.owner << " in a folder of "
         << std::oct << row.folderMode << std::dec << " of " << row.folderOwner << ", for "
         << row.user << ", the setting at " << row.setting;
    SCOPED_TRACE(name.str());
    scratch.wipe();
    ASSERT_EQ(0, ::mkdir("shared", 0755));
    ASSERT_EQ(0, ::mkdir("elsewhere", 0755));
    int reader = -1;
    std::string target = "shared/songs.txt";
    if (row.kind == Kind::kLink) {
      target = "shared/link";
      std::filesystem::create_symlink("../elsewhere/songs.txt", target);
    } else if (row.kind == Kind::kRegular) {
      std::ofstream(target) << kPrevious;
    } else if (row.kind == Kind::kDevice) {
      target = "/dev/null";
    } else {
      ASSERT_EQ(0, ::mkfifo(target.c_str(), 0644));
      reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);  // so that it has a reader
      ASSERT_LE(0, reader);
    }
    const std::filesystem::path settings = scratch.path() / "proc-sys";
    Shown files(settings.string());
    ASSERT_EQ(0, ::stat(row.kind == Kind::kDevice ? "/dev" : "shared", &files.folder));
    ASSERT_EQ(0, ::lstat(target.c_str(), &files.shown));
    files.folderMode = row.folderMode;
    files.folderOwner = row.folderOwner;
    files.owner = row.owner;
    const char* concerned = row.kind == Kind::kLink      ? "fs/protected_symlinks"
                            : row.kind == Kind::kRegular ? "fs/protected_regular"
                            : row.kind == Kind::kFifo    ? "fs/protected_fifos"
                                                         : "none";
    if (row.setting != kNoProc) std::filesystem::create_directory(settings);
    if (row.setting != kNoProc && row.setting != kNoSettingsFolder) {
      std::filesystem::create_directory(settings / "fs");
    }
    for (const char* setting :
         {"fs/protected_symlinks", "fs/protected_regular", "fs/protected_fifos"}) {
      const int value = std::string(setting) == concerned ? row.setting : row.other;
      if (value == kUnreadable) std::filesystem::create_directory(settings / setting);
      if (value >= 0) std::ofstream(settings / setting) << value << '\n';
    }
    ExportProcess process = files.process();
    process.effectiveUser = row.user;
    const ExportResult result = Exporter(files, process).write(PlaylistsExport(playlists), target);
    const bool written = result.outcome != ExportOutcome::kNotWritten;
    EXPECT_EQ(row.written, written);
    // A refusal names its rule, and says when the setting behind it could not be read.
    const ExportRefusal rule =
        row.kind == Kind::kLink      ? ExportRefusal::kOthersLinkInSharedFolder
        : row.kind == Kind::kRegular ? ExportRefusal::kOthersFileInSharedFolder
        : row.kind == Kind::kFifo    ? ExportRefusal::kOthersFifoInSharedFolder
                                     : ExportRefusal::kOthersDeviceInSharedFolder;
    EXPECT_EQ(row.written ? ExportRefusal::kNone : rule, result.refusal);
    const bool unseen =
        !row.written && row.kind != Kind::kDevice &&
        (row.setting == kUnreadable || row.setting == kNoSettingsFolder || row.setting == kNoProc);
    EXPECT_EQ(unseen, result.settingsUnseen);
    if (row.kind == Kind::kLink) {
      EXPECT_EQ(row.written ? expected : "", readFile("elsewhere/songs.txt"));
      EXPECT_EQ(row.written ? "songs.txt " : "", namesIn("elsewhere"));
    } else if (row.kind == Kind::kRegular) {
      EXPECT_EQ(row.written ? expected : kPrevious, readFile(target));
    } else if (row.kind == Kind::kDevice) {
      // Refused before a byte is written to it.
      EXPECT_EQ(row.written, std::count(files.trace.begin(), files.trace.end(), "write") > 0);
    } else {
      char got[4096];
      const ssize_t size = ::read(reader, got, sizeof got);
      ::close(reader);
      EXPECT_EQ(row.written ? expected : "", std::string(got, std::max<ssize_t>(size, 0)));
    }
    EXPECT_EQ(row.kind == Kind::kLink     ? "link "
              : row.kind == Kind::kDevice ? ""
                                          : "songs.txt ",
              namesIn("shared"));
    // Only the setting that concerns it is read, and only where it decides.
    for (const std::string& read : files.settingsRead) EXPECT_EQ(concerned, read);
  }
}

// Signals that keep coming, each cutting a call short, while one of them asks the process to
// stop (a Ctrl-C, SIGTERM): the export stops there and puts everything back, rather than make
// the call again and again.
TEST_F(ExportTest, CallsCutShortPastAStopAreNotMadeAgain) {
  fill(30);
  for (const Way way : {Way::kReplace, Way::kInPlace, Way::kNewFile}) {
    SCOPED_TRACE(nameOf(way));
    lay(way);
    FaultyFileSystem counting = faultyFor(way);
    ASSERT_TRUE(exported(playlists, "songs.txt", counting, counting.process()));
    const int firstWrite =
        static_cast<int>(std::find(counting.trace.begin(), counting.trace.end(), "write") -
                         counting.trace.begin() + 1);
    lay(way);
    FaultyFileSystem files = faultyFor(way);
    // The write is cut short 20 times, and the 21st time a stop comes with it.
    files.cutShortAt = firstWrite;
    files.cutShortOnward = true;
    files.interruptAt = firstWrite + 20;
    EXPECT_FALSE(exported(playlists, "songs.txt", files, files.process()));
    expectPromiseKept(way, false, files);
    EXPECT_EQ(21, files.cutsShort);
    EXPECT_FALSE(files.retriedPastStop);
  }
}

// Content that fails while it is written, each way an ExportContent can: its stream set bad
// half-way (the way the interface gives), or memory running out half-way, which the export
// passes on. Either way nothing of it is left: the old file whole, a new file not there (or,
// made under its own name, emptied where it cannot be removed).
TEST_F(ExportTest, ContentThatFailsHalfWayLeavesNothingOfIt) {
  class Failing : public ExportContent {
   public:
    Failing(const Playlists& playlists, bool throws) : rendering(playlists), throws(throws) {}
    std::uint64_t length() const override { return rendering.length(); }
    void writeTo(std::ostream& out) const override {
      std::ostringstream whole;
      rendering.writeTo(whole);
      const std::string bytes = whole.str();
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
      out.flush();  // half of it is out
      if (throws) throw std::bad_alloc();
      out.setstate(std::ios::badbit);
    }

   private:
    PlaylistsExport rendering;
    bool throws;
  };
  fill(8000);  // several buffers' worth, so that half of it has been written
  const Way kWays[] = {Way::kReplace, Way::kInPlace, Way::kNewFile,
                       Way::kNewFileInAnAppendOnlyFolder, Way::kNewFileUnderItsOwnName};
  const char* const lacking = callTheBuildLacksToReplace();
  for (const Way way : kWays) {
    if (oneName(way) && lacking != nullptr) continue;
    for (const bool throws : {false, true}) {
      SCOPED_TRACE(std::string(nameOf(way)) + (throws ? ", memory running out" : ", a bad stream"));
      lay(way);
      FaultyFileSystem files = faultyFor(way);
      Exporter exporter(files, files.process());
      const Failing content(playlists, throws);
      if (throws) {
        EXPECT_THROW(exporter.write(content, "songs.txt"), std::bad_alloc);
      } else {
        EXPECT_EQ(ExportOutcome::kNotWritten, exporter.write(content, "songs.txt").outcome);
      }
      expectPromiseKept(way, false, files);
    }
  }
}

// A Ctrl-C at a terminal stops an export like a failure, whichever way it goes.
TEST_F(ExportTest, ACtrlCStopsAnExport) {
  fill(4);
  for (const Way way : {Way::kReplace, Way::kInPlace, Way::kNewFile}) {
    SCOPED_TRACE(nameOf(way));
    lay(way);
    PosixFileSystem files;
    pendingInterrupt = 1;
    const bool written = exported(playlists, "songs.txt", files, runningProcess());
    pendingInterrupt = 0;
    EXPECT_FALSE(written);
    EXPECT_EQ(way == Way::kNewFile ? "" : kPrevious, readFile("songs.txt"));
    EXPECT_EQ(way == Way::kReplace   ? "songs.txt "
              : way == Way::kNewFile ? ""
                                     : "other name.txt songs.txt ",
              namesIn(scratch.path()));
  }
}

// Writes that take only part of what they are given go on from where they stopped, in the
// export and in a rollback alike.
TEST_F(ExportTest, ShortWritesGoOnWhereTheyStopped) {
  fill(4);
  for (const Way way : {Way::kReplace, Way::kInPlace, Way::kNewFile}) {
    SCOPED_TRACE(nameOf(way));
    lay(way);
    FaultyFileSystem files;
    files.shortWrites = true;
    ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
    EXPECT_EQ(expected, readFile("songs.txt"));
  }
  // In place, the sync of the new content fails: the old content goes back, 7 bytes a write.
  lay(Way::kInPlace);
  FaultyFileSystem counting;
  ASSERT_TRUE(exported(playlists, "songs.txt", counting, counting.process()));
  lay(Way::kInPlace);
  FaultyFileSystem files;
  files.shortWrites = true;
  files.failAt = static_cast<int>(std::find(counting.trace.begin(), counting.trace.end(), "sync") -
                                  counting.trace.begin() + 1);
  ASSERT_FALSE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_EQ(kPrevious, readFile("other name.txt"));
}

// A replacement can be the old file only with its group too: root's own file of another
// group keeps that group.
TEST_F(ExportTest, AReplacementKeepsTheGroupOfTheOwnersOwnFile) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the file a group of another";
  fill(4);
  std::ofstream("songs.txt") << kPrevious;
  ASSERT_EQ(0, ::chown("songs.txt", 0, 4321));
  const std::string old = metadata("songs.txt");
  FaultyFileSystem files;
  ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_NE(files.trace.end(), std::find(files.trace.begin(), files.trace.end(), "renameAt"));
  EXPECT_EQ(old, metadata("songs.txt"));
}

TEST_F(ExportTest, EveryWayThatRenamesSyncsTheFolderAfterwards) {
  // Without the folder's flags a new file is made under its own name, as in an append-only
  // folder, and an old one is rewritten in place.
  if (PosixFileSystem().folderIsAppendOnly(AT_FDCWD) == -ENOSYS) {
    GTEST_SKIP() << "this build has no FS_IOC_GETFLAGS, and renames no export into place";
  }
  fill(4);
  const char* const lacking = callTheBuildLacksToReplace();
  for (const Way way : {Way::kReplace, Way::kNewFile}) {
    SCOPED_TRACE(nameOf(way));
    if (way == Way::kReplace && lacking != nullptr) {
      std::cout << nameOf(way) << ": skipped, this build has no " << lacking << '\n';
      continue;
    }
    lay(way);
    FaultyFileSystem files;
    ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
    const auto renamed = std::find(files.trace.begin(), files.trace.end(), "renameAt");
    ASSERT_NE(files.trace.end(), renamed);
    EXPECT_NE(files.trace.end(), std::find(renamed, files.trace.end(), "sync folder"));
  }
}

TEST_F(ExportTest, NamesOfEveryKind) {
  fill(4);
  PosixFileSystem files;
  const mode_t mask = ::umask(022);
  // A new file gets what any new file gets.
  ASSERT_TRUE(exported(playlists, "new.txt", files, runningProcess()));
  // What a new file gets: its mode, owner and attributes; whatever flags it was made with.
  const auto made = [](const char* path) {
    std::string shown = metadata(path);
    const std::size_t flags = shown.find(" flags=");
    if (flags != std::string::npos) shown.erase(flags, shown.find(' ', flags + 1) - flags);
    return shown;
  };
  EXPECT_EQ("644 " + std::to_string(::geteuid()) + ":" + std::to_string(::getegid()),
            made("new.txt"));
  EXPECT_EQ(expected, readFile("new.txt"));
  // In a folder with a default ACL, that ACL and not the umask decides: owner rw, group r.
  ASSERT_EQ(0, ::mkdir("shared", 0755));
  const std::string defaults = accessControlList({{0x01, 6}, {0x04, 4}, {0x20, 0}});
  ASSERT_EQ(0,
            ::setxattr("shared", "system.posix_acl_default", defaults.data(), defaults.size(), 0));
  ASSERT_TRUE(exported(playlists, "shared/new.txt", files, runningProcess()));
  EXPECT_EQ("640 " + std::to_string(::geteuid()) + ":" + std::to_string(::getegid()),
            made("shared/new.txt"));
  ::umask(mask);

  // A set-user-ID file loses the bit, and set-group-ID where the group may execute; a
  // set-group-ID file the group may not execute keeps it.
  const struct {
    mode_t before, after;
  } kModes[] = {{06755, 0755},  {04644, 0644}, {02750, 0750}, {02640, 02640},
                {02740, 02740}, {02650, 0650}, {0600, 0600}};  // the group's execute bit decides
  for (const auto& mode : kModes) {
    for (const bool inPlace : {false, true}) {  // one name, or two
      SCOPED_TRACE(testing::Message() << std::oct << mode.before << (inPlace ? " in place" : ""));
      std::filesystem::remove("mode.txt");
      std::filesystem::remove("second.txt");
      std::ofstream("mode.txt") << kPrevious;
      if (inPlace) {
        ASSERT_EQ(0, ::link("mode.txt", "second.txt"));
      }
      ASSERT_EQ(0, ::chmod("mode.txt", mode.before));
      ASSERT_TRUE(exported(playlists, "mode.txt", files, runningProcess()));
      struct stat status {};
      ASSERT_EQ(0, ::stat("mode.txt", &status));
      EXPECT_EQ(mode.after, status.st_mode & 07777);
      EXPECT_EQ(expected, readFile("mode.txt"));
    }
  }
  std::filesystem::remove("second.txt");

  // A symlink stays a symlink, and the file it leads to is replaced; a dangling one is
  // written through, its target made.
  std::filesystem::create_directory("real");
  std::ofstream("real/songs.txt") << kPrevious;
  std::filesystem::create_symlink("real/songs.txt", "link.txt");
  std::filesystem::create_symlink("real/later.txt", "dangling.txt");
  ASSERT_TRUE(exported(playlists, "link.txt", files, runningProcess()));
  ASSERT_TRUE(exported(playlists, "dangling.txt", files, runningProcess()));
  EXPECT_TRUE(std::filesystem::is_symlink("link.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink("dangling.txt"));
  EXPECT_EQ(expected, readFile("real/songs.txt"));
  EXPECT_EQ(expected, readFile("real/later.txt"));
  EXPECT_EQ("later.txt songs.txt ", namesIn("real"));

  // Names that are no regular file are written where they are, or refused.
  EXPECT_TRUE(exported(playlists, "/dev/null", files, runningProcess()));
  EXPECT_FALSE(exported(playlists, "/dev/full", files, runningProcess()));
  EXPECT_FALSE(exported(playlists, std::string("new.txt\0x", 9), files, runningProcess()));
  EXPECT_FALSE(exported(playlists, "no such folder/songs.txt", files, runningProcess()));
  EXPECT_FALSE(exported(playlists, ".", files, runningProcess()));
  // A FIFO nobody reads fails at once rather than waiting for a reader.
  ASSERT_EQ(0, ::mkfifo("fifo", 0644));
  EXPECT_FALSE(exported(playlists, "fifo", files, runningProcess()));
  // A symlink loop stays as it is.
  std::filesystem::create_symlink("loop.txt", "loop.txt");
  EXPECT_FALSE(exported(playlists, "loop.txt", files, runningProcess()));
  EXPECT_TRUE(std::filesystem::is_symlink("loop.txt"));
}

// A FIFO whose reader has stopped reading, and a Ctrl-C that comes just after the export last
// looked for one, before its next write: that write does not wait for good, and the export
// fails at once. A reader that reads again takes the whole export.
TEST_F(ExportTest, AStopJustBeforeAWriteIntoAStalledFifoEndsTheExport) {
  fill(8000);
  ASSERT_LT(std::size_t{1} << 17, expected.size());  // more than a pipe and a write hold
  ASSERT_EQ(0, ::mkfifo("fifo", 0644));
  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "stopped" : "read on");
    const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_LE(0, reader);
    const pid_t child = ::fork();
    ASSERT_LE(0, child);
    if (child == 0) {
      PosixFileSystem files;
      ExportProcess process = runningProcess();
      int looks = 0;
      process.stopRequested = [&] {
        const bool stop = stopRequested();
        if (stopped && ++looks == 1) pendingInterrupt = 1;  // the Ctrl-C, just too late
        return stop;
      };
      ::_exit(exported(playlists, "fifo", files, process) ? 1 : 0);
    }
    std::string got;
    if (!stopped) {
      // The reader reads on, once the export has begun: every byte comes, and it is done.
      pollfd begun{reader, POLLIN, 0};
      ASSERT_EQ(1, ::poll(&begun, 1, 10000));
      const int reading = ::fcntl(reader, F_GETFL);
      ASSERT_EQ(0, ::fcntl(reader, F_SETFL, reading & ~O_NONBLOCK));
      char piece[1 << 14];
      for (long n; (n = ::read(reader, piece, sizeof piece)) > 0;) got.append(piece, n);
    }
    const int status = waitWithin(child, std::chrono::seconds(20));
    ::close(reader);
    ASSERT_TRUE(WIFEXITED(status)) << "still writing 20 s on";
    EXPECT_EQ(stopped ? 0 : 1, WEXITSTATUS(status));
    if (!stopped) {
      EXPECT_TRUE(sameBytes(expected, got));
    }
  }
}

TEST_F(ExportTest, NamesUpToTheLongestPathAreWritten) {
  fill(4);
  PosixFileSystem files;
  // Folders of 250 bytes down to a name just short of PATH_MAX (4096 with its NUL).
  std::string path;
  while (path.size() < 3840) {
    path += std::string(250, 'd');
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0755));
    path += '/';
  }
  const std::string name = path + std::string(4095 - path.size(), 'n');
  ASSERT_EQ(4095U, name.size());
  ASSERT_LE(name.size() - path.size(), 255U);
  ASSERT_TRUE(exported(playlists, name, files, runningProcess()));  // new
  ASSERT_TRUE(exported(playlists, name, files, runningProcess()));  // replaced
  EXPECT_EQ(expected, readFile(name));
  EXPECT_EQ(name.substr(path.size()) + " ", namesIn(path));

  // The file's whole path from the root is longer than any path may be: a symlink to it,
  // taken from the link's own folder as the kernel takes it, still leads there.
  ASSERT_GT(std::filesystem::absolute(name).string().size(), 4096U);
  std::filesystem::create_symlink(name, "long link");
  fill(2);
  EXPECT_TRUE(exported(playlists, "long link", files, runningProcess()));
  EXPECT_EQ(expected, readFile(name));
  // A relative link whose target, joined to the link's folder, would be longer than any path
  // may be: taken from the link's folder, open already, as the kernel takes it, it leads there
  // too, and stays a link.
  const std::string lastFolder = path.substr(path.size() - 251, 250);
  const std::string up = path + "up";
  const std::string upTarget = "././../" + lastFolder + "/" + name.substr(path.size());
  ASSERT_GT(path.size() + upTarget.size(), 4096U);
  std::filesystem::create_symlink(upTarget, up);
  fill(4);
  EXPECT_TRUE(exported(playlists, up, files, runningProcess()));
  EXPECT_TRUE(std::filesystem::is_symlink(up));
  EXPECT_EQ(expected, readFile(name));
  // Where the link's folder can only be worked in by name (a system without a search-only
  // open, in a folder that may not be read), the joined path is all there is: longer than any
  // path may be, the kernel refuses it, and so does the export; the link stays as it is.
  class NoFolderOpens : public PosixFileSystem {
   public:
    int openFolderAt(int /*folder*/, const std::string& /*path*/) override { return -EACCES; }
  } byName;
  const std::string before = expected;
  fill(2);
  EXPECT_FALSE(exported(playlists, up, byName, runningProcess()));
  EXPECT_TRUE(std::filesystem::is_symlink(up));
  EXPECT_EQ(before, readFile(name));
}

// A name right under the root has the root as its folder: that is the folder the export
// opens (and is refused here, so that nothing is written outside the test's folder).
TEST_F(ExportTest, ANameRightUnderTheRootHasTheRootAsItsFolder) {
  fill(4);
  class FolderRecording : public PosixFileSystem {
   public:
    int openFolderAt(int /*folder*/, const std::string& path) override {
      folders.push_back(path);
      return -EPERM;
    }
    std::vector<std::string> folders;
  } files;
  const std::string name = "/catalogue-export-test-" + std::to_string(::getpid());
  ASSERT_FALSE(std::filesystem::exists(name));
  EXPECT_FALSE(exported(playlists, name, files, runningProcess()));
  EXPECT_EQ(std::vector<std::string>{"/"}, files.folders);
  EXPECT_FALSE(std::filesystem::exists(name));
}

// Killed in the middle of replacing, the program leaves the earlier file whole; what is left
// of the new one says what it is.
TEST_F(ExportTest, AKillMidExportLeavesTheEarlierFileWhole) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(8000);
  std::ofstream("songs.txt") << kPrevious;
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
    exported(playlists, "songs.txt", files, runningProcess());
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(kPrevious, readFile("songs.txt"));
  const std::string left = namesIn(scratch.path());
  EXPECT_EQ(0U, left.rfind("songs.txt ", 0)) << left;
  EXPECT_NE(std::string::npos, left.find("songs.txt.unfinished-export-")) << left;
}

// A file that someone makes under the name while a new file is being written there, in a
// usual folder and in an append-only one: the export fails, and that file stays as it was.
TEST_F(ExportTest, AFileThatAppearsUnderANewNameMeanwhileIsNeverWrittenOver) {
  fill(4);
  for (const bool appendOnly : {false, true}) {
    SCOPED_TRACE(appendOnly ? "an append-only folder" : "a usual folder");
    lay(Way::kNewFile);
    FaultyFileSystem files;
    files.appendOnlyFolder = appendOnly;
    const auto plant = [] {
      if (!std::filesystem::exists("songs.txt")) std::ofstream("songs.txt") << "theirs\n";
    };
    // Just before the file is made under its own name, or renamed into place.
    files.beforeOpenAt = [&](const std::string& name, int flags) {
      if (name == "songs.txt" && (flags & O_CREAT) != 0) plant();
    };
    files.beforeCall = [&](const std::string& call) {
      if (call == "renameAt") plant();
    };
    EXPECT_FALSE(exported(playlists, "songs.txt", files, files.process()));
    EXPECT_EQ("theirs\n", readFile("songs.txt"));
    EXPECT_EQ("songs.txt ", namesIn(scratch.path()));
  }
}

// A replacement the rename turned back is rewritten in place from its temporary file; when
// that reads back short (its end at once), the export fails at once with the old file whole.
TEST_F(ExportTest, ATemporaryFileThatReadsBackShortFailsTheExport) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(30);
  lay(Way::kRenameRefused);
  FaultyFileSystem files = faultyFor(Way::kRenameRefused);
  files.shortReadBack = true;
  EXPECT_FALSE(exported(playlists, "songs.txt", files, files.process()));
  expectPromiseKept(Way::kRenameRefused, false, files);
  EXPECT_LT(files.trace.size(), 100U) << testing::PrintToString(files.trace);
}

// A set-user-ID file with two names, rewritten in place by its owner: a step that fails puts
// the bit back with the old content; a success leaves it cleared, as the write does.
TEST_F(ExportTest, ASetUserIdFileKeepsItsModeWhenTheRewriteFails) {
  fill(4);
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "the sync fails" : "written");
    scratch.wipe();
    std::ofstream("songs.txt") << kPrevious;
    ASSERT_EQ(0, ::link("songs.txt", "other name.txt"));
    ASSERT_EQ(0, ::chmod("songs.txt", 04755));
    FaultyFileSystem counting;
    ASSERT_TRUE(exported(playlists, "songs.txt", counting, counting.process()));
    std::ofstream("songs.txt", std::ios::trunc) << kPrevious;
    ASSERT_EQ(0, ::chmod("songs.txt", 04755));
    FaultyFileSystem files;
    if (fails) {
      files.failAt =
          static_cast<int>(std::find(counting.trace.begin(), counting.trace.end(), "sync") -
                           counting.trace.begin() + 1);
    }
    EXPECT_EQ(!fails, exported(playlists, "songs.txt", files, files.process()));
    struct stat after {};
    ASSERT_EQ(0, ::stat("songs.txt", &after));
    EXPECT_EQ(fails ? 04755U : 0755U, after.st_mode & 07777);
    EXPECT_EQ(fails ? kPrevious : expected, readFile("other name.txt"));
  }
}

// Just before it is opened again to be rewritten in place, the file is swapped for another;
// just before a refused replacement's temporary file is read back, that is swapped for
// another. Neither other file gives or takes a byte: the first export is refused, the second
// written in place from the catalogue.
TEST_F(ExportTest, AFileSwappedBeforeItIsOpenedAgainIsNeitherWrittenNorRead) {
  fill(30);
  lay(Way::kInPlace);
  FaultyFileSystem files;
  files.beforeOpenAt = [](const std::string& name, int flags) {
    if (name == "songs.txt" && (flags & O_ACCMODE) == O_RDWR) {
      std::ofstream("intruder") << "someone else's\n";
      std::filesystem::rename("intruder", "songs.txt");
    }
  };
  EXPECT_FALSE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_EQ("someone else's\n", readFile("songs.txt"));
  EXPECT_EQ(kPrevious, readFile("other name.txt"));

  lay(Way::kRenameRefused);
  FaultyFileSystem refused = faultyFor(Way::kRenameRefused);
  const std::string intruder(expected.size(), 'X');
  refused.beforeOpenAt = [&](const std::string& name, int flags) {
    if (name.find(".unfinished-export-") != std::string::npos && (flags & O_ACCMODE) == O_RDONLY) {
      std::ofstream("intruder") << intruder;
      std::filesystem::rename("intruder", name);
    }
  };
  EXPECT_TRUE(exported(playlists, "songs.txt", refused, refused.process()));
  EXPECT_EQ(expected, readFile("songs.txt"));
}

// A folder that can be searched but not read, where the system cannot open a folder for search
// alone, is worked in by name: the working folder never stands for it. It is not synced (there
// is nothing to sync it through), nor asked whether it is append-only, which counts as "cannot
// tell": a new file is made under its own name, an existing one rewritten in place.
TEST_F(ExportTest, AFolderWorkedInByNameIsNeverStoodForByTheWorkingFolder) {
  fill(4);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an existing file" : "a new file");
    scratch.wipe();
    ASSERT_EQ(0, ::mkdir("sub", 0755));
    struct stat before {};
    if (existing) {
      std::ofstream("sub/songs.txt") << kPrevious;
      ASSERT_EQ(0, ::stat("sub/songs.txt", &before));
    }
    FaultyFileSystem files;
    files.foldersSearchOnly = true;
    ASSERT_TRUE(exported(playlists, "sub/songs.txt", files, files.process()));
    EXPECT_EQ(expected, readFile("sub/songs.txt"));
    EXPECT_EQ("songs.txt ", namesIn("sub"));
    const auto called = [&](const char* call) {
      return std::count(files.trace.begin(), files.trace.end(), call);
    };
    EXPECT_EQ(0, called("folderIsAppendOnly"));
    EXPECT_EQ(0, called("sync folder"));
    EXPECT_EQ(0, called("renameAt"));
    if (existing) {
      struct stat after {};
      ASSERT_EQ(0, ::stat("sub/songs.txt", &after));
      EXPECT_TRUE(sameFile(before, after));  // rewritten where it is
    }
  }
}

// A close that fails leaves the export unsure, and what it wrote is taken back under the name:
// the old content put back in place, a file made under its own name emptied. Should another
// file have taken the name by then, that file is someone else's, and keeps every byte.
TEST_F(ExportTest, AFileSwappedInAfterAFailedCloseKeepsItsBytes) {
  fill(30);
  for (const Way way : {Way::kInPlace, Way::kNewFileInAnAppendOnlyFolder}) {
    SCOPED_TRACE(nameOf(way));
    lay(way);
    FaultyFileSystem files = faultyFor(way);
    files.closeWrittenFails = true;
    bool swapped = false;
    // The name opened again once the close has failed, for writing and nothing else.
    files.beforeOpenAt = [&](const std::string& name, int flags) {
      if (name == "songs.txt" && (flags & O_ACCMODE) == O_WRONLY && (flags & O_CREAT) == 0) {
        std::ofstream("intruder") << "someone else's\n";
        std::filesystem::rename("intruder", "songs.txt");
        swapped = true;
      }
    };
    EXPECT_FALSE(exported(playlists, "songs.txt", files, files.process()));
    EXPECT_TRUE(swapped);
    EXPECT_EQ("someone else's\n", readFile("songs.txt"));
  }
}

// Rewriting in place reserves room first; a reservation that grows the file and then fails
// leaves it at its old length, with its old content.
TEST_F(ExportTest, AReservationThatFailsLeavesTheOldLength) {
  fill(30);
  lay(Way::kInPlace);
  FaultyFileSystem files;
  files.reserveGrowsThenFails = true;
  EXPECT_FALSE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_EQ(kPrevious, readFile("other name.txt"));
  EXPECT_EQ(std::string(kPrevious).size(), std::filesystem::file_size("songs.txt"));
}

// The process's file-size limit is its soft one: with the soft limit below the old file and no
// hard limit at all, a file to be rewritten in place is refused, untouched (not even its time
// of change moves).
TEST_F(ExportTest, TheSoftFileSizeLimitIsTheOneThatCounts) {
  fill(2);
  const std::string old = std::string(kPrevious) + std::string(200, 'x');
  for (const rlim_t soft : {static_cast<rlim_t>(old.size()), static_cast<rlim_t>(old.size() - 1)}) {
    SCOPED_TRACE(soft);
    scratch.wipe();
    std::ofstream("songs.txt") << old;
    ASSERT_EQ(0, ::link("songs.txt", "other name.txt"));
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, "songs.txt", past, 0));
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      // Read at each export, not when the process was described.
      const ExportProcess process = runningProcess();
      const rlimit limit{soft, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      PosixFileSystem files;
      if (process.fileSizeLimit() != soft) ::_exit(3);
      ::_exit(exported(playlists, "songs.txt", files, process) ? 1 : 0);
    }
    const int status = waitWithin(child, std::chrono::seconds(30));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(old, readFile("songs.txt"));
    struct stat after {};
    ASSERT_EQ(0, ::stat("songs.txt", &after));
    EXPECT_EQ(1000000000, after.st_mtim.tv_sec);
  }
}

// A file capability (security.capability) lets a program run with rights its file grants;
// the kernel drops it on any write, and a replacement never gives one to the new file, not
// even for a moment.
TEST_F(ExportTest, AReplacementNeverCarriesAFileCapability) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file a capability";
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(4);
  lay(Way::kReplace);
  // Version 2, effective, with CAP_NET_BIND_SERVICE (10) permitted.
  const std::uint32_t words[5] = {0x02000001, 1U << 10, 0, 0, 0};
  std::string capability;
  for (const std::uint32_t word : words) {
    for (int i = 0; i < 4; ++i) capability += static_cast<char>(word >> (8 * i) & 0xFF);
  }
  ASSERT_EQ(
      0, ::setxattr("songs.txt", "security.capability", capability.data(), capability.size(), 0));
  FaultyFileSystem files;
  ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
  EXPECT_EQ(expected, readFile("songs.txt"));
  char value[64];
  EXPECT_GT(0, ::getxattr("songs.txt", "security.capability", value, sizeof value));
  EXPECT_EQ(files.attributesSet.end(), std::find(files.attributesSet.begin(),
                                                 files.attributesSet.end(), "security.capability"));
  EXPECT_NE(files.trace.end(), std::find(files.trace.begin(), files.trace.end(), "renameAt"));
}

// A file system without file flags (chattr's) has nothing of them to keep: a file there is
// still replaced, not rewritten in place. ramfs has none.
TEST_F(ExportTest, AFileSystemWithoutFileFlagsStillReplaces) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(4);
  ASSERT_EQ(0, ::mkdir("ramfs", 0755));
  if (::mount("none", "ramfs", "ramfs", 0, nullptr) != 0) {
    GTEST_SKIP() << "needs root, to mount a ramfs: " << std::strerror(errno);
  }
  std::ofstream("ramfs/songs.txt") << kPrevious;
  const int file = ::open("ramfs/songs.txt", O_RDONLY);
  int flags = 0;
  const bool hasFlags = file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
  if (file >= 0) ::close(file);
  FaultyFileSystem files;
  const bool written = exported(playlists, "ramfs/songs.txt", files, files.process());
  const std::string content = readFile("ramfs/songs.txt");
  EXPECT_EQ(0, ::umount("ramfs"));
  EXPECT_FALSE(hasFlags) << "ramfs has file flags here";
  EXPECT_TRUE(written);
  EXPECT_EQ(expected, content);
  EXPECT_NE(files.trace.end(), std::find(files.trace.begin(), files.trace.end(), "renameAt"));
}

// A file system that keeps no locks (flock and fcntl's locks answer ENOLCK, as some network
// file systems do) still has a file rewritten in place: there is no other export to wait for.
// The calls are made to answer so in a child, by a seccomp filter.
TEST_F(ExportTest, AFileSystemWithoutLocksStillRewritesInPlace) {
  fill(4);
  lay(Way::kInPlace);
  const pid_t child = ::fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // flock(2) at all, and fcntl(2) with F_SETLK, fail with ENOLCK; everything else goes on.
    if (!refuseCalls({{SYS_flock, ENOLCK, -1}, {SYS_fcntl, ENOLCK, F_SETLK}})) ::_exit(2);
    const int probe = ::open("songs.txt", O_RDONLY);
    if (probe < 0 || ::flock(probe, LOCK_EX | LOCK_NB) == 0 || errno != ENOLCK) ::_exit(3);
    ::close(probe);
    PosixFileSystem files;
    ::_exit(exported(playlists, "songs.txt", files, runningProcess()) ? 0 : 1);
  }
  const int status = waitWithin(child, std::chrono::seconds(30));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "seccomp filters cannot be set here";
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(expected, readFile("other name.txt"));
}

// Calls the kernel answers with an error its caller has a way around: each row makes them
// answer so in a child, by a seccomp filter (which the emulated builds cannot set), and the
// export must take that way, written whole.
TEST_F(ExportTest, TheWaysAroundWhatAFileSystemLacksAreTaken) {
  struct Row {
    const char* name;
    Way way;
    std::vector<Refused> refused;
  };
  const Row kRows[] = {
      // Locks that answer EOPNOTSUPP are no locks, as ENOLCK says.
      {"locks not supported",
       Way::kInPlace,
       {{SYS_flock, EOPNOTSUPP, -1}, {SYS_fcntl, EOPNOTSUPP, F_SETLK}}},
      // No RENAME_NOREPLACE (EINVAL): a link and an unlink put a new file in place.
      {"no RENAME_NOREPLACE", Way::kNewFile, {{SYS_renameat2, EINVAL, -1}}},
      // No fallocate for this file (EINVAL): the writes find out whether there is room.
      {"no reservation", Way::kInPlace, {{SYS_fallocate, EINVAL, -1}}},
  };
  fill(40);  // longer than the old file: an in-place export must grow it
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    lay(row.way);
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      if (!refuseCalls(row.refused)) ::_exit(2);
      PosixFileSystem files;
      ::_exit(exported(playlists, "songs.txt", files, runningProcess()) ? 0 : 1);
    }
    const int status = waitWithin(child, std::chrono::seconds(30));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "seccomp filters cannot be set here";
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(expected, readFile("songs.txt"));
    EXPECT_EQ(newFile(row.way) ? "songs.txt " : "other name.txt songs.txt ",
              namesIn(scratch.path()));
  }
}

// A replacement's temporary file is private from its first byte (0600), and gets the old
// file's mode only once whole, so that no other user can open it while it is written and
// keep reading; a new file's temporary gets the umask's mode, as the new file does.
TEST_F(ExportTest, AReplacementIsPrivateUntilItIsWhole) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(30);
  const mode_t mask = ::umask(022);
  for (const Way way : {Way::kReplace, Way::kNewFile}) {
    SCOPED_TRACE(nameOf(way));
    lay(way);
    if (way == Way::kReplace) {  // a private file: its owner's alone
      ASSERT_EQ(0, ::removexattr("songs.txt", "system.posix_acl_access"));
      ASSERT_EQ(0, ::chmod("songs.txt", 0600));
      before = metadata("songs.txt");
    }
    FaultyFileSystem files = faultyFor(way);
    mode_t whileWritten = 0;
    files.beforeCall = [&](const std::string& call) {
      if (call != "write" || whileWritten != 0) return;
      for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        struct stat status {};
        if (entry.path().string().find(".unfinished-export-") != std::string::npos &&
            ::stat(entry.path().c_str(), &status) == 0) {
          whileWritten = status.st_mode & 07777;
        }
      }
    };
    ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
    EXPECT_EQ(way == Way::kReplace ? 0600 : 0644, whileWritten);
    expectPromiseKept(way, true, files);
  }
  ::umask(mask);
}

// A replacement put in place removes nothing after its rename: the file there is the export.
TEST_F(ExportTest, APlacedReplacementIsNeverRemoved) {
  SKIP_WHERE_NO_FILE_IS_REPLACED();
  fill(4);
  lay(Way::kReplace);
  FaultyFileSystem files;
  ASSERT_TRUE(exported(playlists, "songs.txt", files, files.process()));
  const auto renamed = std::find(files.trace.begin(), files.trace.end(), "renameAt");
  ASSERT_NE(files.trace.end(), renamed);
  EXPECT_EQ(files.trace.end(), std::find(renamed, files.trace.end(), "removeAt"));
  EXPECT_EQ(expected, readFile("songs.txt"));
}

}  // namespace
