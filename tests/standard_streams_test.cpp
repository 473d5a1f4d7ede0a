// The real program with standard input and output that are not the plain file or terminal a
// session usually has: closed, a folder, a reset connection, non-blocking, a reader that reads
// slowly or goes away, and a start under a tight memory limit. Each must end as the end of
// input ends a session, or run the session to its end, never spin or die.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_util.h"

namespace {

const char kStart[] =
    "Loading play list from Metal.txt...\n"
    "\nNUMBER OF PLAY LISTS: 1\nMENU\n1 - Print play list contents\n2 - Sort play list by title\n"
    "3 - Sort play list by artist\n4 - Find a song from all play lists\n"
    "5 - Remove a song from a play list\n6 - Move songs to another play list\n"
    "7 - Create a play list\n8 - Add a song to a play list\n9 - Write all play lists to file\n"
    "0 - Exit\nOption: ";

class StandardStreams : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder / "Metal.txt") << "Paranoid\nBlack Sabbath\n168\nOne\nMetallica\n446\n";
  }

  // Starts the program in the scratch folder; `prepare` runs in the child just before, to set
  // up its descriptors. Standard error is dropped.
  pid_t start(const std::function<void()>& prepare) const {
    return startProgram(CATALOGUE_BINARY, folder, prepare);
  }

  // The child's wait status; a child still running after 30 s is killed and fails the test.
  static int finish(pid_t child) {
    const int status = waitWithin(child, std::chrono::seconds(30));
    if (status == -1) ADD_FAILURE() << "no end within 30 s";
    return status;
  }

  // Standard input from file `in`, standard output into file `out`, both in the folder.
  std::function<void()> files(const std::string& in, const std::string& out) const {
    return [in = (folder / in).string(), out = (folder / out).string()] {
      const int input = ::open(in.c_str(), O_RDONLY);
      const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0) ::_exit(126);
    };
  }

  // What the program writes for `input` from a plain file into a plain file.
  std::string reference(const std::string& input) {
    std::ofstream(folder / "reference-in", std::ios::binary) << input;
    const int status = finish(start(files("reference-in", "reference-out")));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return readFile(folder / "reference-out");
  }

  const TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
};

bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A reset connection on standard input: the other end has sent an answer and then a reset.
int resetConnection() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0 || client < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return -1;
  }
  const int server = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  if (server < 0) return -1;
  const linger abort{1, 0};  // closing with a zero linger sends a reset
  ::setsockopt(server, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(server);
  // The reset has arrived once the socket shows an error.
  pollfd arrived{client, POLLIN, 0};
  if (::poll(&arrived, 1, 10000) != 1 || (arrived.revents & (POLLERR | POLLHUP)) == 0) return -1;
  return client;
}

TEST_F(StandardStreams, InputThatCannotBeReadIsTheEndOfInput) {
  struct Case {
    const char* name;
    std::function<int()> open;  // the descriptor to give as standard input, or -2 for none
  };
  const Case cases[] = {
      {"closed", [] { return -2; }},
      {"a folder", [this] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); }},
      {"a reset connection", resetConnection},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const int descriptor = row.open();
    if (descriptor == -2 && emulator() != nullptr) {
      // binfmt_misc hands the emulator the program on the lowest free descriptor: 0 here.
      std::cout << row.name << ": skipped, " << emulator() << " is given the program as fd 0\n";
      continue;
    }
    ASSERT_NE(-1, descriptor);
    const std::string out = (folder / "out").string();
    const int status = finish(start([&] {
      const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (output < 0 || ::dup2(output, 1) < 0) ::_exit(126);
      if (descriptor == -2) {
        ::close(0);
      } else if (::dup2(descriptor, 0) < 0) {
        ::_exit(126);
      }
    }));
    if (descriptor >= 0) ::close(descriptor);
    EXPECT_TRUE(exitedWithZero(status));
    EXPECT_EQ(kStart, readFile(out));
  }
}

TEST_F(StandardStreams, NonBlockingInputIsWaitedFor) {
  const std::string first = "4\nParanoid\n";
  const std::string second = "1\n0\n0\n";
  const std::string expected = reference(first + second);
  int toProgram[2];
  ASSERT_EQ(0, ::pipe(toProgram));
  // The flag belongs to the pipe, so the program's end is non-blocking too.
  ASSERT_EQ(0, ::fcntl(toProgram[0], F_SETFL, O_NONBLOCK));
  const std::string out = (folder / "out").string();
  const pid_t child = start([&] {
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || ::dup2(output, 1) < 0 || ::dup2(toProgram[0], 0) < 0) ::_exit(126);
    ::close(toProgram[1]);
  });
  ::close(toProgram[0]);
  // The program finds nothing to read at first, and again between the two parts.
  ASSERT_TRUE(waitUntilAsleep(child));
  ASSERT_EQ(static_cast<ssize_t>(first.size()), ::write(toProgram[1], first.data(), first.size()));
  ASSERT_TRUE(waitUntilAsleep(child));
  ASSERT_EQ(static_cast<ssize_t>(second.size()),
            ::write(toProgram[1], second.data(), second.size()));
  ::close(toProgram[1]);
  EXPECT_TRUE(exitedWithZero(finish(child)));
  EXPECT_EQ(expected, readFile(out));
}

TEST_F(StandardStreams, NonBlockingOutputToASlowReaderGetsEverything) {
  std::string input;
  for (int i = 0; i < 600; ++i) input += "1\n0\n";  // far more than a pipe holds
  input += "0\n";
  const std::string expected = reference(input);
  ASSERT_GT(expected.size(), 256U << 10);
  std::ofstream(folder / "in", std::ios::binary) << input;
  int fromProgram[2];
  ASSERT_EQ(0, ::pipe(fromProgram));
  ASSERT_EQ(0, ::fcntl(fromProgram[1], F_SETFL, O_NONBLOCK));
  const std::string in = (folder / "in").string();
  const pid_t child = start([&] {
    const int input = ::open(in.c_str(), O_RDONLY);
    if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(fromProgram[1], 1) < 0) ::_exit(126);
    ::close(fromProgram[0]);
  });
  ::close(fromProgram[1]);
  std::string got;
  char buffer[8192];
  ASSERT_TRUE(waitUntilAsleep(child));  // the pipe fills up first
  for (;;) {
    const ssize_t read = ::read(fromProgram[0], buffer, sizeof buffer);
    if (read <= 0) break;
    got.append(buffer, static_cast<std::size_t>(read));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::close(fromProgram[0]);
  EXPECT_TRUE(exitedWithZero(finish(child)));
  EXPECT_EQ(expected.size(), got.size());
  EXPECT_TRUE(expected == got);
}

TEST_F(StandardStreams, AReaderThatGoesAwayEndsNothing) {
  std::string input;
  for (int i = 0; i < 100; ++i) input += "1\n0\n";
  input += "9\nout.txt\n0\n";  // an export after output has long been failing
  std::ofstream(folder / "in", std::ios::binary) << input;
  int fromProgram[2];
  ASSERT_EQ(0, ::pipe(fromProgram));
  ::close(fromProgram[0]);  // nobody will ever read
  const std::string in = (folder / "in").string();
  const pid_t child = start([&] {
    const int input = ::open(in.c_str(), O_RDONLY);
    if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(fromProgram[1], 1) < 0) ::_exit(126);
  });
  ::close(fromProgram[1]);
  EXPECT_TRUE(exitedWithZero(finish(child)));
  EXPECT_EQ("List:\tMetal\t0:10:14\nParanoid\nBlack Sabbath\n168\nOne\nMetallica\n446\n\n",
            readFile(folder / "out.txt"));
}

TEST_F(StandardStreams, ClosedOutputIsNeverTakenByTheExportFile) {
  std::ofstream(folder / "in") << "1\n0\n9\nout.txt\n1\n0\n0\n";
  const std::string in = (folder / "in").string();
  EXPECT_TRUE(exitedWithZero(finish(start([&] {
    const int input = ::open(in.c_str(), O_RDONLY);
    if (input < 0 || ::dup2(input, 0) < 0) ::_exit(126);
    ::close(1);
  }))));
  EXPECT_EQ("List:\tMetal\t0:10:14\nParanoid\nBlack Sabbath\n168\nOne\nMetallica\n446\n\n",
            readFile(folder / "out.txt"));
}

// A signal that ends the program ends it while a write of its output waits for a reader that
// does not read: when the pipe was full before any byte moved, and when the wait comes after
// part of the write went through, which a signal then cuts short.
TEST_F(StandardStreams, AnEndingSignalEndsTheProgramWhileItsOutputWaits) {
  std::string songs;
  for (int i = 0; i < 3; ++i)
    songs += "Song " + std::to_string(i) + std::string(100000, 'x') + "\nB\n1\n";
  std::ofstream(folder / "Metal.txt") << songs;
  std::ofstream(folder / "in") << "1\n0\n0\n";
  const std::string in = (folder / "in").string();
  for (const bool fullBefore : {true, false}) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (fullBefore ? ", the pipe full before" : ""));
      int fromProgram[2];
      ASSERT_EQ(0, ::pipe(fromProgram));
      if (fullBefore) {  // the program's first write can move nothing
        ASSERT_EQ(0, ::fcntl(fromProgram[1], F_SETFL, O_NONBLOCK));
        const std::string block(4096, 'f');
        while (::write(fromProgram[1], block.data(), block.size()) > 0) {
        }
        ASSERT_EQ(0, ::fcntl(fromProgram[1], F_SETFL, 0));
      }
      const pid_t child = start([&] {
        const int input = ::open(in.c_str(), O_RDONLY);
        const rlimit noCore{0, 0};
        if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(fromProgram[1], 1) < 0 ||
            ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
          ::_exit(126);
        }
        ::close(fromProgram[0]);
      });
      ::close(fromProgram[1]);
      // The pipe fills; each page read from it lets a waiting write take one more page and wait
      // again, so that the signal cuts short a write that has written some.
      char page[4096];
      for (int i = 0; i < (fullBefore ? 0 : 3); ++i) {
        ASSERT_TRUE(waitUntilAsleep(child));
        ASSERT_EQ(static_cast<ssize_t>(sizeof page), ::read(fromProgram[0], page, sizeof page));
      }
      ASSERT_TRUE(waitUntilAsleep(child));
      ::kill(child, signal);
      const int status = waitWithin(child, std::chrono::seconds(5));
      ::close(fromProgram[0]);
      ASSERT_NE(-1, status) << "still running 5 s after the signal";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    }
  }
}

// Whether SIGINT abandons a command or ends the program is the input's to decide: at a
// terminal a person typed Ctrl-C and the menu comes back, whatever the output is; with input
// from a pipe it ends the program, even when the output is a terminal.
TEST_F(StandardStreams, SigintEndsTheProgramUnlessTheInputIsATerminal) {
  for (const bool inputAtTheTerminal : {true, false}) {
    SCOPED_TRACE(inputAtTheTerminal ? "input a terminal, output a file"
                                    : "input a pipe, output a terminal");
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_LE(0, terminal);
    ASSERT_EQ(0, ::grantpt(terminal));
    ASSERT_EQ(0, ::unlockpt(terminal));
    const std::string slave = ::ptsname(terminal);
    int toProgram[2];
    ASSERT_EQ(0, ::pipe(toProgram));
    const std::string out = (folder / "out").string();
    const pid_t child = start([&] {
      const int pty = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
      const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (pty < 0 || file < 0 || ::dup2(inputAtTheTerminal ? pty : toProgram[0], 0) < 0 ||
          ::dup2(inputAtTheTerminal ? file : pty, 1) < 0) {
        ::_exit(126);
      }
      ::close(toProgram[1]);
    });
    ::close(toProgram[0]);
    // The menu's prompt shows once the program waits at it, its handlers long in place.
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shown.find("Option: ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      if (inputAtTheTerminal) {
        shown = readFile(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
          char block[4096];
          const ssize_t got = ::read(terminal, block, sizeof block);
          if (got > 0) shown.append(block, static_cast<std::size_t>(got));
        }
      }
    }
    ASSERT_NE(std::string::npos, shown.find("Option: "));
    ::kill(child, SIGINT);
    if (inputAtTheTerminal) {
      // The menu once more, on its own line: the Ctrl-C was taken, and the program waits again.
      const auto shownAgain = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (countOf(readFile(out), "Option: ") < 2 &&
             std::chrono::steady_clock::now() < shownAgain) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_EQ(2, countOf(readFile(out), "Option: "));
      EXPECT_TRUE(running(child)) << "a Ctrl-C at the terminal ended the program";
      ASSERT_EQ(2, ::write(terminal, "0\n", 2));
      EXPECT_TRUE(exitedWithZero(finish(child)));
    } else {
      const int status = finish(child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    }
    ::close(toProgram[1]);
    ::close(terminal);
  }
}

// AddressSanitizer reserves far more address space than any such limit allows.
#ifndef CATALOGUE_SANITIZED
TEST_F(StandardStreams, StartsOrSaysWhyUnderAnyMemoryLimit) {
  std::ofstream(folder / "in") << "1\n0\n0\n";
  int ran = 0;
  rlim_t firstLoaded = 0;
  // Every limit from 1 MiB to 24 MiB in 128 KiB steps, and then in 4 KiB steps the 1 MiB after
  // the first at which the libraries could be loaded: the narrow band where the runtime's own
  // start-up allocations fail lies there.
  std::vector<rlim_t> limits;
  for (rlim_t limit = 1 << 20; limit <= (24U << 20); limit += 128 << 10) limits.push_back(limit);
  for (std::size_t i = 0; i < limits.size(); ++i) {
    const rlim_t limit = limits[i];
    SCOPED_TRACE(std::to_string(limit) + " bytes of address space");
    const auto prepare = files("in", "out");
    const int status = finish(start([&] {
      prepare();
      const rlimit bound{limit, limit};
      if (::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(126);
    }));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const std::string output = readFile(folder / "out");
    if (WEXITSTATUS(status) == 127) {  // the loader could not map the program's libraries
      ASSERT_EQ("", output);
      continue;
    }
    if (firstLoaded == 0) {
      firstLoaded = limit;
      for (rlim_t fine = limit - (128 << 10); fine < limit + (1 << 20); fine += 4 << 10) {
        limits.push_back(fine);
      }
    }
    ASSERT_EQ(0, WEXITSTATUS(status));
    ASSERT_TRUE(output.empty() || output.compare(0, 5, "Loadi") == 0 ||
                output == "Error: Not enough memory.\n")
        << output;
    if (output.find("PLAY LIST CONTENTS") != std::string::npos) ++ran;
  }
  EXPECT_GT(ran, 0);  // the largest limits are enough for the whole session
}
#endif

}  // namespace
