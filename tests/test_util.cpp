/*
 * These helpers let the tests start the real program in a child process, watch it and compare what
 * it leaves behind. A test gets a folder, passes it to startProgram with a callback that sets up
 * descriptors or limits, may use waitUntilAsleep to see the child block, and then collects its
 * status with waitWithin. That last call reaps the child, so checks on the pid must come before
 * it. Both waits stretch their limits by timeFactor, which reads the environment.
 */
#include "tests/test_util.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The count covers the whole process since it started, so only the difference between two calls
// measures a piece of code; -1 means the count could not be read.
long long writeCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

// Sorted because directory order is unspecified. Every name is followed by a space, the last too:
// files b and a give "a b ".
std::string namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::transform(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator(),
                 std::back_inserter(names),
                 [](const auto& entry) { return entry.path().filename().string(); });
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + ' ';
  return joined;
}

// Returns the raw wait status, to be read with WIFEXITED and the like. A child past the limit is
// killed and reaped before -1 is returned, so none outlives the call.
int waitWithin(pid_t child, std::chrono::seconds limit) {
  if (child <= 0) {
    ADD_FAILURE() << "the child was never started";
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit * timeFactor();
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0) {
      ADD_FAILURE() << "no child " << child << " to wait for";
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int countOf(const std::string& text, const std::string& part) {
  int found = 0;
  // Moving on by one character counts overlapping matches: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// Takes over the descriptor and closes it. On a pipe this blocks until every write end is closed,
// the caller's own copy included.
std::string readToEnd(int descriptor) {
  std::string got;
  char block[65536];
  for (ssize_t read; (read = ::read(descriptor, block, sizeof block)) > 0;) {
    got.append(block, static_cast<std::size_t>(read));
  }
  ::close(descriptor);
  return got;
}

// WNOWAIT leaves an ended child unreaped, so waitWithin can still fetch its status. With WNOHANG,
// si_pid stays 0 while the child has not ended.
bool running(pid_t child) {
  siginfo_t info{};
  return child > 0 &&
         ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

namespace {

// The state letter of `child` in /proc (R running, S asleep, ...), or '?'.
char stateOf(pid_t child) {
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t name = line.rfind(')');  // the command's name may hold anything
  // In "12 (a) b) S 1" the last ')' is followed by a space and then the state, hence the offset of
  // 2.
  return name != std::string::npos && name + 2 < line.size() ? line[name + 2] : '?';
}

}  // namespace

bool waitUntilAsleep(pid_t child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit * timeFactor();
  bool seen = false;
  while (running(child) && std::chrono::steady_clock::now() < deadline) {
    const bool asleep = stateOf(child) == 'S';
    // Two sightings in a row, about 1 ms apart, are needed, so that one brief sleep on the way is
    // less likely to pass for the wait the test wants.
    if (asleep && seen) return true;
    seen = asleep;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TemporaryFolder::TemporaryFolder() {
  std::string name = (std::filesystem::temp_directory_path() / "catalogue-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer.
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder = name;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

ScratchFolder::ScratchFolder() : previous(std::filesystem::current_path()) {
  std::filesystem::current_path(folder.path());
}

// This body runs before the members are destroyed, so the process has left the folder by the time
// it is removed.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous, ignored);
}

void ScratchFolder::wipe() const {
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    std::filesystem::remove_all(entry.path());
  }
}

// In the child, exit code 126 means the setup failed and 127 that the program could not be
// executed. A failed fork returns -1, which waitWithin reports.
pid_t startProgram(const char* program, const std::filesystem::path& folder,
                   const std::function<void()>& prepare) {
  const std::string cwd = folder.string();  // made before the fork: the child only calls
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    // Opened before chdir, so a relative program path still resolves, and before prepare changes
    // descriptors or limits.
    const int binary = ::open(program, O_RDONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    prepare();
    char* const arguments[] = {const_cast<char*>(program), nullptr};
    if (binary >= 0) ::fexecve(binary, arguments, environ);
    ::_exit(127);
  }
  return child;
}

bool onPath(const std::string& tool) {
  const char* const path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty PATH entry, as in "/bin::/usr/bin", stands for the current folder.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + tool;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

testing::AssertionResult sameBytes(const std::string& expected, const std::string& got) {
  if (expected == got) return testing::AssertionSuccess();
  // The four-iterator form stops at the shorter string: "abc" against "ab" differs at offset 2.
  const auto differ = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
  return testing::AssertionFailure()
         << "expected " << expected.size() << " bytes, got " << got.size()
         << "; the first difference at offset " << (differ.first - expected.begin());
}

std::string accessControlList(const std::vector<AclEntry>& entries) {
  std::string acl;
  const auto put = [&acl](std::uint32_t value, int bytes) {
    // Lowest byte first whatever the host's order: 0x0102 in two bytes becomes 02 01.
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  put(2, 4);  // the format's version
  for (const AclEntry& entry : entries) {
    put(static_cast<std::uint32_t>(entry.tag), 2);
    put(static_cast<std::uint32_t>(entry.permissions), 2);
    put(entry.id, 4);
  }
  return acl;
}

const char* callTheBuildLacksToReplace() {
#if !CATALOGUE_HAVE_LINUX_XATTR
  return "flistxattr";
#elif !CATALOGUE_HAVE_FILE_FLAGS
  return "FS_IOC_GETFLAGS";
#else
  return nullptr;
#endif
}

bool programLocksWithFlock() {
#if CATALOGUE_HAVE_FLOCK
  return true;
#else
  return false;
#endif
}

const char* emulator() {
  const char* const name = std::getenv("CATALOGUE_EMULATOR");
  return name != nullptr && *name != '\0' ? name : nullptr;
}

int timeFactor() {
  const char* const factor = std::getenv("CATALOGUE_TIME_FACTOR");
  const int value = factor != nullptr ? std::atoi(factor) : 1;
  // atoi gives 0 for text that is no number, so "abc" and "0.5" both end as 1 and limits are never
  // shortened.
  return value > 1 ? value : 1;
}
