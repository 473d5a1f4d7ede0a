#include "console/time_line.h"

#include <cstdint>
#include <limits>

#include "model/leading_number.h"

namespace {

// The next whole number of the line, if it fits in 32 bits; `at` moves past it.
bool nextField(std::string_view line, std::size_t& at, std::int32_t& field) {
  const ScannedNumber number = scanNumber(line, at);
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (!number.found || number.magnitude > kMax + (number.negative ? 1 : 0)) return false;
  field = number.negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(number.magnitude))
                          : static_cast<std::int32_t>(number.magnitude);
  at = number.end;
  return true;
}

}  // namespace

std::optional<Time> readTimeLine(const std::string& line) {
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
