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
  std::int32_t fields[3] = {};          // hours, minutes, seconds
  for (std::int32_t& field : fields) {  // one call site, so that the scan is inlined
    if (!nextField(line, at, field)) return std::nullopt;
  }
  const auto [hours, minutes, seconds] = fields;
  const std::int64_t total =
      std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + std::int64_t{seconds};
  if (total < std::numeric_limits<std::int32_t>::min() ||
      total > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return Time(hours, minutes, seconds);
}
