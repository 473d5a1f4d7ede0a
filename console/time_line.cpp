#include "console/time_line.h"

#include <cstdint>
#include <limits>
#include <sstream>

std::optional<Time> readTimeLine(const std::string& line) {
  std::istringstream ss(line);
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  // Formatted extraction fails on a missing field, on a non-number and on a number beyond
  // 32 bits alike.
  if (!(ss >> hours >> minutes >> seconds)) return std::nullopt;
  const std::int64_t total =
      std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + std::int64_t{seconds};
  if (total < std::numeric_limits<std::int32_t>::min() ||
      total > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return Time(hours, minutes, seconds);
}
