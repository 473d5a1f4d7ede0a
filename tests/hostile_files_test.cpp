// The real program exporting where files and folders are set against it: a folder that takes
// no new file, with a file-size limit; a sticky folder and another user's file; an
// append-only folder; a signal in the middle of the export. What must hold is written as a
// check on the file afterwards: exactly the new export, or exactly the old content, and no
// file left behind. Tests that need an ordinary user run the program under an unused uid,
// which only root can do; elsewhere they say that they skipped.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_util.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uid_t kUser = 4321;   // unused on a test machine: the program runs as this user
constexpr uid_t kOther = 4322;  // and this one owns files that are not the user's
constexpr const char* kOld = "List:\tOld\t0:0:1\nOld song\nOld band\n1\n\n";

// Songs enough for an export of `bytes` or more, added at the menu; the export itself follows.
std::string addSongs(std::size_t bytes) {
  const std::string artist(5000, 'a');
  std::string input;
  for (std::size_t i = 0; i * artist.size() < bytes; ++i) {
    input += "8\n0\nT" + std::to_string(i) + "\n" + artist + "\n0 0 1\n";
  }
  return input;
}

struct Options {
  bool asUser = false;  // run as kUser
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

class HostileFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0755));
    work = folder / "work";
    ASSERT_EQ(0, ::mkdir(work.c_str(), 0755));
  }
  void TearDown() override {
    // Without the flag taken off again, the folder could not be removed.
    if (appendOnly && !setAppendOnly(work, false)) ADD_FAILURE() << "chattr -a failed on " << work;
    ::chmod(work.c_str(), 0755);  // so that the folder can be removed
  }

  // chattr +a (`on`) or -a on a folder, as root may; false where the file system has no such
  // flag.
  static bool setAppendOnly(const std::filesystem::path& path, bool on) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool set = folder >= 0 && ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    set = set && ::ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0;
    if (folder >= 0) ::close(folder);
    return set;
  }

  static bool root() { return ::geteuid() == 0; }

  // Starts the program in `work` on `input`; its output goes to `folder`/stdout, or to
  // stdout-`name` for a second one at the same time.
  pid_t start(const std::string& input, const Options& options, const std::string& name = "") {
    const std::string suffix = name.empty() ? "" : "-" + name;
    std::ofstream(folder / ("stdin" + suffix), std::ios::binary) << input;
    const std::string in = (folder / ("stdin" + suffix)).string();
    const std::string out = (folder / ("stdout" + suffix)).string();
    return startProgram(CATALOGUE_BINARY, work, [&] {
      const int inFile = ::open(in.c_str(), O_RDONLY);
      const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const rlimit size{options.fileSizeLimit, options.fileSizeLimit};
      const rlimit noCore{0, 0};
      if (inFile < 0 || outFile < 0 || ::dup2(inFile, 0) < 0 || ::dup2(outFile, 1) < 0 ||
          ::setrlimit(RLIMIT_FSIZE, &size) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        ::_exit(126);
      }
      if (options.asUser &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)) {
        ::_exit(126);
      }
    });
  }

  static int finish(pid_t child) {
    const int status = waitWithin(child, std::chrono::seconds(60));
    if (status == -1) ADD_FAILURE() << "no end within 60 s";
    return status;
  }

  // Runs a whole session; returns what it wrote, checking that it exited with 0.
  std::string run(const std::string& input, const Options& options = {}) {
    const int status = finish(start(input, options));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return readFile(folder / "stdout");
  }

  // What an export of this session's catalogue holds, made in a folder of its own.
  std::string exportOf(const std::string& songs) {
    const std::filesystem::path saved = work;
    work = folder / "reference";
    std::filesystem::create_directory(work);
    run(songs + "9\nexport.txt\n0\n");
    std::string exported = readFile(work / "export.txt");
    work = saved;
    return exported;
  }

  // What a session of `songs` and an export elsewhere writes, with the export (`exported`)
  // standing right after "Filename: ": what an export onto the program's own output must write.
  std::string withTheExportInIt(const std::string& songs, const std::string& exported) {
    const std::string plain = run(songs + "9\nelsewhere.txt\n0\n");
    const std::string asked = "Filename: ";
    const std::size_t at = plain.rfind(asked);
    EXPECT_NE(std::string::npos, at);
    std::string inOutput = plain;
    if (at != std::string::npos) inOutput.insert(at + asked.size(), exported);
    return inOutput;
  }

  // Types `first` into `writer`, the running `child`'s standard input, and once the program has
  // answered at "Filename: " (its output in `output`), ends the session with 0, checking that
  // it exited with 0.
  static void answerThenEnd(int writer, pid_t child, const std::string& first,
                            const std::string& output) {
    ASSERT_EQ(static_cast<ssize_t>(first.size()), ::write(writer, first.data(), first.size()));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (readFile(output).find("Filename: Error") == std::string::npos &&
           readFile(output).find("written to file") == std::string::npos &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(2, ::write(writer, "0\n", 2));
    ::close(writer);
    const int status = finish(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  void writeOld(const std::string& name, uid_t owner, mode_t mode) {
    std::ofstream(work / name) << kOld;
    ASSERT_EQ(0, ::chown((work / name).c_str(), owner, owner));
    ASSERT_EQ(0, ::chmod((work / name).c_str(), mode));
  }

  static uid_t ownerOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
  }

  // What the kernel says to the open of `path` that the export must be judged against: for
  // `user` (root where 0), O_WRONLY | O_CREAT without O_TRUNC, non-blocking, so that a file
  // is never cut and a FIFO never waited on. True if it refuses (EACCES); a failed spawn or
  // any other error fails the test. A file this open makes is the caller's to remove.
  static bool kernelRefuses(const std::filesystem::path& path, uid_t user) {
    const std::string name = path.string();
    const pid_t child = ::fork();
    if (child == 0) {
      if (user != 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
        ::_exit(126);
      }
      const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0644);
      if (file >= 0) ::_exit(0);
      ::_exit(errno == EACCES ? 1 : 2);
    }
    const int status = waitWithin(child, std::chrono::seconds(10));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the kernel's open: " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

  // The kernel's setting `name` (fs/protected_symlinks, ...) in force, or 0 where there is none.
  static int setting(const std::string& name) {
    std::ifstream in("/proc/sys/" + name);
    int value = 0;
    in >> value;
    return value;
  }

  // Exports the session `songs` as kUser into out.txt, which must then hold exactly that
  // export, still belong to `owner` and be the only name in the folder.
  void exportAsUserInPlace(const std::string& songs, uid_t owner) {
    const std::string expected = exportOf(songs);
    Options user;
    user.asUser = true;
    EXPECT_NE(std::string::npos,
              run(songs + "9\nout.txt\n0\n", user).find("All play lists written to file.\n"));
    EXPECT_TRUE(sameBytes(expected, readFile(work / "out.txt")));
    EXPECT_EQ(owner, ownerOf(work / "out.txt"));
    EXPECT_EQ("out.txt ", namesIn(work));
  }

  // The same, where the export must be refused: out.txt holds its old content still, belongs
  // to `owner`, and is the only name in the folder.
  void exportAsUserRefused(const std::string& songs, uid_t owner) {
    Options user;
    user.asUser = true;
    EXPECT_NE(std::string::npos,
              run(songs + "9\nout.txt\n0\n", user).find("Error: Cannot write file.\n"));
    EXPECT_EQ(kOld, readFile(work / "out.txt"));
    EXPECT_EQ(owner, ownerOf(work / "out.txt"));
    EXPECT_EQ("out.txt ", namesIn(work));
  }

  const TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
  std::filesystem::path work;  // the program's working directory
  bool appendOnly = false;
};

#define SKIP_UNLESS_ROOT() \
  if (!root()) GTEST_SKIP() << "needs root, to run the program as an unused uid"

TEST_F(HostileFiles, AFolderThatTakesNoNewFileUnderAFileSizeLimitKeepsTheOldFile) {
  SKIP_UNLESS_ROOT();
  writeOld("out.txt", kUser, 0644);
  ASSERT_EQ(0, ::chmod(work.c_str(), 0555));  // root's folder: the user may make nothing there
  const std::string songs = addSongs(100 << 10);
  Options limited;
  limited.asUser = true;
  limited.fileSizeLimit = 32 << 10;
  const std::string output = run(songs + "9\nout.txt\n0\n", limited);
  EXPECT_NE(std::string::npos, output.find("Error: Cannot write file.\n"));
  EXPECT_EQ(kOld, readFile(work / "out.txt"));
  EXPECT_EQ("out.txt ", namesIn(work));

  // Without the limit the file is written where it is, and stays the user's.
  exportAsUserInPlace(songs, kUser);
}

// Under a file-size limit smaller than the old file, the old content could not be written
// back should the rewrite fail: a file with two names (rewritten in place) is left untouched,
// even by an export that would fit under the limit.
TEST_F(HostileFiles, AFileLargerThanTheSizeLimitIsNeverRewrittenInPlace) {
  const std::string old = std::string(kOld) + std::string(1080000, 'o') + "\n";
  std::ofstream(work / "out.txt") << old;
  std::filesystem::create_hard_link(work / "out.txt", work / "second name");
  Options limited;
  limited.fileSizeLimit = 600 << 10;
  const std::string output = run(addSongs(10 << 10) + "9\nout.txt\n0\n", limited);
  EXPECT_NE(std::string::npos, output.find("Error: Cannot write file.\n"));
  EXPECT_TRUE(sameBytes(old, readFile(work / "second name")));
  EXPECT_EQ("out.txt second name ", namesIn(work));
}

// Another user's writable file in a sticky folder: written in place where the kernel would let
// the user open it (fs.protected_regular at 0), else refused with the file untouched.
TEST_F(HostileFiles, AnotherUsersWritableFileInAStickyFolderIsWritten) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  writeOld("out.txt", kOther, 0666);
  if (kernelRefuses(work / "out.txt", kUser)) {
    exportAsUserRefused(addSongs(10 << 10), kOther);
  } else {
    exportAsUserInPlace(addSongs(10 << 10), kOther);
  }
}

// The kernel clears set-user-ID when a user who is not the owner writes the file; the export
// keeps the mode as the write left it, instead of failing to set what is already so. Where the
// kernel refuses the user the file, so does the export, and the bit stays.
TEST_F(HostileFiles, AnotherUsersWritableSetUserIdFileIsWrittenWithoutTheBit) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  writeOld("out.txt", kOther, 04666);
  const bool refused = kernelRefuses(work / "out.txt", kUser);
  if (refused) {
    exportAsUserRefused(addSongs(10 << 10), kOther);
  } else {
    exportAsUserInPlace(addSongs(10 << 10), kOther);
  }
  struct stat after {};
  ASSERT_EQ(0, ::stat((work / "out.txt").c_str(), &after));
  EXPECT_EQ(refused ? 04666U : 0666U, after.st_mode & 07777);
}

TEST_F(HostileFiles, AnotherUsersFileKeepsItsOwnerGroupAclAndAttributes) {
  SKIP_UNLESS_ROOT();
  writeOld("out.txt", kOther, 0640);
  // The other user and kUser may read and write it, the owning group nothing (chmod shows the
  // mask, rw, as the group's bits); and a comment of the user's own.
  const std::string acl = "system.posix_acl_access";
  const std::string entries =
      accessControlList({{0x01, 6}, {0x02, 6, kUser}, {0x04, 0}, {0x10, 6}, {0x20, 0}});
  if (::setxattr((work / "out.txt").c_str(), acl.c_str(), entries.data(), entries.size(), 0) != 0) {
    ASSERT_EQ(EOPNOTSUPP, errno) << "setting the ACL failed";
    GTEST_SKIP() << "this file system has no ACLs";
  }
  std::string aclBefore(256, '\0');
  const ssize_t aclSize =
      ::getxattr((work / "out.txt").c_str(), acl.c_str(), aclBefore.data(), aclBefore.size());
  ASSERT_GT(aclSize, 0);
  aclBefore.resize(static_cast<std::size_t>(aclSize));
  ASSERT_EQ(0, ::setxattr((work / "out.txt").c_str(), "user.comment", "mine", 4, 0));
  struct stat before {};
  ASSERT_EQ(0, ::stat((work / "out.txt").c_str(), &before));

  const std::string songs = addSongs(10 << 10);
  const std::string expected = exportOf(songs);
  EXPECT_NE(std::string::npos,
            run(songs + "9\nout.txt\n0\n").find("All play lists written to file.\n"));
  EXPECT_TRUE(sameBytes(expected, readFile(work / "out.txt")));
  struct stat after {};
  ASSERT_EQ(0, ::stat((work / "out.txt").c_str(), &after));
  EXPECT_EQ(before.st_uid, after.st_uid);
  EXPECT_EQ(before.st_gid, after.st_gid);
  EXPECT_EQ(before.st_mode, after.st_mode);
  std::string aclAfter(256, '\0');
  const ssize_t aclAfterSize =
      ::getxattr((work / "out.txt").c_str(), acl.c_str(), aclAfter.data(), aclAfter.size());
  aclAfter.resize(static_cast<std::size_t>(std::max<ssize_t>(aclAfterSize, 0)));
  EXPECT_EQ(aclBefore, aclAfter);
  char comment[16] = {};
  EXPECT_EQ(4, ::getxattr((work / "out.txt").c_str(), "user.comment", comment, sizeof comment));
  EXPECT_STREQ("mine", comment);
  EXPECT_EQ("out.txt ", namesIn(work));
}

TEST_F(HostileFiles, AnAppendOnlyFolderIsWrittenAndNothingIsLeft) {
  SKIP_UNLESS_ROOT();
  writeOld("out.txt", 0, 0644);
  appendOnly = setAppendOnly(work, true);
  if (!appendOnly) GTEST_SKIP() << "this file system has no append-only folders";
  const std::string songs = addSongs(10 << 10);
  const std::string expected = exportOf(songs);
  const std::string output = run(songs + "9\nout.txt\n9\nnew.txt\n0\n");
  const std::string written = "All play lists written to file.\n";
  const std::size_t first = output.find(written);
  ASSERT_NE(std::string::npos, first);
  EXPECT_NE(std::string::npos, output.find(written, first + 1));
  EXPECT_TRUE(sameBytes(expected, readFile(work / "out.txt")));
  EXPECT_TRUE(sameBytes(expected, readFile(work / "new.txt")));
  EXPECT_EQ("new.txt out.txt ", namesIn(work));
}

// Each signal that ends a process, sent while the export is writing: the process ends by that
// signal, the file holds its old content (or, should the signal come just after the rename,
// the whole new export), and no temporary file is left. Both ways: replacing, and in place
// (a second name).
TEST_F(HostileFiles, ASignalMidExportLeavesTheOldFileWholeAndNothingBehind) {
  const std::string songs = addSongs(20 << 20);
  const std::string expected = exportOf(songs);
  int stopped = 0;
  for (const bool inPlace : {false, true}) {
    for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
      SCOPED_TRACE(std::string(inPlace ? "in place, " : "replacing, ") + strsignal(signal));
      if (const char* lacking = callTheBuildLacksToReplace(); !inPlace && lacking != nullptr) {
        std::cout << "replacing: skipped, the program's build has no " << lacking << '\n';
        break;
      }
      std::filesystem::remove_all(work);
      std::filesystem::create_directory(work);
      std::ofstream(work / "out.txt") << kOld;
      if (inPlace) std::filesystem::create_hard_link(work / "out.txt", work / "second name");
      const pid_t child = start(songs + "9\nout.txt\n0\n", {});
      // The export has begun once a temporary file shows, or the file itself has changed.
      const auto deadline = Clock::now() + std::chrono::seconds(30);
      bool begun = false;
      while (!begun && Clock::now() < deadline && running(child)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::error_code ignored;
        begun = inPlace ? std::filesystem::file_size(work / "out.txt", ignored) !=
                              std::string(kOld).size()
                        : namesIn(work).find("unfinished-export") != std::string::npos;
      }
      ASSERT_TRUE(begun);
      ::kill(child, signal);
      const int status = finish(child);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(signal, WTERMSIG(status));
      const std::string left = readFile(work / "out.txt");
      EXPECT_TRUE(left == kOld || left == expected) << left.size() << " bytes left";
      if (left == kOld) ++stopped;
      EXPECT_EQ(inPlace ? "out.txt second name " : "out.txt ", namesIn(work));
    }
  }
  EXPECT_GT(stopped, 0);  // at least some signals came before the export was done
}

// Root exports, again and again, to a file in a folder another user owns, while that user
// keeps swapping the folder with a symlink to a folder only root may write, which holds root's
// own file of the same name. An export may go through the symlink, as its name then says, but
// root's file never becomes the user's: no export writes into a folder other than the one
// that held the file it opened.
TEST_F(HostileFiles, AFolderSwappedMidExportNeverHandsRootsFileToTheUser) {
  SKIP_UNLESS_ROOT();
  const std::filesystem::path home = work / "home";
  const std::filesystem::path guarded = work / "guarded";
  ASSERT_EQ(0, ::mkdir(home.c_str(), 0755));
  ASSERT_EQ(0, ::chown(home.c_str(), kUser, kUser));
  ASSERT_EQ(0, ::mkdir((home / "music").c_str(), 0755));
  ASSERT_EQ(0, ::chown((home / "music").c_str(), kUser, kUser));
  ASSERT_EQ(0, ::mkdir(guarded.c_str(), 0755));
  writeOld("home/music/out.txt", kUser, 0644);
  writeOld("guarded/out.txt", 0, 0600);
  std::filesystem::create_directory_symlink(guarded, home / "swap");
  ASSERT_EQ(0, ::lchown((home / "swap").c_str(), kUser, kUser));

  const std::string home_path = home.string();
  const pid_t swapper = ::fork();
  ASSERT_NE(-1, swapper);
  if (swapper == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0 ||
        ::chdir(home_path.c_str()) != 0) {
      ::_exit(126);
    }
    for (;;) ::renameat2(AT_FDCWD, "music", AT_FDCWD, "swap", RENAME_EXCHANGE);
  }
  std::string session = addSongs(4 << 10);
  for (int i = 0; i < 200; ++i) session += "9\nhome/music/out.txt\n";
  const std::string output = run(session + "0\n");
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_NE(std::string::npos, output.find("All play lists written to file.\n"));
  struct stat status {};
  ASSERT_EQ(0, ::stat((guarded / "out.txt").c_str(), &status));
  EXPECT_EQ(0U, status.st_uid);
  EXPECT_EQ(0600U, status.st_mode & 07777);
  EXPECT_EQ("out.txt ", namesIn(guarded));
}

// Each signal that ends a process, sent where the program waits with nothing to do: at a
// prompt whose input stays open, and for another export to let go of the file it would
// rewrite. It ends by that signal, and the file it was to rewrite is whole.
TEST_F(HostileFiles, AnEndingSignalEndsTheProgramWhereverItWaits) {
  std::ofstream(work / "out.txt") << kOld;
  std::filesystem::create_hard_link(work / "out.txt", work / "second name");
  const int held = ::open((work / "out.txt").c_str(), O_RDONLY);
  ASSERT_LE(0, held);
  ASSERT_EQ(0, ::flock(held, LOCK_EX));  // as another export rewriting it would
  for (const bool atTheLock : {false, true}) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
      SCOPED_TRACE(std::string(atTheLock ? "waiting for the lock, " : "at a prompt, ") +
                   strsignal(signal));
      if (atTheLock && !programLocksWithFlock()) {
        std::cout << "waiting for the lock: skipped, the program's build has no flock\n";
        break;
      }
      int toProgram[2];
      ASSERT_EQ(0, ::pipe(toProgram));
      const std::string out = (folder / "stdout").string();
      const pid_t child = startProgram(CATALOGUE_BINARY, work, [&] {
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const rlimit noCore{0, 0};
        if (output < 0 || ::dup2(output, 1) < 0 || ::dup2(toProgram[0], 0) < 0 ||
            ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
          ::_exit(126);
        }
        ::close(toProgram[1]);
      });
      ::close(toProgram[0]);
      const auto showed = [&](const std::string& prompt) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (readFile(folder / "stdout").find(prompt) == std::string::npos) {
          if (Clock::now() > deadline) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
      };
      if (atTheLock) {
        ASSERT_EQ(2, ::write(toProgram[1], "9\n", 2));
        ASSERT_TRUE(showed("Filename: "));
        ASSERT_EQ(8, ::write(toProgram[1], "out.txt\n", 8));  // and the export waits its turn
      } else {
        ASSERT_TRUE(showed("Option: "));
      }
      ASSERT_TRUE(waitUntilAsleep(child));  // at the prompt, or in the pause between tries
      ::kill(child, signal);
      const auto signalled = Clock::now();
      const int status = waitWithin(child, std::chrono::seconds(10));
      ::close(toProgram[1]);
      ASSERT_NE(-1, status) << "still running 10 s after the signal";
      // The lock is waited for 3 s at most; the signal ends that wait at once.
      EXPECT_LT(Clock::now() - signalled, std::chrono::milliseconds(2000));
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(kOld, readFile(work / "second name"));
    }
  }
  ::close(held);
}

// Two sessions export over one file with two names at once, one of them stopped in the middle
// of its rewrite (as Ctrl-Z or a slow disk holds it): the other waits its turn, gives up after
// a few seconds and says so, and the file ends as the first export, whole.
TEST_F(HostileFiles, TwoSessionsRewritingOneFileTakeTurns) {
  const std::string songs = addSongs(20 << 20);
  const std::string expected = exportOf(songs);
  std::ofstream(work / "out.txt") << kOld;
  std::filesystem::create_hard_link(work / "out.txt", work / "second name");
  const pid_t first = start(songs + "9\nout.txt\n0\n", {});
  // Its rewrite has begun once the file has changed: it holds the file then.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  std::error_code ignored;
  while (std::filesystem::file_size(work / "out.txt", ignored) == std::string(kOld).size() &&
         Clock::now() < deadline && running(first)) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(0, ::kill(first, SIGSTOP));
  const auto started = Clock::now();
  const int second = finish(start("8\n0\nOther\nBand\n0 0 1\n9\nout.txt\n0\n", {}, "second"));
  const auto waited = Clock::now() - started;
  ASSERT_EQ(0, ::kill(first, SIGCONT));
  EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << second;
  EXPECT_NE(std::string::npos,
            readFile(folder / "stdout-second").find("Error: Cannot write file.\n"));
  EXPECT_LT(waited, std::chrono::seconds(20));
  const int status = finish(first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(std::string::npos,
            readFile(folder / "stdout").find("All play lists written to file.\n"));
  EXPECT_TRUE(sameBytes(expected, readFile(work / "second name")));
  EXPECT_EQ("out.txt second name ", namesIn(work));
}

// Root exports to a new name in a sticky folder that anyone may write, as the system's
// temporary folder is, while another user keeps making a symlink at that name, into a folder
// only root may enter, and removing it again. Where the kernel would not follow that link
// (fs.protected_symlinks), no export ever makes a file in that folder; where it would, the
// links lead where they lead, and whatever is made there is a whole export. Nothing else is
// ever left, and every run says what it did.
TEST_F(HostileFiles, ALinkPlantedInAStickyFolderLeadsWhereTheKernelWouldFollowIt) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  const std::filesystem::path guarded = folder / "guarded";
  ASSERT_EQ(0, ::mkdir(guarded.c_str(), 0700));
  // Judged against the kernel, the link standing still first.
  const std::filesystem::path planted = work / "planted.txt";
  std::filesystem::create_symlink(guarded / "planted.txt", planted);
  ASSERT_EQ(0, ::lchown(planted.c_str(), kUser, kUser));
  const bool refused = kernelRefuses(planted, 0);
  std::filesystem::remove(guarded / "planted.txt");
  EXPECT_EQ(refused, setting("fs/protected_symlinks") != 0);
  const std::string songs = addSongs(1 << 10);
  const std::string expected = exportOf(songs);
  const std::string output = run(songs + "9\nplanted.txt\n0\n");
  EXPECT_NE(std::string::npos, output.find(refused ? "Error: Cannot write file.\n"
                                                   : "All play lists written to file.\n"));
  EXPECT_EQ(refused ? "" : "planted.txt ", namesIn(guarded));
  std::filesystem::remove(guarded / "planted.txt");
  std::filesystem::remove(planted);

  // Then raced: made and removed in a loop while root exports, run after run.
  const std::string name = (work / "out.txt").string();
  const std::string target = (guarded / "out.txt").string();
  const pid_t racer = ::fork();
  ASSERT_NE(-1, racer);
  if (racer == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) {
      ::_exit(126);
    }
    for (;;) {
      if (::symlink(target.c_str(), name.c_str()) == 0) ::unlink(name.c_str());
    }
  }
  int intoGuarded = 0;
  int written = 0;
  for (int run = 0; run < 300; ++run) {
    const std::string said = this->run(songs + "9\nout.txt\n0\n");
    if (said.find("All play lists written to file.\n") != std::string::npos) ++written;
    const std::string there = namesIn(guarded);
    if (!there.empty()) {
      ++intoGuarded;
      EXPECT_EQ("out.txt ", there);
      EXPECT_TRUE(sameBytes(expected, readFile(guarded / "out.txt")));
      std::filesystem::remove(guarded / "out.txt");
    }
    // A file of root's own at the name, made while no link stood there, goes again, so that
    // the race goes on.
    struct stat status {};
    if (::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      EXPECT_EQ(0U, status.st_uid);
      EXPECT_TRUE(sameBytes(expected, readFile(name)));
      std::filesystem::remove(name);
    }
    EXPECT_EQ(std::string::npos, namesIn(work).find("unfinished-export"));
    if (HasFailure()) break;
  }
  ::kill(racer, SIGKILL);
  ::waitpid(racer, nullptr, 0);
  std::cout << written << " of 300 exports written, " << intoGuarded
            << " of them into the guarded folder\n";
  if (refused) {
    EXPECT_EQ(0, intoGuarded);
  }
}

// In a sticky folder that anyone may write, another user has planted, at the name root
// exports to, a file of their own or a FIFO with a reader waiting. Where the kernel would
// refuse root that file (fs.protected_regular, fs.protected_fifos), the export is refused and
// neither gets a byte; where it would not, the file holds the export and is still its owner's,
// and the reader gets the export.
TEST_F(HostileFiles, AFileOrFifoPlantedInAStickyFolderIsWrittenWhereTheKernelWouldOpenIt) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  const std::string songs = addSongs(1 << 10);
  const std::string expected = exportOf(songs);
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a file");
    const std::filesystem::path planted = work / "out.txt";
    std::filesystem::remove(planted);
    int reader = -1;
    if (fifo) {
      ASSERT_EQ(0, ::mkfifo(planted.c_str(), 0622));
      ASSERT_EQ(0, ::chown(planted.c_str(), kUser, kUser));
      reader = ::open(planted.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_LE(0, reader);
    } else {
      writeOld("out.txt", kUser, 0644);
    }
    const bool refused = kernelRefuses(planted, 0);
    EXPECT_EQ(refused, setting(fifo ? "fs/protected_fifos" : "fs/protected_regular") != 0);
    const std::string output = run(songs + "9\nout.txt\n0\n");
    EXPECT_NE(std::string::npos, output.find(refused ? "Error: Cannot write file.\n"
                                                     : "All play lists written to file.\n"));
    if (fifo) {
      std::string got(expected.size() + 1, '\0');
      const ssize_t size = ::read(reader, got.data(), got.size());
      ::close(reader);
      got.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
      EXPECT_TRUE(sameBytes(refused ? "" : expected, got));
    } else {
      EXPECT_TRUE(sameBytes(refused ? kOld : expected, readFile(planted)));
    }
    EXPECT_EQ(kUser, ownerOf(planted));
    EXPECT_EQ("out.txt ", namesIn(work));
  }
}

// In a sticky folder that anyone may write, another user has planted a device (a null device,
// made with mknod) at the name root exports to: the kernel refuses root's open that may create
// it whatever its settings, and so does the export. The device stays as it was.
TEST_F(HostileFiles, ADevicePlantedInAStickyFolderIsRefusedAsTheKernelRefusesIt) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  const std::filesystem::path planted = work / "out.txt";
  ASSERT_EQ(0, ::mknod(planted.c_str(), S_IFCHR | 0666, makedev(1, 3))) << std::strerror(errno);
  ASSERT_EQ(0, ::chown(planted.c_str(), kUser, kUser));
  EXPECT_TRUE(kernelRefuses(planted, 0));
  const std::string output = run(addSongs(1 << 10) + "9\nout.txt\n0\n");
  EXPECT_NE(std::string::npos, output.find("Error: Cannot write file.\n"));
  struct stat status {};
  ASSERT_EQ(0, ::lstat(planted.c_str(), &status));
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_EQ(kUser, status.st_uid);
  EXPECT_EQ("out.txt ", namesIn(work));
}

// Where /proc/sys cannot be seen (a chroot, a container without /proc; here an empty tmpfs
// over it in a mount namespace of the program's own), the kernel's protections are taken at
// their strictest: another user's file planted in a sticky folder that anyone may write is
// refused whatever the settings in force, though the kernel may open it.
TEST_F(HostileFiles, WhereTheKernelsSettingsCannotBeSeenTheStrictestHold) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  writeOld("out.txt", kUser, 0644);
  const std::string songs = addSongs(1 << 10);
  const std::string input = (folder / "stdin").string();
  const std::string output = (folder / "stdout").string();
  std::ofstream(input, std::ios::binary) << songs << "9\nout.txt\n0\n";
  const std::string unshareFailed = (folder / "unshare-failed").string();
  const pid_t child = startProgram(CATALOGUE_BINARY, work, [&] {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(126);
    if (::unshare(CLONE_NEWNS) != 0) {
      std::ofstream(unshareFailed) << std::strerror(errno);
      ::_exit(125);
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/proc/sys", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
      ::_exit(126);
    }
  });
  const int status = finish(child);
  if (std::filesystem::exists(unshareFailed)) {
    GTEST_SKIP() << "no mount namespace here: " << readFile(unshareFailed);
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(std::string::npos, readFile(output).find("Error: Cannot write file.\n"));
  EXPECT_EQ(kOld, readFile(work / "out.txt"));
  EXPECT_EQ(kUser, ownerOf(work / "out.txt"));
  EXPECT_EQ("out.txt ", namesIn(work));
}

// A drop box: a folder anyone may add a file to but only its owner may list (1733). A user
// exports a new file there, then over that file of their own; both are written, and the
// file is the user's.
TEST_F(HostileFiles, ADropBoxFolderTakesANewFileAndTheUsersOwn) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(0, ::chmod(work.c_str(), 01733));
  const std::string songs = addSongs(1 << 10);
  const std::string expected = exportOf(songs);
  Options user;
  user.asUser = true;
  const std::string output = run(songs + "9\nout.txt\n9\nout.txt\n0\n", user);
  EXPECT_EQ(2, countOf(output, "All play lists written to file.\n")) << output;
  EXPECT_TRUE(sameBytes(expected, readFile(work / "out.txt")));
  EXPECT_EQ(kUser, ownerOf(work / "out.txt"));
  EXPECT_EQ("out.txt ", namesIn(work));
}

// An export to the program's own standard output, by any name that leads to it: the export
// comes between "Filename: " and the message, in the one output, and nothing is replaced.
// Onto what standard input reads, a file or a pipe, an export is refused.
TEST_F(HostileFiles, AnExportToTheProgramsOwnOutputStaysInIt) {
  const std::string songs = addSongs(1 << 10);
  const std::string expected = exportOf(songs);
  const std::string inOutput = withTheExportInIt(songs, expected);
  const std::string outputFile = (folder / "stdout").string();
  for (const std::string& name : {std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                  std::string("/proc/self/fd/1"), outputFile}) {
    SCOPED_TRACE(name);
    std::string session = songs;
    session.append("9\n").append(name).append("\n0\n");
    // Standard output a file, written from its start: the file is the session, export and
    // all, and still the same file.
    EXPECT_TRUE(sameBytes(inOutput, run(session)));
    // Standard output a pipe, written while the program runs.
    int fromProgram[2];
    ASSERT_EQ(0, ::pipe(fromProgram));
    const std::string input = (folder / "stdin").string();
    std::ofstream(input, std::ios::binary) << session;
    const pid_t child = startProgram(CATALOGUE_BINARY, work, [&] {
      const int in = ::open(input.c_str(), O_RDONLY);
      if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(fromProgram[1], 1) < 0) ::_exit(126);
      ::close(fromProgram[0]);
    });
    ::close(fromProgram[1]);
    const std::string piped = readToEnd(fromProgram[0]);
    const int status = finish(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (name == outputFile) {
      // By that name it is an ordinary file now, replaced by the export.
      EXPECT_TRUE(sameBytes(expected, readFile(outputFile)));
    } else {
      EXPECT_TRUE(sameBytes(inOutput, piped));
    }
  }
  EXPECT_EQ("elsewhere.txt ", namesIn(work));

  // Standard input: a file, then a pipe.
  const std::string refused = "Filename: Error: Cannot write file.\n";
  const std::string session = songs + "9\n/dev/stdin\n0\n";
  EXPECT_NE(std::string::npos, run(session).find(refused));
  EXPECT_TRUE(sameBytes(session, readFile(folder / "stdin")));
  int toProgram[2];
  ASSERT_EQ(0, ::pipe(toProgram));
  const std::string output = (folder / "stdout").string();
  const pid_t child = startProgram(CATALOGUE_BINARY, work, [&] {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(toProgram[0], 0) < 0 || ::dup2(out, 1) < 0) ::_exit(126);
    ::close(toProgram[1]);
  });
  ::close(toProgram[0]);
  answerThenEnd(toProgram[1], child, "9\n/dev/stdin\n", output);
  EXPECT_NE(std::string::npos, readFile(output).find(refused));
  EXPECT_EQ(std::string::npos, readFile(output).find("List:\t"));

  // Standard input a named FIFO, exported to by its name: refused too, where writing it would
  // hand the export back as commands.
  const std::string fifo = (work / "commands").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const pid_t reader = startProgram(CATALOGUE_BINARY, work, [&] {
    const int in = ::open(fifo.c_str(), O_RDONLY);  // until the test opens it to write
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(126);
  });
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_LE(0, writer);
  answerThenEnd(writer, reader, "9\ncommands\n", output);
  EXPECT_NE(std::string::npos, readFile(output).find(refused)) << readFile(output);
  EXPECT_EQ(std::string::npos, readFile(output).find("All play lists written"));
}

// Standard output a socket, as under a service manager's journal, inetd or socat: no name
// opens it, yet by each name of the program's own output the export goes into it, in order.
// A socket that is standard input too is written the same way, through the output.
TEST_F(HostileFiles, AnExportToAStandardOutputThatIsASocketStaysInIt) {
  const std::string songs = addSongs(1 << 10);
  const std::string inOutput = withTheExportInIt(songs, exportOf(songs));
  const std::string input = (folder / "stdin").string();
  for (const bool bothWays : {false, true}) {
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
      SCOPED_TRACE(std::string(name) + (bothWays ? ", the socket its input too" : ""));
      const std::string session = songs + "9\n" + name + "\n0\n";
      std::ofstream(input, std::ios::binary) << session;
      int sockets[2];
      ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets));
      const pid_t child = startProgram(CATALOGUE_BINARY, work, [&] {
        const int in = bothWays ? sockets[1] : ::open(input.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(sockets[1], 1) < 0) ::_exit(126);
        ::close(sockets[0]);
      });
      ::close(sockets[1]);
      if (bothWays) {
        ASSERT_EQ(static_cast<ssize_t>(session.size()),
                  ::write(sockets[0], session.data(), session.size()));
        ::shutdown(sockets[0], SHUT_WR);
      }
      const std::string got = readToEnd(sockets[0]);
      ::close(sockets[0]);
      const int status = finish(child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_TRUE(sameBytes(inOutput, got));
    }
  }
  EXPECT_EQ("elsewhere.txt ", namesIn(work));
}

// SIGTERM while an export waits to write (a FIFO whose reader reads nothing), with standard
// output a device that takes no byte (/dev/full): the program ends by SIGTERM, not with status
// 0 after the rest of its input.
TEST_F(HostileFiles, SigtermMidExportEndsTheProgramWhenItsOutputFails) {
  ASSERT_EQ(0, ::mkfifo((work / "slow").c_str(), 0644));
  const int reader = ::open((work / "slow").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  const std::string input = addSongs(200 << 10) + "9\nslow\n9\nafter.txt\n0\n";
  std::ofstream(folder / "stdin", std::ios::binary) << input;
  const std::string in = (folder / "stdin").string();
  const pid_t child = startProgram(CATALOGUE_BINARY, work, [&] {
    const int inFile = ::open(in.c_str(), O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    const rlimit noCore{0, 0};
    if (inFile < 0 || full < 0 || ::dup2(inFile, 0) < 0 || ::dup2(full, 1) < 0 ||
        ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
      ::_exit(126);
    }
  });
  pollfd begun{reader, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&begun, 1, 30000));  // the export has begun, and waits
  ASSERT_TRUE(waitUntilAsleep(child));
  ::kill(child, SIGTERM);
  const int status = finish(child);
  ::close(reader);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(std::filesystem::exists(work / "after.txt"));
}

}  // namespace
