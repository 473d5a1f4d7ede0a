#include "model/time.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

inline std::int32_t clamped(std::int64_t value) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

constexpr std::int64_t kFieldMin = std::numeric_limits<std::int32_t>::min();

// Seconds of 60 or more carry into the minutes, then minutes of 60 or more into the hours, in
// whole sixties. A negative field stays as it is, unless 32 bits cannot hold it: then its
// whole sixties go to the next field up (negative too), so a sum is never cut short.
inline Time carried(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
  if (seconds >= 60 || seconds < kFieldMin) {
    minutes += seconds / 60;  // the quotient and remainder keep the sign of the seconds
    seconds %= 60;
  }
  if (minutes >= 60 || minutes < kFieldMin) {
    hours += minutes / 60;
    minutes %= 60;
  }
  Time time;
  time.hours = clamped(hours);
  time.minutes = clamped(minutes);
  time.seconds = clamped(seconds);
  return time;
}

}  // namespace

Time::Time(std::int32_t seconds) : Time(0, 0, seconds) {}

Time::Time(std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
  *this = carried(hours, minutes, seconds);
}

Time Time::operator+(Time other) const {
  return carried(std::int64_t{hours} + other.hours, std::int64_t{minutes} + other.minutes,
                 std::int64_t{seconds} + other.seconds);
}

std::int32_t Time::toSeconds() const { return clamped(exactSeconds()); }

std::int64_t Time::exactSeconds() const {
  return std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
}

Time Time::fromExactSeconds(std::int64_t seconds) { return carried(0, 0, seconds); }

char* writeTimeText(char* at, const Time& time) {
  at = std::to_chars(at, at + 11, time.hours).ptr;
  *at++ = ':';
  at = std::to_chars(at, at + 11, time.minutes).ptr;
  *at++ = ':';
  return std::to_chars(at, at + 11, time.seconds).ptr;
}
