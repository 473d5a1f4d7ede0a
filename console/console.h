#pragma once

#include <exception>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

// The one owner of the console. While it lives, std::cin reads from `in` and std::cout writes
// to `out`, and it alone knows whether each is a terminal and what follows from that:
// - output is flushed before every read that could wait (readLine below), and at a terminal
//   every line as soon as it is written (std::unitbuf, which BlockWriter heeds as well);
// - at an input terminal, Ctrl-C abandons the command in progress (Interrupted, below);
// - at an output terminal, the prompt a read waits on is shown again when the program is
//   continued after a stop (Ctrl-Z, then fg).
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
  std::streambuf* previousIn;
  std::streambuf* previousOut;
  Terminals answer;
};

// A Ctrl-C at a terminal asked for the command in progress to be abandoned. Thrown by the
// reads below, in place of the line; whatever had been typed and not yet read is dropped.
// Caught where console/out_of_memory.h says.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// Console input is read one whole line at a time: everything up to the line feed, which is
// consumed and dropped. Nothing is trimmed, a carriage return included, and there is no length
// limit but memory: a line too long to hold is read to its end and dropped, and std::bad_alloc
// tells the caller so; the next read starts at the next line. Nothing here allocates but the
// line itself, so a failure always means that the line was read and dropped.

// The next line of standard input, or std::nullopt once standard input has ended. Standard
// output is flushed first unless more input is already waiting to be read. Throws Interrupted
// after a Ctrl-C.
std::optional<std::string> readLine();

// Writes `text` without a line break and reads the answer; the prompt is flushed before the
// read could wait, so the user sees it.
// Once standard input has ended the answer is std::nullopt.
std::optional<std::string> promptForLine(std::string_view text);

// As promptForLine, where the end of input counts as an empty answer.
std::string prompt(std::string_view text);

// As prompt, for a command that reads all its answers before it judges any: a dropped line
// gives an empty answer and sets `dropped`, and the command reads on.
std::string promptReadingOn(std::string_view text, bool& dropped);
