// The program at a pseudo-terminal, used as a person at a console would: each answer is typed
// only once its prompt shows. A prompt left in an unflushed buffer never shows, and the test
// fails after a few seconds instead of typing blind.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::chrono::seconds kPromptWait(5);

class Console {
 public:
  explicit Console(const std::filesystem::path& folder) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const std::string terminal = ptsname(master);
    child = fork();
    if (child == 0) {
      // The terminal keeps its usual settings, echo included, as a person's would.
      setsid();
      const int slave = open(terminal.c_str(), O_RDWR);
      if (slave < 0 || chdir(folder.c_str()) != 0) _exit(127);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(master);
      execl(CATALOGUE_BINARY, CATALOGUE_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Console() {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
  bool started() const { return master >= 0 && child > 0; }

  // Reads until the screen, since the last answer, ends with `prompt`; false on a time-out.
  bool waitFor(const std::string& prompt) {
    const auto deadline = std::chrono::steady_clock::now() + kPromptWait;
    while (!endsWith(screen, prompt)) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }

  void type(const std::string& text) {
    screen.clear();
    if (write(master, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ADD_FAILURE() << "could not type " << text;
    }
  }

  // Waits for the program to end and gives its exit code, or -1 if it does not end in time.
  int exitCode() {
    const auto deadline = std::chrono::steady_clock::now() + kPromptWait;
    while (readSome(deadline)) {
    }
    for (;;) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      usleep(10000);
    }
  }

  // What the program wrote since the last answer, with the terminal's CR LF shown as LF.
  std::string text() const {
    std::string plain;
    for (std::size_t i = 0; i < screen.size(); ++i) {
      if (screen[i] == '\r' && i + 1 < screen.size() && screen[i + 1] == '\n') continue;
      plain += screen[i];
    }
    return plain;
  }

 private:
  static bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  // False once the deadline passes or the program has closed the terminal.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    screen.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int master = -1;
  pid_t child = -1;
  std::string screen;
};

class PtySession : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/catalogue-pty-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder = pattern;
    std::filesystem::copy_file(STARTER_FILE, folder / "Metal.txt");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
};

TEST_F(PtySession, EveryPromptShowsBeforeTheProgramWaits) {
  Console console(folder);
  ASSERT_TRUE(console.started());

  ASSERT_TRUE(console.waitFor("0 - Exit\r\nOption: ")) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("Loading play list from Metal.txt...\n"));

  console.type("4\n");
  ASSERT_TRUE(console.waitFor("Song title: ")) << console.text();
  console.type("Paranoid\n");
  ASSERT_TRUE(console.waitFor("0 - Exit\r\nOption: ")) << console.text();
  EXPECT_NE(std::string::npos,
            console.text().find("Song found at Metal play list.\nSearch hits: 1\n"));

  console.type("1\n");
  ASSERT_TRUE(console.waitFor("0 - Metal\r\nOption: ")) << console.text();
  console.type("3\n");
  ASSERT_TRUE(console.waitFor("Error: Invalid playlist.\r\nOption: ")) << console.text();
  console.type("0\n");
  ASSERT_TRUE(console.waitFor("0 - Exit\r\nOption: ")) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("PLAY LIST CONTENTS\n"));

  // The end of input (Ctrl-D) at the selection prompt ends the program without another word.
  console.type("2\n");
  ASSERT_TRUE(console.waitFor("0 - Metal\r\nOption: ")) << console.text();
  console.type("\x04");
  EXPECT_EQ(0, console.exitCode());
  EXPECT_EQ("", console.text());
}

}  // namespace
