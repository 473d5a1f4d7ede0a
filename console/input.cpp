#include "console/input.h"

#include <iostream>
#include <new>

#include "files/line_reader.h"
#include "platform/signals.h"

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

std::optional<std::string> promptForLine(std::string_view text) {
  std::cout << text;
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
