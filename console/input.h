#pragma once

#include <optional>
#include <string>

// Console input is read one whole line at a time: everything up to the line feed, which is
// consumed and dropped. Nothing is trimmed, a carriage return included, and there is no length
// limit.

// The next line of standard input, or std::nullopt once standard input has ended. Standard
// output is flushed first unless more input is already waiting to be read.
std::optional<std::string> readLine();

// Writes `text` without a line break and reads the answer; the prompt is flushed before the
// read could wait, so the user sees it.
// Once standard input has ended the answer is std::nullopt.
std::optional<std::string> promptForLine(const std::string& text);

// As promptForLine, where the end of input counts as an empty answer.
std::string prompt(const std::string& text);
