// The program used as a person at a console would, or a script at the other end of two pipes:
// each answer is typed only once its prompt shows. A prompt left in an unflushed buffer never
// shows, and the test fails after a few seconds instead of typing blind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tests/test_util.h"

#define SKIP_WITHOUT_RLWRAP() \
  if (!onPath("rlwrap")) GTEST_SKIP() << "rlwrap (Debian's rlwrap) is not installed"

namespace {

constexpr std::chrono::seconds kPromptWait(5);

// How the program is linked to the test: a terminal (a pty), two pipes, or a terminal with
// rlwrap between it and the program, as a user who wants line editing runs it.
enum class Link { kTerminal, kPipes, kTerminalThroughRlwrap };

// How the program is started at a terminal.
struct Start {
  bool ignoringHangUp = false;  // as nohup starts a program, with SIGHUP ignored
  // As a job of a shell with job control: in a process group of its own in the terminal's
  // foreground, below a session leader that, as a shell at Ctrl-Z, takes the terminal back and
  // says so, then at once continues the job in the foreground as fg does. Otherwise the
  // program leads its own session, as under rlwrap or ssh.
  bool asAJob = false;
  // At Ctrl-Z, the shell continues the job in the background first (bg), and half a second
  // later in the foreground (fg), saying each.
  bool backgroundFirst = false;
  // The user's locale: a terminal that reads UTF-8, or with "C" one that may take bytes 0x80
  // to 0x9F as controls.
  const char* locale = "C.UTF-8";
  // As a job (above), whose shell says "[1] PID" as it starts it and, once it has ended, takes
  // the terminal back, prompts "$ ", reads one line as its next command would and shows it:
  // "shell read: [LINE]".
  bool shellReadsALineAfter = false;
  // At Ctrl-Z, the shell continues the job in the background (bg) and leaves it there; should
  // it stop again, the shell says "[1]+ Stopped again" and ends.
  bool backgroundForGood = false;
  // Standard output to this file in the folder, made afresh, as "catalogue > log" sends it;
  // standard error stays the terminal.
  const char* outputFile = nullptr;
};

// The real program, started in a folder and linked to the test as `Link` says: the test reads
// what it shows, types to it and sees how it ends.
class LinkedProgram {
 public:
  LinkedProgram(const std::filesystem::path& folder, Link link, const Start& start = {}) {
    if (link == Link::kPipes) {
      startOnPipes(folder);
    } else {
      startOnTerminal(folder, link == Link::kTerminalThroughRlwrap, start);
    }
  }
  ~LinkedProgram() {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (output >= 0) close(output);
    if (input >= 0 && input != output) close(input);
  }
  bool started() const { return output >= 0 && child > 0; }

  // Reads until the screen, since the last answer, ends with `prompt`; false on a time-out.
  bool waitFor(const std::string& prompt) {
    const auto deadline = std::chrono::steady_clock::now() + kPromptWait * timeFactor();
    while (!endsWith(screen, prompt)) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }

  // Reads until nothing more has come for `quiet`: whatever the program was still drawing is
  // then on the screen.
  void waitUntilQuiet(std::chrono::milliseconds quiet) {
    while (readSome(std::chrono::steady_clock::now() + quiet)) {
    }
  }

  // Reads until `part` shows anywhere since the last answer; false on a time-out.
  bool waitForPart(const std::string& part) {
    const auto deadline = std::chrono::steady_clock::now() + kPromptWait * timeFactor();
    while (screen.find(part) == std::string::npos) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }

  // Types `typed`, and reads until `before` shows and the screen then ends with `prompt`; false
  // on a time-out. rlwrap draws each prompt again as its own: a prompt is there once the text
  // before it is.
  bool answer(const std::string& typed, const std::string& before, const std::string& prompt) {
    type(typed);
    return waitForPart(before) && waitFor(prompt);
  }

  // Types `text`; what is shown from now on counts as "since the last answer", unless
  // `keepingScreen`.
  void type(const std::string& text, bool keepingScreen = false) {
    if (!keepingScreen) screen.clear();
    if (write(input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ADD_FAILURE() << "could not type " << text;
    }
  }

  // Ends standard input: Ctrl-D at the start of a line on a terminal, closing the pipe else.
  void endInput() {
    if (input == output) {
      type("\x04");
    } else {
      screen.clear();
      close(input);
      input = -1;
    }
  }

  // Closes the terminal's other side, as a window closed or a line dropped would.
  void hangUp() {
    close(output);
    input = output = -1;
  }

  // How often `part` shows since the last answer.
  int count(const std::string& part) const { return countOf(screen, part); }

  // Waits for the program to end and gives its exit code, or -1 if it does not end in time.
  int exitCode() {
    const auto deadline = std::chrono::steady_clock::now() + kPromptWait * timeFactor();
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
  void startOnTerminal(const std::filesystem::path& folder, bool throughRlwrap,
                       const Start& start) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const std::string terminal = ptsname(master);
    child = fork();
    if (child == 0) {
      // The terminal keeps its usual settings, echo included, as a person's would, and the
      // size of a common window; rlwrap's line editor draws for a plain terminal.
      setsid();
      const int slave = open(terminal.c_str(), O_RDWR);
      if (slave < 0) _exit(127);
      const winsize size{24, 80, 0, 0};
      ioctl(slave, TIOCSWINSZ, &size);
      if (throughRlwrap) {
        setenv("TERM", "dumb", 1);
        setenv("RLWRAP_HOME", folder.c_str(), 1);  // its history stays in the test's folder
      }
      setenv("LC_ALL", start.locale, 1);
      if (start.ignoringHangUp) signal(SIGHUP, SIG_IGN);
      if (start.asAJob) {
        close(master);
        runAsAJob(folder, slave, throughRlwrap, start);
      }
      if (start.outputFile != nullptr) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int log = open(start.outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0) _exit(127);
        run(folder, slave, log, master, throughRlwrap, slave);
      }
      run(folder, slave, slave, master, throughRlwrap);
    }
    input = output = master;
  }

  void startOnPipes(const std::filesystem::path& folder) {
    int toProgram[2];
    int fromProgram[2];
    if (pipe(toProgram) != 0 || pipe(fromProgram) != 0) return;
    child = fork();
    if (child == 0) {
      close(toProgram[1]);
      close(fromProgram[0]);
      run(folder, toProgram[0], fromProgram[1], -1, false);
    }
    close(toProgram[0]);
    close(fromProgram[1]);
    input = toProgram[1];
    output = fromProgram[0];
  }

  // In the child: becomes the program with the given standard input and output, and standard
  // error where `error` says (-1: the output).
  [[noreturn]] static void run(const std::filesystem::path& folder, int in, int out, int unused,
                               bool throughRlwrap, int error = -1) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (error < 0) error = out;
    dup2(in, 0);
    dup2(out, 1);
    dup2(error, 2);
    if (in > 2) close(in);
    if (out > 2 && out != in) close(out);
    if (error > 2 && error != in && error != out) close(error);
    if (unused >= 0) close(unused);
    if (throughRlwrap) {
      execlp("rlwrap", "rlwrap", CATALOGUE_BINARY, static_cast<char*>(nullptr));
    } else {
      execl(CATALOGUE_BINARY, CATALOGUE_BINARY, static_cast<char*>(nullptr));
    }
    _exit(127);
  }

  // In the child, which leads the terminal's session: runs the program as the job of a shell
  // and ends as it ends.
  [[noreturn]] static void runAsAJob(const std::filesystem::path& folder, int terminal,
                                     bool throughRlwrap, const Start& start) {
    signal(SIGTTOU, SIG_IGN);  // taking the terminal back from the background, as a shell does
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(terminal, getpid());
      signal(SIGTTOU, SIG_DFL);
      run(folder, terminal, terminal, -1, throughRlwrap);
    }
    if (job < 0) _exit(126);
    setpgid(job, job);
    tcsetpgrp(terminal, job);
    if (start.shellReadsALineAfter) say(terminal, "[1] " + std::to_string(job) + "\n");
    bool inTheBackground = false;
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED) != job) _exit(126);
      if (WIFSTOPPED(status) && start.backgroundForGood) {
        if (inTheBackground) {
          say(terminal, "\n[1]+  Stopped again\n");
          _exit(125);
        }
        tcsetpgrp(terminal, getpgrp());
        say(terminal, "\n[1]+  Stopped\n[1]+ bg\n");
        inTheBackground = true;
        kill(-job, SIGCONT);
        continue;
      }
      if (WIFSTOPPED(status)) {
        tcsetpgrp(terminal, getpgrp());
        constexpr char kStopped[] = "\n[1]+  Stopped\n";
        if (write(terminal, kStopped, sizeof kStopped - 1) < 0) _exit(126);
        if (start.backgroundFirst) {
          kill(-job, SIGCONT);  // bg: running, but the terminal stays the shell's
          constexpr char kBackground[] = "[1]+ bg\n";
          if (write(terminal, kBackground, sizeof kBackground - 1) < 0) _exit(126);
          waitUntilAsleep(job);  // continued, and back to waiting for its input
          constexpr char kForeground[] = "fg\n";
          if (write(terminal, kForeground, sizeof kForeground - 1) < 0) _exit(126);
        }
        tcsetpgrp(terminal, job);  // fg
        kill(-job, SIGCONT);
        continue;
      }
      if (start.shellReadsALineAfter) readALine(terminal);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
  }

  // In the shell: waits, within the tests' time limit, until `job` has come out of its stop
  // and sleeps again, as /proc/<pid>/stat says (state S).
  static void waitUntilAsleep(pid_t job) {
    const auto deadline = std::chrono::steady_clock::now() + kPromptWait * timeFactor();
    const std::string path = "/proc/" + std::to_string(job) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream stat(path);
      std::string line;
      std::getline(stat, line);
      const std::size_t name = line.rfind(')');  // the state follows the command's name
      if (name != std::string::npos && line.compare(name, 3, ") S") == 0) return;
      usleep(1000);
    }
  }

  static void say(int terminal, const std::string& text) {
    if (write(terminal, text.data(), text.size()) < 0) _exit(126);
  }

  // In the shell, once the job has ended: what its next read of a command gets.
  static void readALine(int terminal) {
    tcsetpgrp(terminal, getpgrp());
    say(terminal, "$ ");
    pollfd ready{terminal, POLLIN, 0};
    char line[256];
    ssize_t got = 0;
    if (poll(&ready, 1, 10000 * timeFactor()) == 1) got = read(terminal, line, sizeof line);
    if (got > 0 && line[got - 1] == '\n') --got;
    say(terminal, "\nshell read: [" + std::string(line, got > 0 ? got : 0) + "]\n");
  }

  static bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  // False once the deadline passes or the program has closed the terminal.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    if (output < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{output, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(output, buffer, sizeof buffer);
    if (got <= 0) return false;
    screen.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int input = -1;   // the terminal's master side, or the pipe into the program
  int output = -1;  // the same terminal, or the pipe out of the program
  pid_t child = -1;
  std::string screen;
};

class ConsoleSession : public testing::TestWithParam<Link> {
 protected:
  void SetUp() override { std::filesystem::copy_file(STARTER_FILE, folder / "Metal.txt"); }

  const TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
};

TEST_P(ConsoleSession, EveryPromptShowsBeforeTheProgramWaits) {
  LinkedProgram console(folder, GetParam());
  const std::string lineEnd = GetParam() == Link::kTerminal ? "\r\n" : "\n";
  ASSERT_TRUE(console.started());

  ASSERT_TRUE(console.waitFor("0 - Exit" + lineEnd + "Option: ")) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("Loading play list from Metal.txt...\n"));

  console.type("4\n");
  ASSERT_TRUE(console.waitFor("Song title: ")) << console.text();
  console.type("Paranoid\n");
  ASSERT_TRUE(console.waitFor("0 - Exit" + lineEnd + "Option: ")) << console.text();
  EXPECT_NE(std::string::npos,
            console.text().find("Song found at Metal play list.\nSearch hits: 1\n"));

  console.type("1\n");
  ASSERT_TRUE(console.waitFor("0 - Metal" + lineEnd + "Option: ")) << console.text();
  console.type("3\n");
  ASSERT_TRUE(console.waitFor("Error: Invalid playlist." + lineEnd + "Option: ")) << console.text();
  console.type("0\n");
  ASSERT_TRUE(console.waitFor("0 - Exit" + lineEnd + "Option: ")) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("PLAY LIST CONTENTS\n"));

  // The end of input at the selection prompt ends the program without another word; at a
  // terminal, where Ctrl-D left the cursor after the prompt, with the line ended.
  console.type("2\n");
  ASSERT_TRUE(console.waitFor("0 - Metal" + lineEnd + "Option: ")) << console.text();
  console.endInput();
  EXPECT_EQ(0, console.exitCode());
  EXPECT_EQ(GetParam() == Link::kTerminal ? "\n" : "", console.text());
}

// Texts from a file or from the user that hold terminal commands (set the window title, clear
// the screen) or a tab are shown at a terminal with '?' for each such byte, and kept raw
// everywhere else: in the catalogue, the export and output that is no terminal.
TEST(ScreenSafety, ControlBytesInTextsNeverReachTheTerminalAsCommands) {
  const std::string title = "Evil\x1b]0;pwned\x07\tTitle\x9b";
  const std::string artist = "Band\x1b[2J\xc2\x9b";
  const std::string exported = "List:\tMetal\t0:1:0\n" + title + "\n" + artist + "\n60\n\n";
  const struct {
    const char* locale;
    const char* artistShown;  // a C1 control: both bytes where it is one, else the second
  } kTerminals[] = {{"C.UTF-8", "Band?[2J??"}, {"C", "Band?[2J\xc2?"}};
  for (const auto& terminal : kTerminals) {
    SCOPED_TRACE(terminal.locale);
    const TemporaryFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    {
      std::ofstream starter(folder / "Metal.txt", std::ios::binary);
      starter << title << "\n" << artist << "\n60\n";
    }
    {
      Start start;
      start.locale = terminal.locale;
      LinkedProgram console(folder, Link::kTerminal, start);
      ASSERT_TRUE(console.started());
      ASSERT_TRUE(console.waitFor("0 - Exit\r\nOption: ")) << console.text();
      console.type("1\n");
      ASSERT_TRUE(console.waitFor("0 - Metal\r\nOption: ")) << console.text();
      console.type("0\n");
      ASSERT_TRUE(console.waitFor("0 - Exit\r\nOption: ")) << console.text();
      const std::string screen = console.text();
      // The same widths as ever: one '?' for each byte.
      EXPECT_NE(std::string::npos,
                screen.find("Evil?]0;pwned??Title?" + std::string(29, ' ') + terminal.artistShown +
                            std::string(10, ' ') + "0:1:0"))
          << screen;
      EXPECT_EQ(std::string::npos, screen.find('\x1b')) << screen;
      EXPECT_EQ(std::string::npos, screen.find('\x9b')) << screen;
      console.type("9\n");
      ASSERT_TRUE(console.waitFor("Filename: ")) << console.text();
      console.type("out.txt\n");
      ASSERT_TRUE(console.waitFor("0 - Exit\r\nOption: ")) << console.text();
      console.type("0\n");
      EXPECT_EQ(0, console.exitCode());
    }
    EXPECT_EQ(exported, readFile(folder / "out.txt"));
  }
}

// Ctrl-C at a terminal abandons the command in progress and brings the menu back; the
// program goes on, and nothing the abandoned command was typed changes the catalogue.
class AtATerminal : public testing::Test {
 protected:
  void starter(const std::string& text) const {
    std::ofstream(folder / "Metal.txt", std::ios::binary) << text;
  }

  static constexpr const char* kMenuPrompt = "0 - Exit\r\nOption: ";
  const TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
};

TEST_F(AtATerminal, CtrlCAtAPromptOfACommandDropsTheCommand) {
  starter("Paranoid\nBlack Sabbath\n168\n");
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("8\n");
  ASSERT_TRUE(console.waitFor("0 - Metal\r\nOption: ")) << console.text();
  console.type("0\n");
  ASSERT_TRUE(console.waitFor("Title: ")) << console.text();
  console.type("Half typed\n");
  ASSERT_TRUE(console.waitFor("Artist: ")) << console.text();
  console.type("Some\x03");  // half an answer, then Ctrl-C
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("\nNUMBER OF PLAY LISTS: 1\n"));
  EXPECT_EQ(std::string::npos, console.text().find("Song added.")) << console.text();

  // Ctrl-C at the menu itself: the menu again.
  console.type("\x03");
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();

  // The song was never added, and the program reads on as before.
  console.type("4\n");
  ASSERT_TRUE(console.waitFor("Song title: ")) << console.text();
  console.type("Half typed\n");
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("Search hits: 0\n")) << console.text();
  console.type("0\n");
  EXPECT_EQ(0, console.exitCode());
}

// With only standard input a terminal ("catalogue > log"), Ctrl-C abandons a command all the
// same: it is the terminal the user types at that sends it.
TEST_F(AtATerminal, CtrlCDropsTheCommandWithOutputToAFile) {
  starter("Paranoid\nBlack Sabbath\n168\n");
  Start start;
  start.outputFile = "log";
  LinkedProgram console(folder, Link::kTerminal, start);
  ASSERT_TRUE(console.started());
  // Reads the log until it ends with `tail`; false on a time-out.
  std::size_t seen = 0;  // the log's bytes up to the last answer
  const auto logEndsWith = [&](const std::string& tail) {
    const auto deadline = std::chrono::steady_clock::now() + kPromptWait * timeFactor();
    for (;;) {
      const std::string log = readFile(folder / "log");
      if (log.size() >= seen + tail.size() &&
          log.compare(log.size() - tail.size(), tail.size(), tail) == 0) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      usleep(10000);
    }
  };
  const auto answer = [&](const std::string& typed, const std::string& prompt) {
    seen = readFile(folder / "log").size();
    console.type(typed);
    return logEndsWith(prompt);
  };
  const std::string menuPrompt = "0 - Exit\nOption: ";
  ASSERT_TRUE(logEndsWith(menuPrompt)) << readFile(folder / "log");
  ASSERT_TRUE(answer("8\n", "0 - Metal\nOption: ")) << readFile(folder / "log");
  ASSERT_TRUE(answer("0\n", "Title: ")) << readFile(folder / "log");
  ASSERT_TRUE(answer("Half typed\n", "Artist: ")) << readFile(folder / "log");
  ASSERT_TRUE(answer("Some\x03", menuPrompt)) << readFile(folder / "log");  // Ctrl-C
  ASSERT_TRUE(answer("4\n", "Song title: ")) << readFile(folder / "log");
  ASSERT_TRUE(answer("Half typed\n", menuPrompt)) << readFile(folder / "log");
  console.type("0\n");
  EXPECT_EQ(0, console.exitCode());
  const std::string log = readFile(folder / "log");
  EXPECT_EQ(std::string::npos, log.find("Song added.")) << log;
  EXPECT_NE(std::string::npos, log.find("Search hits: 0\n")) << log;
}

TEST_F(AtATerminal, CtrlCDuringALongTableStopsItThere) {
  std::string songs;
  for (int i = 0; i < 10; ++i) {
    songs += "Song " + std::to_string(i) + " " + std::string(200000, 'x') + "\nBand\n60\n";
  }
  starter(songs);
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("1\n");
  ASSERT_TRUE(console.waitFor("0 - Metal\r\nOption: ")) << console.text();
  console.type("0\n");
  ASSERT_TRUE(console.waitForPart("Song 0 xxx"));
  console.type("\x03");
  ASSERT_TRUE(console.waitFor(kMenuPrompt));
  // Everything after the Ctrl-C was dropped: the table never reached its last song.
  EXPECT_EQ(std::string::npos, console.text().find("Song 9 ")) << console.text().size();
  console.type("0\n");
  EXPECT_EQ(0, console.exitCode());
}

// At a terminal, a title longer than the output's 64 KiB buffer, then another song: both rows
// come out whole and in their columns.
TEST_F(AtATerminal, ARowAfterATitleLongerThanTheBufferIsRight) {
  const std::string longTitle(70000, 'x');
  starter(longTitle + "\nBand\n60\nNext\nOther\n61\n");
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("1\n");
  ASSERT_TRUE(console.waitFor("0 - Metal\r\nOption: ")) << console.text();
  console.type("0\n");
  ASSERT_TRUE(console.waitFor(kMenuPrompt));
  const std::string rows = "\n" + longTitle + "Band" + std::string(16, ' ') + "0:1:0     \n" +
                           "Next" + std::string(46, ' ') + "Other" + std::string(15, ' ') +
                           "0:1:1     \n";
  EXPECT_NE(std::string::npos, console.text().find(rows)) << console.text().size();
  console.type("0\n");
  EXPECT_EQ(0, console.exitCode());
}

// Stopped (Ctrl-Z) and continued (fg) while it waits for an answer, the program shows the
// question again, since the shell's own lines have pushed it away; continued while it prints,
// it adds nothing.
TEST_F(AtATerminal, ContinuedAfterAStopShowsThePendingPromptAgain) {
  starter("Paranoid\nBlack Sabbath\n168\n");
  Start asAJob;
  asAJob.asAJob = true;
  LinkedProgram console(folder, Link::kTerminal, asAJob);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("4\n");
  ASSERT_TRUE(console.waitFor("Song title: ")) << console.text();
  console.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(console.waitFor("Stopped\r\nSong title: ")) << console.text();
  console.waitUntilQuiet(std::chrono::milliseconds(100));
  EXPECT_EQ(1, console.count("Song title: ")) << console.text();
  console.type("Paranoid\n");
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("Search hits: 1\n"));

  // A question whose text has a line before it: only its last line is drawn again.
  console.type("1\n");
  ASSERT_TRUE(console.waitFor("0 - Metal\r\nOption: ")) << console.text();
  console.type("7\n");
  ASSERT_TRUE(console.waitFor("Error: Invalid playlist.\r\nOption: ")) << console.text();
  console.type("\x1a");
  ASSERT_TRUE(console.waitFor("Stopped\r\nOption: ")) << console.text();
  console.waitUntilQuiet(std::chrono::milliseconds(100));
  EXPECT_EQ(1, console.count("Option: ")) << console.text();
  EXPECT_EQ(0, console.count("Error: Invalid playlist.")) << console.text();
  console.type("0\n");
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("0\n");
  EXPECT_EQ(0, console.exitCode());
}

// Continued in the background (bg) the program stays quiet, as the terminal is not its own;
// brought to the foreground (fg), it shows the question again, once.
TEST_F(AtATerminal, ContinuedInTheBackgroundItWaitsQuietlyForTheForeground) {
  starter("Paranoid\nBlack Sabbath\n168\n");
  Start start;
  start.asAJob = true;
  start.backgroundFirst = true;
  LinkedProgram console(folder, Link::kTerminal, start);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("4\n");
  ASSERT_TRUE(console.waitFor("Song title: ")) << console.text();
  console.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(console.waitFor("fg\r\nSong title: ")) << console.text();
  console.waitUntilQuiet(std::chrono::milliseconds(100));
  const std::string screen = console.text();
  EXPECT_EQ(1, countOf(screen.substr(screen.find("Stopped")), "Song title: ")) << screen;
  console.type("Paranoid\n");
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("Search hits: 1\n"));
  console.type("0\n");
  EXPECT_EQ(0, console.exitCode());
}

// Under rlwrap, which stops and continues the program itself and draws its prompt again, the
// question shows once after Ctrl-Z and fg, not twice.
TEST_F(AtATerminal, UnderRlwrapAStopShowsThePromptOnce) {
  SKIP_WITHOUT_RLWRAP();
  starter("Paranoid\nBlack Sabbath\n168\n");
  Start asAJob;
  asAJob.asAJob = true;
  LinkedProgram console(folder, Link::kTerminalThroughRlwrap, asAJob);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitForPart("0 - Exit") && console.waitFor("Option: ")) << console.text();
  const struct {
    const char* question;
    const char* answer;
    const char* reply;  // what the program writes once it has the answer
  } kStops[] = {{"Option: ", "4\r", "FIND SONG"}, {"Song title: ", "Paranoid\r", "Search hits: 1"}};
  for (const auto& stop : kStops) {
    SCOPED_TRACE(stop.question);
    console.type("\x1a");  // Ctrl-Z; the shell says so and continues the job at once
    ASSERT_TRUE(console.waitForPart("Stopped") && console.waitFor(stop.question)) << console.text();
    // Anything the program draws on being continued comes at once. rlwrap draws its own line
    // from its start, a carriage return first; a question after anything else is the
    // program's own, which the screen would show beside rlwrap's.
    console.waitUntilQuiet(std::chrono::milliseconds(300));
    const std::string continued = console.text().substr(console.text().find("Stopped"));
    for (std::size_t at = continued.find(stop.question); at != std::string::npos;
         at = continued.find(stop.question, at + 1)) {
      EXPECT_EQ('\r', continued[at - 1]) << continued;
    }
    console.type(stop.answer);
    ASSERT_TRUE(console.waitForPart(stop.reply)) << console.text();
  }
  ASSERT_TRUE(console.waitFor("Option: ")) << console.text();
  console.type("0\r");
  EXPECT_EQ(0, console.exitCode());
}

// Under rlwrap, which reads each line itself and hands it on, every prompt still shows before
// the program waits, and the answers reach it whole.
TEST_F(AtATerminal, UnderRlwrapEveryPromptShowsBeforeTheProgramWaits) {
  SKIP_WITHOUT_RLWRAP();
  starter("Paranoid\nBlack Sabbath\n168\n");
  LinkedProgram console(folder, Link::kTerminalThroughRlwrap);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.answer("", "0 - Exit", "Option: ")) << console.text();
  ASSERT_TRUE(console.answer("4\r", "FIND SONG", "Song title: ")) << console.text();
  ASSERT_TRUE(console.answer("Paranoid\r", "Search hits: 1", "Option: ")) << console.text();
  ASSERT_TRUE(console.answer("1\r", "0 - Metal", "Option: ")) << console.text();
  ASSERT_TRUE(console.answer("0\r", "PLAY LIST CONTENTS", "Option: ")) << console.text();
  console.type("0\r");
  EXPECT_EQ(0, console.exitCode());
}

// Unsaved work at a terminal: every way the menu can be asked to end, once a playlist has been
// made and not exported, asks first; only y, yes or another end of input end the program.
constexpr const char* kExitQuestion =
    "Changes since the last export (option 9) will be lost. Exit? (y/n): ";

// Types 0 at the menu and, where `asked`, answers the exit question yes; the program must then
// end with 0. False, having failed the test, when the question does not come.
bool exitAnswering(LinkedProgram& console, bool asked) {
  console.type("0\r");
  if (asked) {
    if (!console.waitFor(kExitQuestion)) {
      ADD_FAILURE() << "no exit question: " << console.text();
      return false;
    }
    console.type("y\r");
  }
  EXPECT_EQ(0, console.exitCode());
  return true;
}

struct WayOut {
  const char* name;
  const char* keys;
  bool atPlaylistQuestion;  // typed at option 1's playlist question, not at the menu
};
const WayOut kWaysOut[] = {
    {"EmptyLine", "\r", false}, {"Letters", "quit\r", false},
    {"Zero", "0\r", false},     {"ArrowKeyThenEnter", "\x1b[A\r", false},
    {"CtrlD", "\x04", false},   {"CtrlDAtAPlaylistQuestion", "\x04", true},
};

struct ExitAnswer {
  const char* name;
  const char* keys;
  bool ends;
};
const ExitAnswer kExitAnswers[] = {
    {"y", "y\r", true},
    {"YES", "YES\r", true},
    {"no", "no\r", false},
    {"Enter", "\r", false},
    {"CtrlC", "\x03", false},
    {"CtrlD", "\x04", true},
    {"yes_blank", "yes \r", false},
};

class TerminalExit : public testing::Test {
 protected:
  static constexpr const char* kMenuPrompt = "0 - Exit\r\nOption: ";

  void SetUp() override { std::filesystem::copy_file(STARTER_FILE, folder / "Metal.txt"); }

  // Makes a playlist "Mine", which nothing has saved yet.
  static void makePlaylist(LinkedProgram& console) {
    console.type("7\r");
    ASSERT_TRUE(console.waitFor("Play list title: ")) << console.text();
    console.type("Mine\r");
    ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  }

  static void exportTo(LinkedProgram& console, const std::string& name) {
    console.type("9\r");
    ASSERT_TRUE(console.waitFor("Filename: ")) << console.text();
    console.type(name + "\r");
    ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
    EXPECT_NE(std::string::npos, console.text().find("All play lists written to file."));
  }

  // Types the way out; at a playlist question, asks for one first, whose listing ends with
  // `lastPlaylist`.
  static void takeWayOut(LinkedProgram& console, const WayOut& way,
                         const std::string& lastPlaylist = "1 - Mine") {
    if (way.atPlaylistQuestion) {
      console.type("1\r");
      ASSERT_TRUE(console.waitFor(lastPlaylist + "\r\nOption: ")) << console.text();
    }
    console.type(way.keys);
  }

  // Nothing unsaved any more: the menu's 0 ends the program at once.
  static void exportAndEnd(LinkedProgram& console) {
    exportTo(console, "out.txt");
    console.type("0\r");
    EXPECT_EQ(0, console.exitCode());
    EXPECT_EQ(0, console.count(kExitQuestion)) << console.text();
  }

  const TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
};

class UnsavedAtTheExit : public TerminalExit,
                         public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(UnsavedAtTheExit, AsksOnceAndEndsOnlyOnYes) {
  const WayOut& way = kWaysOut[std::get<0>(GetParam())];
  const ExitAnswer& answer = kExitAnswers[std::get<1>(GetParam())];
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  makePlaylist(console);
  takeWayOut(console, way);
  // On a line of its own, whether Enter or Ctrl-D (which the terminal does not echo) came first.
  ASSERT_TRUE(console.waitFor(std::string("\n") + kExitQuestion)) << console.text();
  EXPECT_EQ(1, console.count(kExitQuestion)) << console.text();
  console.type(answer.keys);
  if (answer.ends) {
    EXPECT_EQ(0, console.exitCode());
    EXPECT_EQ(std::string::npos, console.text().find("MENU")) << console.text();
    EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
    return;
  }
  // The menu again, with the catalogue as it was, and the unsaved playlist can still be saved.
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("NUMBER OF PLAY LISTS: 2\n"));
  EXPECT_EQ(std::string::npos, console.text().find("SELECT A PLAY LIST")) << console.text();
  exportAndEnd(console);
  EXPECT_NE(std::string::npos, readFile(folder / "out.txt").find("List:\tMine\t0:0:0\n"));
}

INSTANTIATE_TEST_SUITE_P(
    WaysAndAnswers, UnsavedAtTheExit,
    testing::Combine(testing::Range(0, static_cast<int>(std::size(kWaysOut))),
                     testing::Range(0, static_cast<int>(std::size(kExitAnswers)))),
    [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
      return std::string(kWaysOut[std::get<0>(info.param)].name) + "_" +
             kExitAnswers[std::get<1>(info.param)].name;
    });

// With nothing unsaved, from the start or since the last export, every way out ends at once.
class NothingUnsavedAtTheExit : public TerminalExit,
                                public testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(NothingUnsavedAtTheExit, EndsAtOnce) {
  const WayOut& way = kWaysOut[std::get<0>(GetParam())];
  const bool exportedSince = std::get<1>(GetParam());
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  if (exportedSince) {
    makePlaylist(console);
    exportTo(console, "out.txt");
  }
  takeWayOut(console, way, exportedSince ? "1 - Mine" : "0 - Metal");
  EXPECT_EQ(0, console.exitCode());
  EXPECT_EQ(0, console.count(kExitQuestion)) << console.text();
}

INSTANTIATE_TEST_SUITE_P(Ways, NothingUnsavedAtTheExit,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kWaysOut))),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return std::string(kWaysOut[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_AfterAnExport" : "_FromTheStart");
                         });

// Only a file keeps an export: after one to a device or a FIFO, the playlists are still
// unsaved.
TEST_F(TerminalExit, AnExportToADeviceOrAFifoSavesNothing) {
  ASSERT_EQ(0, ::mkfifo((folder / "fifo").c_str(), 0644));
  const int reader = ::open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  for (const char* name : {"/dev/null", "fifo"}) {
    SCOPED_TRACE(name);
    LinkedProgram console(folder, Link::kTerminal);
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
    makePlaylist(console);
    exportTo(console, name);
    ASSERT_TRUE(exitAnswering(console, true));
  }
  ::close(reader);
}

// An export to the terminal the program runs at, by the name of its own output, shows there
// between the question and the answer, replaces nothing, and saves nothing.
TEST_F(TerminalExit, AnExportToItsOwnTerminalShowsThereAndSavesNothing) {
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    LinkedProgram console(folder, Link::kTerminal);
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
    makePlaylist(console);
    exportTo(console, name);
    EXPECT_NE(std::string::npos,
              console.text().find(std::string(name) + "\nList:\tMetal\t0:56:38\n"))
        << console.text();
    EXPECT_NE(std::string::npos,
              console.text().find("\nList:\tMine\t0:0:0\n\nAll play lists written to file.\n"))
        << console.text();
    ASSERT_TRUE(exitAnswering(console, true));
    EXPECT_EQ("Metal.txt ", namesIn(folder));
  }
}

constexpr const char* kStarterQuestion =
    "Metal.txt is the starter file; the next start cannot read an export as songs. Replace it? "
    "(y/n): ";

// How Metal.txt stands when the program starts.
enum class Starter {
  kFile,
  kSymlinkBeside,
  kSecondName,
  kMissing,
  kMissingBesideAFolder,  // and a folder "sub" there
  kDangling,
  kDevice
};

struct StarterRow {
  const char* name;
  Starter starter;
  const char* exported;  // the name typed at "Filename: "
  const char* keys;      // the answer to the question; nullptr where none may be asked
  bool replaced;         // the file Metal.txt leads to then holds the export
  bool unsaved;          // a playlist is made first, which only an export saves
};

const StarterRow kStarterRows[] = {
    {"ByItsName_Yes", Starter::kFile, "Metal.txt", "y\r", true, false},
    {"InTheFolder_YesInCapitals", Starter::kFile, "./Metal.txt", "YES\r", true, true},
    {"ThroughASymlink_No", Starter::kSymlinkBeside, "link.txt", "n\r", false, false},
    {"BySecondName_Enter", Starter::kSecondName, "second.txt", "\r", false, false},
    {"MissingAtStart_Yes", Starter::kMissing, "Metal.txt", "y\r", true, false},
    {"DanglingSymlinksTarget_CtrlC", Starter::kDangling, "later.txt", "\x03", false, true},
    {"ByItsName_CtrlD", Starter::kFile, "Metal.txt", "\x04", false, true},
    {"ByItsName_NoAfterAChange", Starter::kFile, "Metal.txt", "no\r", false, true},
    {"ASymlinkToADevice_NotAsked", Starter::kDevice, "Metal.txt", nullptr, false, false},
    {"AnotherName_NotAsked", Starter::kFile, "other.txt", nullptr, false, true},
    // With no starter file, only its own name is asked about: not another new name beside it,
    // nor a new Metal.txt in another folder.
    {"MissingAnotherName_NotAsked", Starter::kMissing, "other.txt", nullptr, false, false},
    {"MissingInAnotherFolder_NotAsked", Starter::kMissingBesideAFolder, "sub/Metal.txt", nullptr,
     false, false},
};

class StarterQuestion : public TerminalExit, public testing::WithParamInterface<int> {};

// At a terminal, an export that would replace what the next start reads, by any name, asks
// first; only y or yes writes it. Every row ends at the menu, and then the exit question comes
// exactly when something is unsaved.
TEST_P(StarterQuestion, AsksBeforeTheStarterFileIsReplaced) {
  const StarterRow& row = kStarterRows[GetParam()];
  const std::filesystem::path metal = folder / "Metal.txt";
  const std::string starter = readFile(metal);
  switch (row.starter) {
    case Starter::kFile:
      break;
    case Starter::kSymlinkBeside:
      std::filesystem::create_symlink("Metal.txt", folder / "link.txt");
      break;
    case Starter::kSecondName:
      std::filesystem::create_hard_link(metal, folder / "second.txt");
      break;
    case Starter::kMissing:
      std::filesystem::remove(metal);
      break;
    case Starter::kMissingBesideAFolder:
      std::filesystem::remove(metal);
      std::filesystem::create_directory(folder / "sub");
      break;
    case Starter::kDangling:
      std::filesystem::remove(metal);
      std::filesystem::create_symlink("later.txt", metal);
      break;
    case Starter::kDevice:
      std::filesystem::remove(metal);
      std::filesystem::create_symlink("/dev/null", metal);
      break;
  }
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  if (row.unsaved) makePlaylist(console);
  console.type("9\r");
  ASSERT_TRUE(console.waitFor("Filename: ")) << console.text();
  console.type(std::string(row.exported) + "\r");
  if (row.keys != nullptr) {
    ASSERT_TRUE(console.waitFor(kStarterQuestion)) << console.text();
    console.type(row.keys, /*keepingScreen=*/true);
  }
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_EQ(row.keys != nullptr ? 1 : 0, console.count(kStarterQuestion)) << console.text();
  const bool written = row.keys == nullptr || row.replaced;
  EXPECT_EQ(written ? 1 : 0, console.count("All play lists written to file.")) << console.text();
  EXPECT_EQ(0, console.count("Error:")) << console.text();
  if (row.keys != nullptr && std::string(row.keys) == "\x04") {
    // The end of input left the cursor after the question: the menu comes on a line of its own.
    EXPECT_NE(std::string::npos, console.text().find("(y/n): \n\nNUMBER OF PLAY LISTS"))
        << console.text();
  }

  // What the next start would read.
  const std::string exported =
      row.starter == Starter::kMissing ? "List:\tMetal\t0:0:0\n" : "List:\tMetal\t0:56:38\n";
  if (row.replaced) {
    EXPECT_EQ(0U, readFile(metal).rfind(exported, 0)) << readFile(metal);
  } else if (row.starter == Starter::kMissing || row.starter == Starter::kMissingBesideAFolder ||
             row.starter == Starter::kDangling) {
    EXPECT_FALSE(std::filesystem::exists(metal));
  } else if (row.starter == Starter::kDevice) {
    EXPECT_TRUE(std::filesystem::is_symlink(metal));
  } else {
    EXPECT_EQ(starter, readFile(metal));
  }
  if (row.starter == Starter::kDangling) {
    EXPECT_TRUE(std::filesystem::is_symlink(metal));
  }

  // Only what went to a regular file saved the playlists.
  const bool saved = row.replaced || (row.keys == nullptr && row.starter != Starter::kDevice);
  console.type("0\r");
  if (row.unsaved && !saved) {
    ASSERT_TRUE(console.waitFor(kExitQuestion)) << console.text();
    EXPECT_EQ(1, console.count(kExitQuestion)) << console.text();
    console.type("y\r");
  }
  EXPECT_EQ(0, console.exitCode());
  EXPECT_EQ(0, console.count(kExitQuestion)) << console.text();
}

INSTANTIATE_TEST_SUITE_P(Rows, StarterQuestion,
                         testing::Range(0, static_cast<int>(std::size(kStarterRows))),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(kStarterRows[info.param].name);
                         });

// One export of a row: the answer typed at the question, or nullptr where none may come; and
// whether the file then holds this export.
struct ReplaceStep {
  const char* keys;
  bool written;
};
struct ReplaceRow {
  const char* name;
  const char* exported;  // the name typed at "Filename: "
  const char* held;      // what the file holds at the start; nullptr: there is none
  std::vector<ReplaceStep> steps;
  bool changedBetween;  // another program adds a line to the file between the steps
};
const ReplaceRow kReplaceRows[] = {
    {"Yes", "notes.txt", "my notes\n", {{"y\r", true}}, false},
    {"YesInCapitals", "notes.txt", "my notes\n", {{"Y\r", true}}, false},
    {"YesWhole", "notes.txt", "my notes\n", {{"yes\r", true}}, false},
    {"No", "notes.txt", "my notes\n", {{"n\r", false}}, false},
    {"Enter", "notes.txt", "my notes\n", {{"\r", false}}, false},
    {"CtrlD", "notes.txt", "my notes\n", {{"\x04", false}}, false},
    {"CtrlC", "notes.txt", "my notes\n", {{"\x03", false}}, false},
    {"AskedAgainAfterNo", "notes.txt", "my notes\n", {{"n\r", false}, {"y\r", true}}, false},
    {"NotAskedOnceThisSessionWroteIt",
     "notes.txt",
     "my notes\n",
     {{"y\r", true}, {nullptr, true}},
     false},
    {"AskedAgainOnceAnotherProgramChangedIt",
     "notes.txt",
     "my notes\n",
     {{"y\r", true}, {"y\r", true}},
     true},
    {"ANewName_NotAsked", "notes.txt", nullptr, {{nullptr, true}, {nullptr, true}}, false},
    {"AnEmptyFile_NotAsked", "notes.txt", "", {{nullptr, true}}, false},
    {"DevNull_NotAsked", "/dev/null", nullptr, {{nullptr, false}}, false},
};

class ReplaceQuestion : public TerminalExit, public testing::WithParamInterface<int> {};

// At a terminal, an export that would replace a file holding something asks first; only y or
// yes writes. Any other answer writes nothing and says nothing more, and what was unsaved
// stays unsaved: the exit question then comes.
TEST_P(ReplaceQuestion, AsksBeforeAFileThatHoldsSomethingIsReplaced) {
  const ReplaceRow& row = kReplaceRows[GetParam()];
  const std::string question = std::string(row.exported) + " already exists. Replace it? (y/n): ";
  const std::filesystem::path file = folder / row.exported;
  if (row.held != nullptr) std::ofstream(file, std::ios::binary) << row.held;
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  makePlaylist(console);
  bool saved = false;
  for (std::size_t step = 0; step < row.steps.size(); ++step) {
    SCOPED_TRACE(step);
    const ReplaceStep& now = row.steps[step];
    if (step > 0 && row.changedBetween) std::ofstream(file, std::ios::app) << "more\n";
    console.type("9\r");
    ASSERT_TRUE(console.waitFor("Filename: ")) << console.text();
    console.type(std::string(row.exported) + "\r");
    if (now.keys != nullptr) {
      ASSERT_TRUE(console.waitFor(question)) << console.text();
      console.type(now.keys, /*keepingScreen=*/true);
    }
    ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
    EXPECT_EQ(now.keys != nullptr ? 1 : 0, console.count(question)) << console.text();
    EXPECT_EQ(0, console.count(kStarterQuestion)) << console.text();
    const bool toAFile = row.exported[0] != '/';
    EXPECT_EQ(now.written || !toAFile ? 1 : 0, console.count("All play lists written to file."))
        << console.text();
    EXPECT_EQ(0, console.count("Error:")) << console.text();
    if (toAFile) {
      const std::string held = readFile(file);
      if (now.written) {
        EXPECT_EQ(0U, held.rfind("List:\tMetal\t0:56:38\n", 0)) << held;
      } else {
        EXPECT_EQ(row.held, held);
      }
    }
    saved = saved || now.written;
  }
  ASSERT_TRUE(exitAnswering(console, !saved));
  EXPECT_EQ(0, console.count(kExitQuestion)) << console.text();
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceQuestion,
                         testing::Range(0, static_cast<int>(std::size(kReplaceRows))),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(kReplaceRows[info.param].name);
                         });

// The starter file keeps its own question, and only that one, though it holds something.
TEST_F(TerminalExit, TheStarterFileIsAskedAboutOnce) {
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("9\r");
  ASSERT_TRUE(console.waitFor("Filename: ")) << console.text();
  console.type("Metal.txt\r");
  ASSERT_TRUE(console.waitFor(kStarterQuestion)) << console.text();
  console.type("y\r", /*keepingScreen=*/true);
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_EQ(1, console.count("Replace it?")) << console.text();
  EXPECT_EQ(1, console.count("All play lists written to file.")) << console.text();
  console.type("0\r");
  EXPECT_EQ(0, console.exitCode());
}

// However the program ends at a terminal, what was typed after the last line it read is
// dropped, not read by the shell as its next command.
struct TypedAheadRow {
  const char* name;
  bool unsaved;        // a playlist is made first, and 0 typed: the exit question is answered
  const char* ending;  // typed in one write, what the program reads last and what follows it
  int signal;          // sent once `ending` shows, or 0
};
const TypedAheadRow kTypedAheadRows[] = {
    {"Zero", false, "0\rclear\r", 0},
    {"NotANumber", false, "quit\rclear\r", 0},
    {"CtrlD", false,
     "\x04"
     "clear\r",
     0},
    {"YesAtTheExitQuestion", true, "y\rclear\r", 0},
    {"HalfALineThenSigterm", false, "clear", SIGTERM},
    {"HalfALineThenSighup", false, "clear", SIGHUP},
};

class TypedAhead : public TerminalExit, public testing::WithParamInterface<int> {};

TEST_P(TypedAhead, NothingReachesTheShell) {
  const TypedAheadRow& row = kTypedAheadRows[GetParam()];
  Start start;
  start.asAJob = true;
  start.shellReadsALineAfter = true;
  LinkedProgram console(folder, Link::kTerminal, start);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  const pid_t job = std::atoi(console.text().c_str() + console.text().find("[1] ") + 4);
  ASSERT_LT(0, job) << console.text();
  if (row.unsaved) {
    makePlaylist(console);
    console.type("0\r");
    ASSERT_TRUE(console.waitFor(kExitQuestion)) << console.text();
  }
  console.type(row.ending);
  if (row.signal != 0) {
    ASSERT_TRUE(console.waitForPart("clear")) << console.text();
    ASSERT_EQ(0, kill(job, row.signal));
  }
  ASSERT_TRUE(console.waitForPart("$ ")) << console.text();
  console.type("after\r", /*keepingScreen=*/true);
  ASSERT_TRUE(console.waitForPart("shell read: [")) << console.text();
  ASSERT_TRUE(console.waitFor("]\r\n")) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("shell read: [after]")) << console.text();
  console.exitCode();
}

INSTANTIATE_TEST_SUITE_P(Rows, TypedAhead,
                         testing::Range(0, static_cast<int>(std::size(kTypedAheadRows))),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(kTypedAheadRows[info.param].name);
                         });

// A job in the background leaves the terminal's input alone when SIGTERM ends it: what the
// user has typed meanwhile is the foreground's, the shell's. Nor does it stop on the way.
TEST_F(TerminalExit, ABackgroundJobEndedBySigtermLeavesTheShellsInput) {
  Start start;
  start.asAJob = true;
  start.shellReadsALineAfter = true;
  start.backgroundForGood = true;
  LinkedProgram console(folder, Link::kTerminal, start);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  const pid_t job = std::atoi(console.text().c_str() + console.text().find("[1] ") + 4);
  ASSERT_LT(0, job) << console.text();
  console.type("\x1a");  // Ctrl-Z, and the shell's bg
  ASSERT_TRUE(console.waitForPart("[1]+ bg")) << console.text();
  console.type("mine", /*keepingScreen=*/true);
  ASSERT_TRUE(console.waitForPart("mine")) << console.text();
  ASSERT_EQ(0, kill(job, SIGTERM));
  ASSERT_TRUE(console.waitForPart("$ ")) << console.text();
  console.type("\r", /*keepingScreen=*/true);
  ASSERT_TRUE(console.waitForPart("shell read: [")) << console.text();
  ASSERT_TRUE(console.waitFor("]\r\n")) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("shell read: [mine]")) << console.text();
  EXPECT_EQ(std::string::npos, console.text().find("Stopped again")) << console.text();
  EXPECT_EQ(128 + SIGTERM, console.exitCode());
}

// After an end of input at a terminal, what comes next starts on a line of its own: each of
// option 8's answers given by Ctrl-D, and the Ctrl-D that ends the program at the exit question.
TEST_F(TerminalExit, AfterAnEndOfInputTheNextOutputStartsALine) {
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  makePlaylist(console);
  console.type("8\r");
  ASSERT_TRUE(console.waitFor("1 - Mine\r\nOption: ")) << console.text();
  console.type("1\r");
  ASSERT_TRUE(console.waitFor("Title: ")) << console.text();
  console.type("\x04");
  ASSERT_TRUE(console.waitFor("Artist: ")) << console.text();
  console.type("\x04", true);
  ASSERT_TRUE(console.waitFor("seconds): ")) << console.text();
  console.type("\x04", true);
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_NE(std::string::npos,
            console.text().find("\nArtist: \nTime (hours <space> minutes <space> seconds): "
                                "\nError: Title and/or Artist empty.\n"))
      << console.text();
  console.type("\x04");
  ASSERT_TRUE(console.waitFor(std::string("\n") + kExitQuestion)) << console.text();
  console.type("\x04");
  EXPECT_EQ(0, console.exitCode());
  // All that follows the last Ctrl-D: the line it left open, ended before the shell's prompt.
  EXPECT_EQ("\n", console.text());
}

// An export over an existing file saves the playlists as one to a new file does: 0 then ends
// the program without the exit question.
TEST_F(TerminalExit, AnExportOverAnExistingFileSavesThePlaylists) {
  std::ofstream(folder / "out.txt") << "an earlier export\n";
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  makePlaylist(console);
  console.type("9\r");
  ASSERT_TRUE(console.waitFor("Filename: ")) << console.text();
  console.type("out.txt\r");
  ASSERT_TRUE(console.waitFor("out.txt already exists. Replace it? (y/n): ")) << console.text();
  console.type("y\r");
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("0\r");
  EXPECT_EQ(0, console.exitCode());
  EXPECT_EQ(0, console.count(kExitQuestion)) << console.text();
  EXPECT_NE(std::string::npos, readFile(folder / "out.txt").find("List:\tMine\t0:0:0\n"));
}

// Ctrl-C while an export waits to write (a FIFO whose reader reads nothing): the export fails
// like any other, and the menu comes back.
TEST_F(TerminalExit, CtrlCDuringAnExportFailsItAndTheMenuComesBack) {
  std::string songs;
  for (int i = 0; i < 10; ++i)
    songs += "Song " + std::to_string(i) + std::string(20000, 'x') + "\nBand\n60\n";
  std::ofstream(folder / "Metal.txt", std::ios::binary | std::ios::trunc) << songs;
  ASSERT_EQ(0, ::mkfifo((folder / "slow").c_str(), 0644));
  const int reader = ::open((folder / "slow").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  LinkedProgram console(folder, Link::kTerminal);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  console.type("9\r");
  ASSERT_TRUE(console.waitFor("Filename: ")) << console.text();
  console.type("slow\r");
  // The export has begun once the FIFO holds some of it; with nobody reading, it waits.
  pollfd begun{reader, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&begun, 1, 10000));
  console.type("\x03");
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  EXPECT_NE(std::string::npos, console.text().find("Error: Cannot write file.\n"))
      << console.text();
  // The terminal is standard error too: the reason follows the message.
  EXPECT_NE(std::string::npos,
            console.text().find("Error: Cannot write file.\ncatalogue: cannot write 'slow': "
                                "stopped by Ctrl-C\n"))
      << console.text();
  EXPECT_EQ(0, console.count("All play lists written")) << console.text();
  ::close(reader);
  console.type("0\r");
  EXPECT_EQ(0, console.exitCode());
}

// A terminal that has gone (the window closed, with SIGHUP ignored as nohup leaves it) gives the
// end of input on every read: the program ends by itself instead of waiting for an answer.
TEST_F(TerminalExit, ATerminalThatHungUpEndsTheProgramWithoutWaiting) {
  Start nohup;
  nohup.ignoringHangUp = true;
  LinkedProgram console(folder, Link::kTerminal, nohup);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.waitFor(kMenuPrompt)) << console.text();
  makePlaylist(console);
  console.hangUp();
  EXPECT_EQ(0, console.exitCode());
}

// Under rlwrap, which keeps what was typed when Ctrl-C comes and recalls earlier answers with
// Up, a line the user never meant for the menu reaches it in ordinary ways; each asks first.
struct RlwrapStep {
  const char* typed;
  const char* before;  // shows once the program has answered...
  const char* prompt;  // ...and the screen ends with this
};
struct RlwrapRow {
  const char* name;
  std::vector<RlwrapStep> steps;  // after a playlist has been made; the last reaches the menu
  const char* exported;           // a part of the export after a no
};
const RlwrapRow kRlwrapRows[] = {
    {"HalfTypedTitleKeptAfterCtrlC",
     {{"8\r", "0 - Metal", "Option: "},
      {"0\r", "ADD SONG", "Title: "},
      {"Half typed", "Half typed", "Half typed"},
      {"\x03", "NUMBER OF PLAY LISTS", "Option: Half typed"},
      {"1\r", "", ""}},  // the menu reads "Half typed1"
     "List:\tMetal\t"},
    {"HalfTypedTimeKeptAfterCtrlC",
     {{"8\r", "0 - Metal", "Option: "},
      {"0\r", "ADD SONG", "Title: "},
      {"T\r", "Artist: ", "Artist: "},
      {"A\r", "Time (hours", "seconds): "},
      {"0 3", "0 3", "0 3"},
      {"\x03", "NUMBER OF PLAY LISTS", "Option: 0 3"},
      {"8\r", "", ""}},  // the menu reads "0 38": option 0
     "List:\tMetal\t"},
    {"CtrlUClearsWhatCtrlCKept",
     {{"8\r", "0 - Metal", "Option: "},
      {"0\r", "ADD SONG", "Title: "},
      {"Half typed", "Half typed", "Half typed"},
      {"\x03", "NUMBER OF PLAY LISTS", "Option: Half typed"},
      {"\x15"
       "4\r",
       "FIND SONG", "Song title: "},  // the menu reads "4" alone
      {"Half typed\r", "Search hits: 0", "Option: "},
      {"\r", "", ""}},
     "List:\tMetal\t"},
    {"UpRecallsTheLastAnswer",
     {{"8\r", "0 - Metal", "Option: "},
      {"0\r", "ADD SONG", "Title: "},
      {"T\r", "Artist: ", "Artist: "},
      {"A\r", "Time (hours", "seconds): "},
      {"0 3 45\r", "Song added.", "Option: "},
      {"\x1b[A", "0 3 45", "Option: 0 3 45"},  // Up
      {"\r", "", ""}},
     "T\nA\n225\n"},
    {"PastedBlockEndingInALineFeed",
     {{"8\r0\rPasted\rBand\r0 3 45\r", "Song added.", "Option: "}, {"\r", "", ""}},
     "Pasted\nBand\n225\n"},
};

class UnsavedUnderRlwrap : public TerminalExit, public testing::WithParamInterface<int> {};

TEST_P(UnsavedUnderRlwrap, AsksBeforeTheLineEndsTheProgram) {
  SKIP_WITHOUT_RLWRAP();
  const RlwrapRow& row = kRlwrapRows[GetParam()];
  LinkedProgram console(folder, Link::kTerminalThroughRlwrap);
  ASSERT_TRUE(console.started());
  ASSERT_TRUE(console.answer("", "0 - Exit", "Option: ")) << console.text();
  ASSERT_TRUE(console.answer("7\r", "CREATE PLAY LIST", "title: ")) << console.text();
  ASSERT_TRUE(console.answer("Mine\r", "Play list added.", "Option: ")) << console.text();
  for (const RlwrapStep& step : row.steps) {
    if (*step.before == '\0') {
      ASSERT_TRUE(console.answer(step.typed, kExitQuestion, "(y/n): ")) << console.text();
    } else {
      ASSERT_TRUE(console.answer(step.typed, step.before, step.prompt)) << console.text();
    }
  }
  ASSERT_TRUE(console.answer("n\r", "NUMBER OF PLAY LISTS: 2", "Option: ")) << console.text();
  ASSERT_TRUE(console.answer("9\r", "WRITE PLAY LISTS", "Filename: ")) << console.text();
  ASSERT_TRUE(console.answer("out.txt\r", "All play lists written", "Option: ")) << console.text();
  console.type("0\r");
  EXPECT_EQ(0, console.exitCode());
  const std::string exported = readFile(folder / "out.txt");
  EXPECT_NE(std::string::npos, exported.find("List:\tMine\t0:0:0\n")) << exported;
  EXPECT_NE(std::string::npos, exported.find(row.exported)) << exported;
}

INSTANTIATE_TEST_SUITE_P(Rows, UnsavedUnderRlwrap,
                         testing::Range(0, static_cast<int>(std::size(kRlwrapRows))),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(kRlwrapRows[info.param].name);
                         });

INSTANTIATE_TEST_SUITE_P(Links, ConsoleSession, testing::Values(Link::kTerminal, Link::kPipes),
                         [](const testing::TestParamInfo<Link>& info) {
                           return info.param == Link::kTerminal ? "Terminal" : "Pipes";
                         });

}  // namespace
