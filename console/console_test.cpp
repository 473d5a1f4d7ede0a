// The console's flush rules, through its seam: the test says whether input and output are
// terminals, and the output buffer marks every flush with '|'.

#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "console/menu.h"
#include "files/exporter.h"
#include "files/posix_file_system.h"
#include "files/running_process.h"
#include "platform/descriptor_source.h"
#include "platform/signals.h"
#include "tests/test_util.h"

namespace {

// Keeps what is written, with a '|' wherever it was flushed; once `interruptAfter` (where
// given) has been written, a Ctrl-C comes.
class FlushMarking : public std::streambuf {
 public:
  explicit FlushMarking(std::string interruptAfter = "")
      : interruptAfter(std::move(interruptAfter)) {}
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    text.append(data, static_cast<std::size_t>(size));
    if (!interruptAfter.empty() && !interrupted && text.find(interruptAfter) != std::string::npos) {
      interrupted = true;
      pendingInterrupt = 1;
    }
    return size;
  }
  int sync() override {
    if (text.empty() || text.back() != '|') text += '|';
    return 0;
  }

 private:
  std::string interruptAfter;
  bool interrupted = false;
};

// Hands out each chunk in one read, however many lines it holds, as a terminal may when lines
// were typed ahead.
class ChunkedInput : public std::streambuf {
 public:
  explicit ChunkedInput(std::vector<std::string> chunks) : chunks(std::move(chunks)) {}

 protected:
  int_type underflow() override {
    if (next == chunks.size()) return traits_type::eof();
    current = chunks[next++];
    setg(current.data(), current.data(), current.data() + current.size());
    return traits_type::to_int_type(current[0]);
  }

 private:
  std::vector<std::string> chunks;
  std::size_t next = 0;
  std::string current;
};

// One line a read and never more, as a person types: each read finds nothing waiting and
// could wait.
ChunkedInput typedLines(std::vector<std::string> lines) {
  for (std::string& line : lines) line += '\n';
  return ChunkedInput(std::move(lines));
}

// The session: print a playlist of two songs, then end.
std::string flushedSession(Console::Terminals terminals) {
  std::istringstream starter("One\nBand\n60\nTwo\nBand\n120\n");
  ChunkedInput typed = typedLines({"1", "0", "0"});
  FlushMarking output;
  PosixFileSystem files;
  Exporter exporter(files, runningProcess());
  {
    Console console(typed, output, terminals);
    runCatalogue(starter, exporter);
  }
  return output.text;
}

TEST(ConsoleTest, AtATerminalEveryLineShowsAtOnce) {
  const std::string text = flushedSession({false, true});
  for (const char* line : {"Loading play list from Metal.txt...\n", "0 - Exit\n",
                           "PLAY LIST CONTENTS\n", "One", "Two"}) {
    SCOPED_TRACE(line);
    const std::size_t at = text.find(line);
    ASSERT_NE(std::string::npos, at) << text;
    // Flushed right after its line, or after the empty lines or the prompt written with it.
    std::size_t after = text.find('\n', at);
    ASSERT_NE(std::string::npos, after);
    while (text[after] == '\n') ++after;
    if (text.compare(after, 8, "Option: ") == 0) after += 8;
    EXPECT_EQ('|', text[after]) << text;
  }
}

TEST(ConsoleTest, ElsewhereOutputGathersUntilAReadCouldWait) {
  const std::string text = flushedSession({false, false});
  // Every flush comes right after a prompt, when a read could wait, or at the very end.
  for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 1)) {
    SCOPED_TRACE(at);
    if (at + 1 == text.size()) continue;
    ASSERT_GE(at, 2U);
    EXPECT_EQ(": ", text.substr(at - 2, 2)) << text;
  }
  EXPECT_EQ(3, std::count(text.begin(), text.end(), '|'));  // three prompts: menu, select, menu
}

// Whether the end asks about unsaved changes is decided by the input alone: a person types at
// a terminal, whatever the output is; a script's input ends the session as it always has.
TEST(ConsoleTest, OnlyInputAtATerminalAsksBeforeUnsavedChangesAreDropped) {
  const char* const kQuestion =
      "Changes since the last export (option 9) will be lost. Exit? (y/n): ";
  const struct {
    Console::Terminals terminals;
    int questions;
  } kCases[] = {{{true, false}, 2}, {{true, true}, 2}, {{false, true}, 0}, {{false, false}, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.terminals.input << c.terminals.output);
    std::istringstream starter("One\nBand\n60\n");
    ChunkedInput typed = typedLines({"7", "Mine", "0", "no", "0", "y", "1"});
    FlushMarking output;
    PosixFileSystem files;
    Exporter exporter(files, runningProcess());
    {
      Console console(typed, output, c.terminals);
      runCatalogue(starter, exporter);
    }
    EXPECT_EQ(c.questions, countOf(output.text, kQuestion)) << output.text;
    // The session ended where it was let: the line after the last answer is never read.
    EXPECT_EQ(std::string::npos, output.text.find("SELECT A PLAY LIST")) << output.text;
  }
}

// Lines come from the terminal in one read, then a Ctrl-C as the second is taken: neither it
// nor the third answers anything, the command is abandoned, and the next read answers the menu.
TEST(ConsoleTest, ACtrlCDropsTheLinesReadAheadOfIt) {
  std::istringstream starter("One\nBand\n60\n");
  ChunkedInput typed({"8\n0\n7\n", "4\nNobody\n"});
  FlushMarking output("0 - Metal\n");  // the playlist question of option 8
  PosixFileSystem files;
  Exporter exporter(files, runningProcess());
  {
    Console console(typed, output, {true, false});
    runCatalogue(starter, exporter);
  }
  EXPECT_EQ(0, pendingInterrupt);
  EXPECT_EQ(std::string::npos, output.text.find("Title: ")) << output.text;
  EXPECT_EQ(std::string::npos, output.text.find("CREATE PLAY LIST")) << output.text;
  EXPECT_NE(std::string::npos, output.text.find("FIND SONG\n")) << output.text;
  EXPECT_NE(std::string::npos, output.text.find("Search hits: 0\n")) << output.text;
}

// Option 8 takes its answers, the playlist's included, in one step where a script has them
// all at hand already, and one by one where each comes in a read of its own: the same bytes
// either way, whatever the answers, a playlist that is not there, an end of input among them
// and a line longer than the console's buffer included.
TEST(ConsoleTest, AnAddCommandReadsTheSameInOneStepAsOneByOne) {
  const std::string kLongTitle(20000, 't');
  const std::string kSessions[] = {
      "8\n0\nNew\nBand\n0 3 45\n1\n0\n0\n",
      "8\n0\nOne\nBand\n1 2 3\n8\n0\nOne\nOther\n0 0 1\n0\n",  // a duplicate
      "8\n0\n\nBand\n1\n8\n0\nT\n\n1\n8\n0\nT\nA\nsoon\n0\n",  // empty, empty, no time
      "8\n0\n" + kLongTitle + "\nBand\n0 1 0\n1\n0\n0\n",
      "8\n0\nNew\nBand\n0 1 0",        // the last answer without its line feed
      "8\n0\nNew\nBand\n",             // the input ends at the time
      "8\n0\nNew\n",                   // at the artist
      "8\n5\n0\nNew\nBand\n1\n0\n",    // a playlist that is not there, then one that is
      "8\nx\n\n0\nNew\nBand\n1\n0\n",  // no number, twice
  };
  for (const std::string& session : kSessions) {
    SCOPED_TRACE(session.substr(0, 40));
    std::string out[2];
    for (const bool oneByOne : {false, true}) {
      std::vector<std::string> reads;
      if (oneByOne) {
        for (std::size_t at = 0; at < session.size();) {
          const std::size_t feed = std::min(session.find('\n', at), session.size() - 1);
          reads.push_back(session.substr(at, feed + 1 - at));
          at = feed + 1;
        }
      } else {
        reads.push_back(session);
      }
      std::istringstream starter("One\nBand\n60\n");
      ChunkedInput typed(reads);
      std::ostringstream output;
      PosixFileSystem files;
      Exporter exporter(files, runningProcess());
      {
        Console console(typed, *output.rdbuf(), {false, false});
        runCatalogue(starter, exporter);
      }
      out[oneByOne ? 1 : 0] = output.str();
    }
    EXPECT_TRUE(sameBytes(out[1], out[0]));
    EXPECT_NE(std::string::npos, out[0].find("Title: Artist: ")) << out[0].substr(0, 600);
  }
}

// Writes to a terminal; the first flush, which shows the question, is followed at once by a
// continuation after a stop (Ctrl-Z, then fg), before the read could wait, and then by the
// answer.
class ContinuedOnceShown : public std::streambuf {
 public:
  ContinuedOnceShown(int terminal, int answer) : terminal(terminal), answer(answer) {}

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    return ::write(terminal, data, static_cast<std::size_t>(size));
  }
  int sync() override {
    if (answer >= 0) {
      ::kill(::getpid(), SIGCONT);
      if (::write(answer, "x\n", 2) != 2) ::_exit(100);
      answer = -1;
    }
    return 0;
  }

 private:
  int terminal;
  int answer;
};

// Stopped and continued just after the question shows, before the read waits: the shell's
// lines have pushed it away, so its last line is drawn again, once. The console runs as a
// job in the foreground of a terminal of its own, below a session leader, as under a shell.
TEST(ConsoleTest, AStopJustAfterTheQuestionShowsDrawsItAgain) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_LE(0, master);
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  const std::string name = ::ptsname(master);
  const pid_t shell = ::fork();
  ASSERT_LE(0, shell);
  if (shell == 0) {
    ::setsid();
    const int terminal = ::open(name.c_str(), O_RDWR);
    if (terminal < 0) ::_exit(120);
    ::signal(SIGTTOU, SIG_IGN);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      if (::tcsetpgrp(terminal, ::getpid()) != 0 || ::dup2(terminal, STDOUT_FILENO) < 0) {
        ::_exit(121);
      }
      catchTerminationSignals();
      int line[2];
      if (::pipe(line) != 0) ::_exit(122);
      DescriptorSource typed(line[0]);
      ContinuedOnceShown shown(terminal, line[1]);
      Console console(typed, shown, {true, true});
      ::_exit(promptForLine("Choose one\nQuestion: ") == std::optional<std::string_view>("x")
                  ? 0
                  : 123);
    }
    ::setpgid(job, job);
    ::close(terminal);
    const int status = waitWithin(job, std::chrono::seconds(10));
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
  }
  const int status = waitWithin(shell, std::chrono::seconds(20));
  const std::string screen = readToEnd(master);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(2, countOf(screen, "Question: ")) << screen;
  EXPECT_EQ(1, countOf(screen, "Choose one")) << screen;
}

}  // namespace
