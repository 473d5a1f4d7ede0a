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
