#include "console/console.h"

#include <unistd.h>

#include <iostream>
#include <new>

#include "console/abandoned_command.h"
#include "platform/signals.h"

namespace {
Console* active = nullptr;  // the console that now owns the standard streams
}  // namespace

Console::Terminals Console::Terminals::ofStandardStreams() {
  return Terminals{::isatty(STDIN_FILENO) != 0, ::isatty(STDOUT_FILENO) != 0};
}

Console::Console(std::streambuf& in, std::streambuf& out, Terminals terminals)
    : previousIn(std::cin.rdbuf(&in)), previousOut(std::cout.rdbuf(&out)), answer(terminals) {
  std::cin.clear();
  std::cout.clear();
  std::cin.tie(nullptr);  // flushing before a read is promptForLine's to decide
  // At a terminal, Ctrl-D ends the input for one read only: the user is still there.
  lines.readFrom(&in, /*endIsFinal=*/!answer.input);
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

namespace {

// Serves show() and promptForLine(); here in one unit, the compiler folds it into the prompt,
// which every command goes through several times.
void putOut(std::string_view text) {
  std::streambuf* const out = std::cout.rdbuf();
  out->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  // A terminal shows every write at once.
  if (active != nullptr && active->terminals().output) out->pubsync();
}

// Throws Interrupted after a Ctrl-C: neither the line just read nor anything typed after it
// answers a question any more.
void takeAnyInterrupt(LineReader& lines) {
  if (!takeInterrupt()) return;
  lines.dropWaiting();
  throw Interrupted();
}

}  // namespace

void show(std::string_view text) { putOut(text); }

bool inputIsATerminal() { return active != nullptr && active->terminals().input; }

void Console::showPendingPromptAgain() const {
  if (pendingPrompt.empty() || !answer.output) return;
  // Only in the terminal's foreground: a job continued in the background stays quiet.
  if (::tcgetpgrp(STDOUT_FILENO) != ::getpgrp()) return;
  // Only where a shell shares the terminal: a program that leads its own session (as under
  // rlwrap, which gives it a terminal of its own, stops and continues it, and draws the
  // question again itself) has the terminal to itself, and nobody has written over the line.
  if (::getsid(0) == ::getpid()) return;
  // What the stop pushed off the screen is the line the answer goes on: the prompt after its
  // last line break.
  const std::size_t lineStart = pendingPrompt.rfind('\n');
  const std::string_view question =
      lineStart == std::string_view::npos ? pendingPrompt : pendingPrompt.substr(lineStart + 1);
  const ssize_t ignored = ::write(STDOUT_FILENO, question.data(), question.size());
  static_cast<void>(ignored);
}

std::optional<std::string_view> promptForLine(std::string_view text) {
  // A terminal shows the question as it is written: a stop from then on pushes it away, and
  // one before it needs nothing drawn again, since the question is still to come.
  if (active != nullptr && active->terminals().output) {
    onContinuedWhileReading([] {
      if (active != nullptr) active->showPendingPromptAgain();
    });
  }
  putOut(text);
  if (active == nullptr) return std::nullopt;  // no console: no input either
  // A line already at hand is the answer at once: nothing waits, so output may gather a
  // little longer and nothing needs showing again.
  const std::optional<std::string_view> line = active->lines.nextAtHand();
  if (!line) return active->awaitAnswer(text);
  takeAnyInterrupt(active->lines);
  return line;
}

// Folded into promptForAnswers, whose callers give a fixed count: a script's add command then
// takes its four answers in straight-line code, as cheaply as by hand.
[[gnu::always_inline]] inline bool Console::takeAtHand(const std::string_view* questions,
                                                       std::size_t at, std::size_t count,
                                                       std::string_view* answers,
                                                       ChoiceCheck* first) {
  if (answer.input || answer.output || !lines.peekLinesAtHand(answers + at, count - at)) {
    return false;
  }
  if (at == 0 && first != nullptr && !first->accepts(answers[0])) return false;
  // Nothing waits between them, so the questions gather as they would one by one.
  for (std::size_t i = at; i < count; ++i) putOut(questions[i]);
  lines.takeThrough(answers[count - 1]);
  return true;
}

namespace {

// A command's first question when it is a choice: asked until `first` takes the answer; false
// at the end of input.
bool askUntilTaken(std::string_view question, ChoiceCheck& first) {
  for (;;) {
    std::optional<std::string_view> line;
    try {
      line = promptForLine(question);
    } catch (const std::bad_alloc&) {
      // The answer was too long to hold and is gone; the next line answers the same question.
      reportOutOfMemory();
      question = first.again;
      continue;
    }
    if (!line) return false;
    if (first.accepts(*line)) return true;
    question = first.refused;
  }
}

// One answer read on its own: empty at the end of input, and empty with `dropped` set when
// it is too long to hold, or to keep in `room` (null: it is the last, a view is enough).
std::string_view readOneAnswer(std::string_view question, std::string* room, bool& dropped) {
  std::string_view line;
  try {
    line = promptForLine(question).value_or("");
  } catch (const std::bad_alloc&) {
    dropped = true;
  }
  if (room == nullptr) return line;
  try {
    room->clear();  // then a plain append: the room is there from earlier answers
    room->append(line);
  } catch (const std::bad_alloc&) {
    dropped = true;  // read, but too long to keep
    room->clear();
  }
  return *room;
}

}  // namespace

bool promptForAnswers(const std::string_view* questions, std::size_t count,
                      std::string_view* answers, std::string* room, bool& dropped,
                      ChoiceCheck* first) {
  if (count == 0) return true;
  if (active != nullptr && active->takeAtHand(questions, 0, count, answers, first)) return true;
  std::size_t at = 0;
  if (first != nullptr) {
    if (!askUntilTaken(questions[0], *first)) return false;
    // The rest may have come with the choice.
    at = 1;
    if (at == count ||
        (active != nullptr && active->takeAtHand(questions, at, count, answers, first))) {
      return true;
    }
  }
  for (; at < count; ++at) {
    answers[at] = readOneAnswer(questions[at], at + 1 < count ? &room[at] : nullptr, dropped);
  }
  return true;
}

std::optional<std::string_view> Console::awaitAnswer(std::string_view question) {
  // The question is pending for as long as it waits for its answer.
  struct Pending {
    explicit Pending(Console& console, std::string_view text) : console(console) {
      console.pendingPrompt = text;
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { console.pendingPrompt = {}; }
    Console& console;
  } pending(*this, question);
  std::optional<std::string_view> line;
  bool dropped = false;
  try {
    // What is written must show before we could wait for the user.
    line = lines.next([] { std::cout.flush(); });
  } catch (const std::bad_alloc&) {
    dropped = true;
  }
  takeAnyInterrupt(lines);
  if (dropped) throw std::bad_alloc();
  // A terminal's end of input leaves the cursor after the question, the line unended: it is
  // ended now, so that what comes next, or the shell's prompt, starts a line of its own.
  if (!line && answer.input) putOut("\n");
  return line;
}

bool isYes(std::string_view answer) {
  constexpr std::string_view kYes = "yes";
  if (answer.size() != 1 && answer.size() != kYes.size()) return false;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    if ((answer[i] | 0x20) != kYes[i]) return false;  // ASCII letters: | 0x20 is lower case
  }
  return true;
}

std::string prompt(std::string_view text) { return std::string(promptForLine(text).value_or("")); }
