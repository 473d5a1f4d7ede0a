#include "console/input.h"

#include <iostream>

std::optional<std::string> readLine() {
  // What is written must show before we could wait for the user; while more input is already
  // at hand, output may gather a little longer.
  if (std::cin.rdbuf()->in_avail() <= 0) std::cout.flush();
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

std::optional<std::string> promptForLine(const std::string& text) {
  std::cout << text;
  return readLine();
}

std::string prompt(const std::string& text) { return promptForLine(text).value_or(""); }
