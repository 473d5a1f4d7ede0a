#pragma once

#include <sstream>
#include <string>

// Reads the whole number at the start of `line` the way formatted stream input does: leading
// white space skipped, an optional sign, then digits up to the first character that cannot
// continue the number; the rest of the line is ignored. A line with no number there gives
// `preset`; a number beyond the range of T gives the nearest bound of T. For an unsigned T a
// minus sign negates modulo 2^bits, so -1 reads as the largest value.
template <typename T>
T leadingNumber(const std::string& line, T preset) {
  std::istringstream stream(line);
  T value = 0;
  if (stream >> value) return value;
  // A failed extraction leaves 0 when there was no number, or the bound it overflowed.
  return value != 0 ? value : preset;
}
