/*
 * Marks off a run of digits by hand and only then converts it with std::from_chars, so the
 * conversion sees nothing but digits and can fail in one way only, by overflow.
 */
#include "text/leading_number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

// The characters formatted input skips as white space.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ScannedNumber scanNumber(std::string_view text, std::size_t from) {
  ScannedNumber number;
  std::size_t at = from;
  while (at < text.size() && isBlank(text[at])) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    number.negative = text[at] == '-';
    ++at;
  }
  const std::size_t digits = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  if (at == digits) return number;
  number.found = true;
  number.end = at;
  const auto [end, error] =
      std::from_chars(text.data() + digits, text.data() + at, number.magnitude);
  (void)end;
  // On overflow std::from_chars leaves its output untouched, so 18446744073709551616 would read as
  // 0 without this; `end` still lies past all the digits.
  if (error == std::errc::result_out_of_range) {
    number.magnitude = std::numeric_limits<std::uint64_t>::max();
  }
  return number;
}
