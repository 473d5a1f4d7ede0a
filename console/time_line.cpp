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

// The usual line in one pass: three numbers of digits alone, at most nine each, so that 32 bits
// hold each and 64 the total, the first at the start of the line and each other after spaces.
// False for any other line, which the general reading then takes.
bool readPlainTimeLine(std::string_view line, std::int32_t (&fields)[3]) {
  const char* at = line.data();
  const char* const end = at + line.size();
  for (int field = 0; field < 3; ++field) {
    if (field > 0) {
      if (at == end || *at != ' ') return false;
      do {
        ++at;
      } while (at != end && *at == ' ');
    }
    const char* const first = at;
    std::uint32_t value = 0;
    for (; at != end && static_cast<unsigned char>(*at - '0') < 10 && at - first < 9; ++at) {
      value = value * 10 + static_cast<std::uint32_t>(*at - '0');
    }
    if (at == first || (at != end && static_cast<unsigned char>(*at - '0') < 10)) return false;
    fields[field] = static_cast<std::int32_t>(value);
  }
  return true;
}

}  // namespace

std::optional<Time> readTimeLine(std::string_view line) {
  std::int32_t plain[3];
  if (readPlainTimeLine(line, plain)) {
    const std::int64_t total =
        std::int64_t{plain[0]} * 3600 + std::int64_t{plain[1]} * 60 + plain[2];
    if (total > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return Time(plain[0], plain[1], plain[2]);
  }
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
