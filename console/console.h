#pragma once

#include <exception>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

#include "text/line_reader.h"

class ChoiceCheck;  // below

// The one owner of the console. While it lives, std::cin reads from `in` and std::cout writes
// to `out`; told whether each is a terminal, it alone decides what follows from that:
// - output is flushed before every read that could wait (promptForLine below), and at a terminal
//   every line as soon as it is written (std::unitbuf, which BlockWriter heeds as well);
// - at an input terminal, Ctrl-C abandons the command in progress (Interrupted, below), and
//   an end of input (Ctrl-D) is the end of one read only: the next read waits for the user,
//   and the line the cursor was left on is ended at once;
// - at an output terminal, the prompt a read waits on is shown again when the program is
//   continued after a stop (Ctrl-Z, then fg) by the shell it shares the terminal with; not
//   when it leads its own session (as under rlwrap, which draws the prompt again itself).
// That no text can command the terminal is the output buffer's own business
// (platform/descriptor_sink.h), given the same answer. The program makes one Console over its
// standard descriptors, a test one over strings, with the answer it wants.
class Console {
 public:
  struct Terminals {
    bool input = false;
    bool output = false;
    // The answer for the process's own standard input and output.
    static Terminals ofStandardStreams();
  };

  Console(std::streambuf& in, std::streambuf& out, Terminals terminals);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  // Flushes what is left and gives the streams back their own buffers.
  ~Console();

  Terminals terminals() const { return answer; }

 private:
  // The reads and writes below are this console's; they reach it as the one now active.
  friend std::optional<std::string_view> promptForLine(std::string_view text);
  friend bool promptForAnswers(const std::string_view* questions, std::size_t count,
                               std::string_view* answers, std::string* room, bool& dropped,
                               ChoiceCheck* first);
  friend void show(std::string_view text);

  // The answers to questions[at] onwards, where a script has them all at hand already: their
  // questions written and their lines taken in one step, and true; else nothing, and false.
  bool takeAtHand(const std::string_view* questions, std::size_t at, std::size_t count,
                  std::string_view* answers, ChoiceCheck* first);

  // Shows the question a read waits on again, where a stop and a shell's lines pushed it away.
  void showPendingPromptAgain() const;
  // The answer to `question` when it is not at hand yet: output is flushed, and the question
  // is pending while the read waits. Kept out of the prompt, whose usual way is short.
  [[gnu::noinline]] std::optional<std::string_view> awaitAnswer(std::string_view question);

  std::streambuf* previousIn;
  std::streambuf* previousOut;
  Terminals answer;
  LineReader lines;                // standard input's lines, through a buffer of its own
  std::string_view pendingPrompt;  // the question a read now waits on, if any
};

// A Ctrl-C at a terminal asked for the command in progress to be abandoned. Thrown by the
// reads below, in place of the line; whatever had been typed and not yet read is dropped.
// Caught where console/abandoned_command.h says.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// Whether standard input is a terminal: a person at a keyboard, who may type Ctrl-D or a
// stray Enter and still be there to answer.
bool inputIsATerminal();

// Console input is read one whole line at a time: everything up to the line feed, which is
// consumed and dropped. Nothing is trimmed, a carriage return included, and there is no length
// limit but memory: a line too long to hold is read to its end and dropped, and std::bad_alloc
// tells the caller so; the next read starts at the next line. Lines are read through the
// console's own buffer and handed out as views into it, valid until the next read; only a line
// longer than that buffer takes memory, so a failure always means that the line was read and
// dropped.

// Writes `text` and reads the answer; the prompt is flushed before the read could wait, so
// the user sees it. What comes after the last line break of `text` is the question, which a
// terminal shows again after a stop.
// Once standard input has ended the answer is std::nullopt; at a terminal, for this read only.
std::optional<std::string_view> promptForLine(std::string_view text);

// As promptForLine, where the end of input counts as an empty answer, kept as a string.
std::string prompt(std::string_view text);

// A question asked again until its answer is taken, as a playlist's question is: `accepts`
// says whether an answer is, keeping what it needs of it. Before each new try the console
// writes `refused` after an answer not taken, or "Error: Not enough memory." and `again` after
// one too long to hold.
class ChoiceCheck {
 public:
  ChoiceCheck(std::string_view refused, std::string_view again) : refused(refused), again(again) {}
  virtual bool accepts(std::string_view answer) = 0;

  const std::string_view refused;
  const std::string_view again;

 protected:
  ~ChoiceCheck() = default;
};

// A command's `count` questions, each written and its line read as its answer before any
// answer is judged: where neither standard input nor output is a terminal and every answer is
// at hand already (a script's), in one step, writing the very bytes that one by one would;
// otherwise one by one. Each answer is a view valid until the next read, those read one by one
// before the last copied into `room[i]` first (its room used again), so that all last as long.
// The end of input, or a line too long to hold (which sets `dropped`), gives an empty answer,
// and the command reads on. With `first`, the first question is a choice, asked until `first`
// takes its answer, which is then not kept; the end of input there ends the questions, and the
// answer is false. True otherwise.
bool promptForAnswers(const std::string_view* questions, std::size_t count,
                      std::string_view* answers, std::string* room, bool& dropped,
                      ChoiceCheck* first = nullptr);

// Whether `answer` is y or yes, in any case: the one answer that lets a question's risk be
// taken.
bool isYes(std::string_view answer);

// Writes `text` to standard output as inserting it into std::cout would, without the costs
// of a formatted insertion: the menu, every prompt and every message go out through here; only
// a playlist's table (Playlist::print) and the loader's lines are written through std::cout
// itself.
void show(std::string_view text);
