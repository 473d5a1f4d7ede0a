#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

// Whole numbers in typed lines are read the way formatted stream input reads them: leading
// white space skipped, an optional sign, then decimal digits up to the first character that
// cannot continue the number; whatever follows is left alone.

struct ScannedNumber {
  bool found = false;  // false: no digits where the number should start
  bool negative = false;
  std::uint64_t magnitude = 0;  // the digits' value, held at the largest value if beyond it
  std::size_t end = 0;          // where the text after the number begins
};

// Scans the number that starts at `from`, after any white space.
ScannedNumber scanNumber(std::string_view text, std::size_t from = 0);

namespace scanning {

// The characters formatted input skips as white space.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace scanning

// Inline: it runs for every number typed, and a call costs as much as a short number.
inline ScannedNumber scanNumber(std::string_view text, std::size_t from) {
  using scanning::isBlank;
  using scanning::isDigit;
  ScannedNumber number;
  std::size_t at = from;
  // Most numbers start with their first digit: blanks and a sign are looked for only if not.
  if (at < text.size() && !isDigit(text[at])) {
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      number.negative = text[at] == '-';
      ++at;
    }
  }
  const std::size_t digits = at;
  // Beyond the largest value the magnitude stays there; below a tenth of it no digit can
  // overflow, so only a number near the top needs the exact test.
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint64_t kSafe = (kLargest - 9) / 10;
  std::uint64_t magnitude = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (magnitude <= kSafe) {
      magnitude = magnitude * 10 + digit;
    } else {
      magnitude = magnitude > (kLargest - digit) / 10 ? kLargest : magnitude * 10 + digit;
    }
  }
  if (at == digits) return number;
  number.found = true;
  number.end = at;
  number.magnitude = magnitude;
  return number;
}

// A scanned number as a signed T, or std::nullopt when there is none or it lies outside T.
template <typename T>
std::optional<T> signedValue(const ScannedNumber& number) {
  static_assert(std::is_signed_v<T> && sizeof(T) <= 4, "32-bit signed integers only");
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if (!number.found || number.magnitude > kMax + (number.negative ? 1 : 0)) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(number.magnitude);
  return static_cast<T>(number.negative ? -magnitude : magnitude);
}

// The whole number at the start of `line` as a T. A line with no number there gives
// `preset`; a number beyond the range of T gives the nearest bound of T. For an unsigned T a
// minus sign negates modulo 2^bits, so -1 reads as the largest value.
template <typename T>
T leadingNumber(std::string_view line, T preset) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "32-bit integers only");
  const ScannedNumber number = scanNumber(line);
  if (!number.found) return preset;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if constexpr (std::is_unsigned_v<T>) {
    if (number.magnitude > kMax) return std::numeric_limits<T>::max();
    const auto value = static_cast<T>(number.magnitude);
    return number.negative ? static_cast<T>(0 - value) : value;
  } else {
    if (const std::optional<T> value = signedValue<T>(number)) return *value;
    return number.negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  }
}
