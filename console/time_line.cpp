#include "console/time_line.h"

#include <cstdint>
#include <limits>

#include "text/leading_number.h"

namespace {

// The next whole number of the line, if it fits in 32 bits; `at` moves past it.
bool nextField(std::string_view line, std::size_t& at, std::int32_t& field) {
  const ScannedNumber number = scanNumber(line, at);
  const std::optional<std::int32_t> value = signedValue<std::int32_t>(number);
  if (!value) return false;
  field = *value;
  at = number.end;
  return true;
}

}  // namespace

std::optional<Time> readTimeLine(std::string_view line) {
  std::size_t at = 0;
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  if (!nextField(line, at, hours) || !nextField(line, at, minutes) ||
      !nextField(line, at, seconds)) {
    return std::nullopt;
  }
  const std::int64_t total =
      std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + std::int64_t{seconds};
  if (total < std::numeric_limits<std::int32_t>::min() ||
      total > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return Time(hours, minutes, seconds);
}
