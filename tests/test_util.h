#pragma once

// Helpers shared by the tests: in process and with the real program.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The whole content of a file, byte for byte; empty if it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Everything `descriptor` gives until its end (or an error), which is then closed.
std::string readToEnd(int descriptor);

// Every name in the folder, sorted, each followed by a blank.
std::string namesIn(const std::filesystem::path& folder);

// Waits for `child` to end and gives its wait status. A child still running after `limit` is
// killed, and -1 comes back, so that a hang fails the test instead of stalling it. A child
// that was never started (a pid of 0 or less) fails the test and gives -1; nothing else is
// waited for or signalled.
int waitWithin(pid_t child, std::chrono::seconds limit);

// How often `part` shows in `text`, overlaps included.
int countOf(const std::string& text, const std::string& part);

// The write calls this process has made so far, by the kernel's count (/proc/self/io), or -1
// where there is no such count.
long long writeCalls();

// Whether `child` is still running; a child that has ended is left to be waited for.
bool running(pid_t child);

// Waits until `child` sleeps in the kernel (for input, for room to write, for a lock), seen so
// twice a millisecond apart, rather than for a fixed time: false if it did not within `limit`
// or has ended.
bool waitUntilAsleep(pid_t child, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The emulator the tests and the program run under, as the test preset says
// (CATALOGUE_EMULATOR, such as "qemu-arm"), or null where they run natively.
const char* emulator();
// How many times longer anything takes here than natively: CATALOGUE_TIME_FACTOR, which an
// emulated preset sets, else 1. Every time limit of the tests is stretched by it.
int timeFactor();

// What the build goes without, the program's and the tests' alike, of the system's calls beyond
// POSIX that a test may need (the POSIX-only build goes without all of them). The call that
// replacing a file needs (flistxattr, or FS_IOC_GETFLAGS for its flags and its folder's), or
// null where the build has them: without it an existing file is rewritten in place instead.
const char* callTheBuildLacksToReplace();
// Whether its export's lock is flock(2)'s, which a test may hold against it; fcntl(2)'s, its
// stand-in, is let go by the test's first close of any descriptor of the file.
bool programLocksWithFlock();

// Whether `tool` is a program on PATH that this process may run, found without a shell.
bool onPath(const std::string& tool);

// Whether `got` is `expected` byte for byte; where not, the lengths and the first offset at
// which they differ, rather than both texts whole.
testing::AssertionResult sameBytes(const std::string& expected, const std::string& got);

// An access control list in the kernel's own form (the value of system.posix_acl_access or
// system.posix_acl_default), so that no tool is needed to set one. Each entry is a tag
// (ACL_USER_OBJ 0x01, ACL_USER 0x02, ACL_GROUP_OBJ 0x04, ACL_GROUP 0x08, ACL_MASK 0x10,
// ACL_OTHER 0x20), its permissions (4 read, 2 write, 1 execute) and, for a named user or
// group, its id.
struct AclEntry {
  int tag;
  int permissions;
  unsigned id = 0xFFFFFFFF;
};
std::string accessControlList(const std::vector<AclEntry>& entries);

// A new, empty folder of its own (mkdtemp, in the system's temporary folder), removed with all
// it holds on destruction.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return folder; }

 private:
  std::filesystem::path folder;
};

// A temporary folder made the working directory; on destruction the previous working
// directory comes back and the folder goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return folder.path(); }
  // Removes everything the folder holds, so that the next run starts from the same place.
  void wipe() const;

 private:
  std::filesystem::path previous;
  TemporaryFolder folder;
};

// Starts `program` in a child with `folder` as its working directory and standard error on
// /dev/null. `prepare` runs in the child just before, to set up its descriptors and limits
// and to drop privileges; it may end the child with _exit(126) when it cannot. The program
// is opened before `prepare` and run from that descriptor, so that a user who could not reach
// it by its path still runs it. A child that cannot start ends with 126 or, when the program
// cannot be run, 127; -1 when there is no child.
pid_t startProgram(const char* program, const std::filesystem::path& folder,
                   const std::function<void()>& prepare);
