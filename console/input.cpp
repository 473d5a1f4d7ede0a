#include "console/input.h"

#include <iostream>

std::optional<std::string> readLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

std::optional<std::string> promptForLine(const std::string& text) {
  std::cout << text << std::flush;
  return readLine();
}

std::string prompt(const std::string& text) { return promptForLine(text).value_or(""); }
