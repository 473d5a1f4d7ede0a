// The reasons the real program gives for a refusal, on standard error and only where that is a
// terminal: each run once with standard error a pty (the line it must show) and once with it a
// pipe (nothing), its input from a file; standard output must be the same bytes in both, and as
// with standard error thrown away. Rows that need an ordinary user run the program under an
// unused uid, which only root can; rows that need a mount namespace run where one can be made.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace {

constexpr uid_t kUser = 4321;  // unused on a test machine
constexpr const char* kStarter = "Paranoid\nBlack Sabbath\n168\n";

bool root() { return ::geteuid() == 0; }

// Where standard error goes.
enum class Errors { kTerminal, kPipe, kNowhere };

struct Session {
  std::string output;
  std::string errors;  // with the terminal's CR LF shown as LF
  int status = -1;
};

// What a terminal or a pipe gave, once the program has ended: all of it, up to the end of the
// pipe or the terminal's EIO, with the terminal's CR LF shown as LF.
std::string drain(int descriptor) {
  const std::string got = readToEnd(descriptor);  // closes it too
  std::string plain;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] == '\r' && i + 1 < got.size() && got[i + 1] == '\n') continue;
    plain += got[i];
  }
  return plain;
}

class Reasons : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0755));
    work = folder / "work";
    ASSERT_EQ(0, ::mkdir(work.c_str(), 0755));
    std::ofstream(work / "Metal.txt") << kStarter;
  }

  // Runs a session of `input` in `work`; `prepare` runs in the child first.
  Session run(const std::string& input, Errors errors, const std::function<void()>& prepare = {}) {
    const std::string in = (folder / "stdin").string();
    const std::string out = (folder / "stdout").string();
    std::ofstream(in, std::ios::binary) << input;
    int other = -1;   // the test's end: the pty's master or the pipe's reading end
    int theirs = -1;  // the program's
    if (errors == Errors::kTerminal) {
      other = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (other < 0 || ::grantpt(other) != 0 || ::unlockpt(other) != 0) {
        ADD_FAILURE() << "no pty";
        return {};
      }
      theirs = ::open(::ptsname(other), O_RDWR | O_NOCTTY);
      if (stopped) ::tcflow(theirs, TCOOFF);  // as Ctrl-S stops a terminal's output
    } else if (errors == Errors::kPipe) {
      int ends[2];
      if (::pipe(ends) != 0) return {};
      other = ends[0];
      theirs = ends[1];
    }
    const pid_t child = startProgram(CATALOGUE_BINARY, work, [&] {
      const int inFile = ::open(in.c_str(), O_RDONLY);
      const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (inFile < 0 || outFile < 0 || ::dup2(inFile, 0) < 0 || ::dup2(outFile, 1) < 0) {
        ::_exit(126);
      }
      if (theirs >= 0 && ::dup2(theirs, 2) < 0) ::_exit(126);
      ::setenv("LC_ALL", locale, 1);
      if (errorsClosed) ::close(2);
      if (prepare) prepare();
    });
    if (theirs >= 0) ::close(theirs);
    Session result;
    result.status = waitWithin(child, std::chrono::seconds(30));
    result.output = readFile(out);
    if (other >= 0) {
      if (stopped) ::tcflow(other, TCOON);
      result.errors = drain(other);
    }
    return result;
  }

  // The session that exports to `name` once, and what it must say on a terminal: the three
  // runs agree on standard output, and only the terminal gets `said` ("" for nothing).
  void expectReason(const std::string& name, const std::string& said,
                    const std::function<void()>& prepare = {}) {
    SCOPED_TRACE(name);
    const std::string session = "9\n" + name + "\n0\n";
    const Session terminal = run(session, Errors::kTerminal, prepare);
    const Session piped = run(session, Errors::kPipe, prepare);
    const Session nowhere = run(session, Errors::kNowhere, prepare);
    for (const Session* each : {&terminal, &piped, &nowhere}) {
      EXPECT_TRUE(WIFEXITED(each->status) && WEXITSTATUS(each->status) == 0) << each->status;
      EXPECT_TRUE(sameBytes(nowhere.output, each->output)) << each->output;
    }
    EXPECT_EQ(said.empty() ? "" : "catalogue: " + said + "\n", terminal.errors);
    EXPECT_EQ("", piped.errors);
  }

  // Runs the program as kUser, as root may.
  static void asUser() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) {
      ::_exit(126);
    }
  }

  const TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
  std::filesystem::path work;
  const char* locale = "C.UTF-8";  // the user's
  bool stopped = false;            // the terminal's output stopped while the program runs
  bool errorsClosed = false;       // the program starts without a standard error
};

constexpr const char* kRefused = "Error: Cannot write file.\n";

// The failing call's own words, in the C locale, and the export's own refusals.
TEST_F(Reasons, AnExportRefusedSaysWhy) {
  ASSERT_EQ(0, ::mkfifo((work / "fifo").c_str(), 0644));
  const std::string tooLong(300, 'x');
  const struct {
    std::string name;
    std::string said;
  } kRows[] = {
      {"missing/x.txt", "cannot write 'missing/x.txt': No such file or directory"},
      {".", "cannot write '.': Is a directory"},
      {"~/lists.txt",
       "cannot write '~/lists.txt': No such file or directory ('~' is not expanded)"},
      {"Metal.txt/x", "cannot write 'Metal.txt/x': Not a directory"},
      {tooLong, "cannot write '" + std::string(200, 'x') + "...': File name too long"},
      {"/dev/full", "cannot write '/dev/full': No space left on device"},
      {"fifo", "cannot write 'fifo': a FIFO with no reader"},
      {"/dev/stdin", "cannot write '/dev/stdin': it is this program's input"},
      {std::string("a\0b", 3), "cannot write 'a?b': a file name cannot hold a NUL byte"},
      {"missing/\x1b[2J\xc2\x9b\xff",
       "cannot write 'missing/?[2J\?\?\?': No such file or directory"},
  };
  for (const auto& row : kRows) expectReason(row.name, row.said);
  // A terminal that does not read UTF-8 takes every byte 0x80 to 0x9F as a control, and each
  // byte above as a character.
  locale = "C";
  expectReason("missing/\xc2\x9b\xe9",
               "cannot write 'missing/\xc2?\xe9': No such file or directory");
  EXPECT_EQ("Metal.txt fifo ", namesIn(work));
}

// Past the file-size limit the write fails with EFBIG, which is said in the export's words.
TEST_F(Reasons, AnExportBeyondTheFileSizeLimitSaysSo) {
  expectReason("big.txt", "cannot write 'big.txt': larger than the file-size limit", [] {
    const rlimit size{40, 40};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(126);
  });
  EXPECT_EQ("Metal.txt ", namesIn(work));
}

// A file with two names is rewritten in place under its lock; another export that holds it
// longer than the export waits (3 s) makes it give up.
TEST_F(Reasons, AnExportThatCannotHaveTheLockSaysWhoHasIt) {
  std::ofstream(work / "shared.txt") << "held\n";
  std::filesystem::create_hard_link(work / "shared.txt", work / "other name.txt");
  // Held both ways a build may lock: flock, and POSIX's record lock (the POSIX-only build's).
  const int held = ::open((work / "shared.txt").c_str(), O_RDWR);
  ASSERT_LE(0, held);
  ASSERT_EQ(0, ::flock(held, LOCK_EX));
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(0, ::fcntl(held, F_SETLK, &whole));
  expectReason("shared.txt", "cannot write 'shared.txt': another export is rewriting it");
  ::close(held);
  EXPECT_EQ("held\n", readFile(work / "shared.txt"));
}

// The kernel's own refusal: a folder the user may not write.
TEST_F(Reasons, AFolderTheUserMayNotWriteSaysPermissionDenied) {
  ASSERT_EQ(0, ::mkdir((work / "locked").c_str(), 0555));
  if (root()) {
    expectReason("locked/x.txt", "cannot write 'locked/x.txt': Permission denied", asUser);
  } else {
    expectReason("locked/x.txt", "cannot write 'locked/x.txt': Permission denied");
  }
  EXPECT_EQ("", namesIn(work / "locked"));
}

// Written, but under a name that ends in a blank: said as a note, the file made as named.
TEST_F(Reasons, ANameThatEndsInABlankIsNoted) {
  expectReason("songs.txt ", "note: the file name 'songs.txt ' ends in a blank");
  expectReason("tab.txt\t", "note: the file name 'tab.txt?' ends in a blank");
  EXPECT_EQ("Metal.txt songs.txt  tab.txt\t ", namesIn(work));
  expectReason("songs.txt", "");  // nothing to say
}

// Another user's link, file, FIFO and device in a sticky folder that anyone may write, with
// the kernel's settings in force: a refusal names its rule. (CI runs this again with the
// settings on.)
TEST_F(Reasons, InSharedFoldersTheRuleIsNamed) {
  if (!root()) GTEST_SKIP() << "needs root, to plant another user's files";
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  const auto setting = [](const char* name) {
    std::ifstream in(std::string("/proc/sys/fs/") + name);
    int value = 0;
    in >> value;
    return value;
  };
  const auto plant = [](const std::filesystem::path& path) {
    ASSERT_EQ(0, ::lchown(path.c_str(), kUser, kUser));
  };
  std::filesystem::create_directory(folder / "guarded");
  std::filesystem::create_symlink(folder / "guarded" / "x.txt", work / "link");
  plant(work / "link");
  std::ofstream(work / "file") << "theirs\n";
  plant(work / "file");
  ASSERT_EQ(0, ::mkfifo((work / "fifo").c_str(), 0666));
  plant(work / "fifo");
  ASSERT_EQ(0, ::mknod((work / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)));
  plant(work / "device");
  const int reader = ::open((work / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  expectReason("link", setting("protected_symlinks") == 0
                           ? ""
                           : "cannot write 'link': another user's link in a shared folder "
                             "(fs.protected_symlinks)");
  expectReason("file", setting("protected_regular") == 0
                           ? ""
                           : "cannot write 'file': another user's file in a shared folder "
                             "(fs.protected_regular)");
  expectReason("fifo", setting("protected_fifos") == 0
                           ? ""
                           : "cannot write 'fifo': another user's file in a shared folder "
                             "(fs.protected_fifos)");
  expectReason("device", "cannot write 'device': another user's device in a shared folder");
  ::close(reader);
}

// Where the kernel's settings cannot be read (an empty tmpfs over /proc/sys, in a mount
// namespace of the program's own), the strictest are taken, and the reason says so.
TEST_F(Reasons, WhereTheSettingsCannotBeReadTheReasonSaysSo) {
  if (!root()) GTEST_SKIP() << "needs root, for a mount namespace";
  const pid_t probe = ::fork();
  if (probe == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
  const int probed = waitWithin(probe, std::chrono::seconds(10));
  if (!WIFEXITED(probed) || WEXITSTATUS(probed) != 0) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  ASSERT_EQ(0, ::chmod(work.c_str(), 01777));
  std::ofstream(work / "file") << "theirs\n";
  ASSERT_EQ(0, ::chown((work / "file").c_str(), kUser, kUser));
  const auto hidden = [] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/proc/sys", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
      ::_exit(126);
    }
  };
  expectReason("file",
               "cannot write 'file': another user's file in a shared folder "
               "(fs.protected_regular); the kernel's settings cannot be read here, so the "
               "strictest are assumed",
               hidden);
  EXPECT_EQ("theirs\n", readFile(work / "file"));
}

// The starter file: missing, not a file, unreadable, longer than 10 records, and seconds lines
// that do not say plainly what they are read as. Standard output is the same as ever.
TEST_F(Reasons, TheStarterFileSaysWhatItMeantForThePlaylist) {
  const auto records = [](int count) {
    std::string file;
    for (int i = 1; i <= count; ++i) file += "T" + std::to_string(i) + "\nA\n60\n";
    return file;
  };
  const std::string empty =
      "Metal.txt: No such file or directory; the Metal play list starts empty";
  const struct {
    const char* name;
    std::string file;  // "-" for none
    std::vector<std::string> said;
  } kRows[] = {
      {"missing", "-", {empty}},
      {"ten records", records(10), {}},
      {"ten and an empty last line", records(10) + "\n", {}},
      {"ten and an empty last line ended by CR LF", records(10) + "\r\n", {}},
      {"eleven records", records(11), {"Metal.txt: only its first 10 songs are read"}},
      {"ten and one byte", records(10) + "x", {"Metal.txt: only its first 10 songs are read"}},
      {"seconds of every kind",
       "A\nB\n3:45\nC\nB\n 245\nD\nB\n+5\nE\nB\n\nF\nB\n2147483648\nG\nB\n-2147483648\n"
       "H\nB\n12345678901\nI\nB\n-5\r\nJ\nB\n7\r",
       {"Metal.txt, line 3: '3:45' is not a whole number of seconds; read as 3",
        "Metal.txt, line 6: ' 245' is not a whole number of seconds; read as 245",
        "Metal.txt, line 9: '+5' is not a whole number of seconds; read as 5",
        "Metal.txt, line 12: '' is not a whole number of seconds; read as 0",
        "Metal.txt, line 15: '2147483648' is not a whole number of seconds; read as 2147483647",
        "Metal.txt, line 21: '12345678901' is not a whole number of seconds; read as 2147483647",
        "Metal.txt, line 27: '7?' is not a whole number of seconds; read as 7"}},
      {"a record cut short", "A\nB\n", {}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(work / "Metal.txt");
    if (row.file != "-") std::ofstream(work / "Metal.txt", std::ios::binary) << row.file;
    std::string said;
    for (const std::string& line : row.said) said += "catalogue: " + line + "\n";
    const Session terminal = run("0\n", Errors::kTerminal);
    const Session piped = run("0\n", Errors::kPipe);
    const Session nowhere = run("0\n", Errors::kNowhere);
    EXPECT_EQ(said, terminal.errors);
    EXPECT_EQ("", piped.errors);
    EXPECT_TRUE(sameBytes(nowhere.output, terminal.output));
    EXPECT_TRUE(sameBytes(nowhere.output, piped.output));
    EXPECT_EQ(0U, nowhere.output.rfind("Loading play list from Metal.txt...\n", 0));
  }
  // Not a file, and a file the user may not read.
  std::filesystem::remove(work / "Metal.txt");
  std::filesystem::create_directory(work / "Metal.txt");
  EXPECT_EQ("catalogue: Metal.txt: not a regular file; the Metal play list starts empty\n",
            run("0\n", Errors::kTerminal).errors);
  std::filesystem::remove(work / "Metal.txt");
  std::ofstream(work / "Metal.txt") << kStarter;
  ASSERT_EQ(0, ::chmod((work / "Metal.txt").c_str(), 0));
  EXPECT_EQ("catalogue: Metal.txt: Permission denied; the Metal play list starts empty\n",
            run("0\n", Errors::kTerminal, root() ? asUser : std::function<void()>()).errors);
}

// A reason never holds the session up: with the terminal's output stopped (Ctrl-S), every one
// is dropped and the session ends on time; without a standard error at all, the same.
TEST_F(Reasons, AReasonThatCannotGoAtOnceIsDropped) {
  std::string session;
  for (int i = 0; i < 200; ++i) session += "9\nmissing/x.txt\n";
  session += "0\n";
  const Session free = run(session, Errors::kNowhere);
  EXPECT_EQ(200, countOf(free.output, kRefused));
  stopped = true;
  const Session held = run(session, Errors::kTerminal);
  EXPECT_TRUE(WIFEXITED(held.status) && WEXITSTATUS(held.status) == 0) << held.status;
  EXPECT_TRUE(sameBytes(free.output, held.output));
  EXPECT_EQ("", held.errors);
  stopped = false;
  errorsClosed = true;
  const Session closed = run(session, Errors::kNowhere);
  EXPECT_TRUE(WIFEXITED(closed.status) && WEXITSTATUS(closed.status) == 0) << closed.status;
  EXPECT_TRUE(sameBytes(free.output, closed.output));
}

}  // namespace
