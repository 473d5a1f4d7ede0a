#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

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
