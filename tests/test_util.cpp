#include "tests/test_util.h"

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

int waitWithin(pid_t child, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status;
}

ScratchFolder::ScratchFolder() : previous(std::filesystem::current_path()) {
  std::string name = (std::filesystem::temp_directory_path() / "catalogue-test-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder = name;
  std::filesystem::current_path(folder);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous, ignored);
  std::filesystem::remove_all(folder, ignored);
}

void ScratchFolder::wipe() const {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
}
