#include "console/console.h"

#include <unistd.h>

#include <iostream>
#include <new>

#include "platform/signals.h"
#include "text/line_reader.h"

namespace {
const Console* active = nullptr;  // the console that now owns the standard streams
}  // namespace

Console::Terminals Console::Terminals::ofStandardStreams() {
  return Terminals{::isatty(STDIN_FILENO) != 0, ::isatty(STDOUT_FILENO) != 0};
}

Console::Console(std::streambuf& in, std::streambuf& out, Terminals terminals)
    : previousIn(std::cin.rdbuf(&in)), previousOut(std::cout.rdbuf(&out)), answer(terminals) {
  std::cin.clear();
  std::cout.clear();
  std::cin.tie(nullptr);  // flushing before a read is readLine's to decide
  if (answer.output) {
    std::cout << std::unitbuf;
  } else {
    std::cout << std::nounitbuf;
  }
  interruptCommandsOnSigint(answer.input);
  active = this;
}

Console::~Console() {
  std::cout.flush();
  std::cout << std::nounitbuf;
  std::cin.rdbuf(previousIn);
  std::cout.rdbuf(previousOut);
  std::cin.clear();
  std::cout.clear();
  interruptCommandsOnSigint(false);
  active = nullptr;
}

std::optional<std::string> readLine() {
  // What is written must show before we could wait for the user; while more input is already
  // at hand, output may gather a little longer.
  if (std::cin.rdbuf()->in_avail() <= 0) std::cout.flush();
  std::string line;
  const bool read = readWholeLine(std::cin, line);
  if (takeInterrupt()) {
    // Neither the line nor anything typed after it answers a question any more.
    std::cin.clear();
    const std::streamsize typedAhead = std::cin.rdbuf()->in_avail();
    if (typedAhead > 0) std::cin.ignore(typedAhead);
    throw Interrupted();
  }
  if (!read) return std::nullopt;
  return line;
}

namespace {

// The question waiting for its answer, shown again when the program is continued after a stop
// (Ctrl-Z, then fg), where the shell's own lines have since pushed it off the line.
std::string_view pendingPrompt;

void showPendingPromptAgain() {
  if (pendingPrompt.empty() || active == nullptr || !active->terminals().output) return;
  // Only in the terminal's foreground: a job continued in the background stays quiet.
  if (::tcgetpgrp(STDOUT_FILENO) != ::getpgrp()) return;
  const ssize_t ignored = ::write(STDOUT_FILENO, pendingPrompt.data(), pendingPrompt.size());
  static_cast<void>(ignored);
}

// Sets the pending prompt for as long as it waits for its answer.
class Pending {
 public:
  explicit Pending(std::string_view text) {
    pendingPrompt = text;
    onContinuedWhileReading(showPendingPromptAgain);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() { pendingPrompt = {}; }
};

}  // namespace

std::optional<std::string> promptForLine(std::string_view text) {
  std::cout << text;
  const Pending pending(text);
  return readLine();
}

std::string prompt(std::string_view text) { return promptForLine(text).value_or(""); }

std::string promptReadingOn(std::string_view text, bool& dropped) {
  try {
    return prompt(text);
  } catch (const std::bad_alloc&) {
    dropped = true;
    return std::string();
  }
}
