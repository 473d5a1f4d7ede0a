// The real file system's calls: those that have two ways run both ways in every build (the
// system's own and POSIX's stand-ins, which the build without the system's takes), and the
// kernel's settings and a rename that may not replace in a folder that lets no name go.

#include "files/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/test_util.h"

namespace {

using Calls = PosixFileSystem::Calls;

// From now on, every unlinkat(2) this thread makes of the name `refused` answers `error`, and
// the others are made as asked: a seccomp filter hands each to a thread of its own, which reads
// the name. False where no such filter can be set (an emulator, a kernel before 5.5).
bool refuseUnlinksOf(const std::string& refused, int error) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unlinkat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{sizeof program / sizeof program[0], program};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  const long listener =
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter);
  if (listener < 0) return false;
  std::thread([listener = static_cast<int>(listener), refused, error] {
    for (;;) {
      seccomp_notif call{};
      if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) return;
      // The caller waits in the call, its name in the memory this thread shares.
      const char* const name = reinterpret_cast<const char*>(call.data.args[1]);  // NOLINT
      seccomp_notif_resp answer{};
      answer.id = call.id;
      if (refused == name) {
        answer.error = -error;
      } else {
        answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      }
      if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) != 0) return;
    }
  }).detach();
  return true;
}

class PosixCalls : public testing::TestWithParam<Calls> {
 protected:
  PosixFileSystem files{GetParam()};
  ScratchFolder scratch;
};

// A rename that must not replace: it moves the file to a free name, and where the name is
// taken it fails with EEXIST and leaves both files as they were.
TEST_P(PosixCalls, ARenameThatMustNotReplaceLeavesATakenNameAlone) {
  const int folder = files.openFolderAt(AT_FDCWD, ".");
  ASSERT_LE(0, folder);
  std::ofstream("new") << "new";
  EXPECT_EQ(0, files.renameAt(folder, "new", "free", true));
  EXPECT_EQ("free ", namesIn(scratch.path()));
  std::ofstream("new") << "new";
  std::ofstream("taken") << "old";
  EXPECT_EQ(-EEXIST, files.renameAt(folder, "new", "taken", true));
  EXPECT_EQ("free new taken ", namesIn(scratch.path()));
  EXPECT_EQ("old", readFile("taken"));
  EXPECT_EQ("new", readFile("new"));
  files.close(folder);
}

// While another process holds the lock, it answers at once that the file is held; once that
// process is gone, the lock is had.
TEST_P(PosixCalls, ALockAnswersAtOnceWhileAnotherHoldsIt) {
  std::ofstream("file") << "content";
  int told[2];
  ASSERT_EQ(0, ::pipe(told));
  const pid_t holder = ::fork();
  ASSERT_LE(0, holder);
  if (holder == 0) {
    const int file = ::open("file", O_RDWR);
    if (file < 0 || files.lockExclusive(file) != 0 || ::write(told[1], "h", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(told[1]);
  char held = 0;
  ASSERT_EQ(1, ::read(told[0], &held, 1));
  ::close(told[0]);
  const int file = files.open("file", O_RDWR, 0);
  ASSERT_LE(0, file);
  EXPECT_EQ(-EWOULDBLOCK, files.lockExclusive(file));
  ::kill(holder, SIGKILL);
  waitWithin(holder, std::chrono::seconds(10));
  EXPECT_EQ(0, files.lockExclusive(file));
  files.close(file);
}

// A kernel setting is "none here" (-ENOENT) only where its folder is there to say so; where
// /proc cannot be seen, or the setting cannot be read, the answer is an error of another kind,
// which the export takes as the strictest rule.
TEST(PosixFileSystemTest, OnlyASettingsFolderWithoutTheSettingSaysThereIsNone) {
  enum class Layout { kNoRoot, kNoFolder, kNoFile, kValue, kAFolderInstead, kNotANumber };
  const struct {
    Layout layout;
    int answer;
  } kRows[] = {
      {Layout::kNoRoot, -ENODEV},         {Layout::kNoFolder, -ENODEV},
      {Layout::kNoFile, -ENOENT},         {Layout::kValue, 2},
      {Layout::kAFolderInstead, -EISDIR}, {Layout::kNotANumber, -EINVAL},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(static_cast<int>(row.layout));
    const ScratchFolder scratch;
    const std::filesystem::path root = scratch.path() / "sys";
    if (row.layout != Layout::kNoRoot) std::filesystem::create_directory(root);
    if (row.layout != Layout::kNoRoot && row.layout != Layout::kNoFolder) {
      std::filesystem::create_directory(root / "fs");
    }
    if (row.layout == Layout::kValue) std::ofstream(root / "fs" / "protected_regular") << "2\n";
    if (row.layout == Layout::kNotANumber) std::ofstream(root / "fs" / "protected_regular") << "x";
    if (row.layout == Layout::kAFolderInstead) {
      std::filesystem::create_directory(root / "fs" / "protected_regular");
    }
    PosixFileSystem files(Calls::kSystems, root.string());
    EXPECT_EQ(row.answer, files.kernelSetting("fs/protected_regular"));
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, PosixCalls, testing::Values(Calls::kSystems, Calls::kPosix),
                         [](const testing::TestParamInfo<Calls>& info) {
                           return info.param == Calls::kSystems ? "systems" : "posix";
                         });

// A rename that may not replace, in a folder that lets no name go (chattr +a), fails, in
// every build: where it stands in with a link and an unlink, the failed unlink fails it too.
TEST(PosixFileSystemTest, ARenameThatCannotLetTheOldNameGoFails) {
  const ScratchFolder scratch;
  ASSERT_EQ(0, ::mkdir("kept", 0755));
  std::ofstream("kept/from") << "content\n";
  const int folder = ::open("kept", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, folder);
  int flags = 0;
  const bool appendOnly = ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
                          (flags |= FS_APPEND_FL, ::ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0);
  if (!appendOnly) {
    ::close(folder);
    GTEST_SKIP() << "needs root and a file system with append-only folders";
  }
  PosixFileSystem files;
  EXPECT_GT(0, files.renameAt(folder, "from", "to", true));
  EXPECT_EQ("content\n", readFile("kept/from"));
  flags &= ~FS_APPEND_FL;
  EXPECT_EQ(0, ::ioctl(folder, FS_IOC_SETFLAGS, &flags));
  ::close(folder);
}

// Without RENAME_NOREPLACE, a file gets its new name by a link, and the old name is removed;
// where the old name cannot be removed, the new one goes again: the file keeps the one name
// it had, and the rename fails.
TEST(PosixFileSystemTest, ALinkWhoseOldNameCannotGoIsTakenBack) {
  const ScratchFolder scratch;
  std::ofstream("from") << "content\n";
  const pid_t child = ::fork();
  ASSERT_LE(0, child);
  if (child == 0) {
    if (!refuseUnlinksOf("from", EIO)) ::_exit(2);
    PosixFileSystem files(Calls::kPosix);
    ::_exit(files.renameAt(AT_FDCWD, "from", "to", true) == -EIO ? 0 : 1);
  }
  const int status = waitWithin(child, std::chrono::seconds(10));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "seccomp filters cannot be set here";
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("from ", namesIn(scratch.path()));
  EXPECT_EQ("content\n", readFile("from"));
}

}  // namespace
