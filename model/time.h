#pragma once

#include <cstddef>
#include <cstdint>

// A running time in hours, minutes and seconds: one song's length, or a playlist's total.
// Every constructor that takes values carries seconds of 60 or more into the minutes and then
// minutes of 60 or more into the hours. A negative field is never carried and never borrows,
// so 0:0:-65 stays 0:0:-65. Carries are worked out in 64 bits. A negative field that 32 bits
// cannot hold gives its whole sixties to the field above, so sums stay exact; only hours
// beyond the 32-bit range are cut to the nearest value.
struct Time {
  Time() = default;
  explicit Time(std::int32_t seconds);
  Time(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

  // Field-wise sum, then carried; toSeconds() of a sum is the sum of the two toSeconds().
  Time operator+(Time other) const;
  // hours x 3600 + minutes x 60 + seconds, clamped to the 32-bit range.
  std::int32_t toSeconds() const;
  // The same, exactly: 64 bits hold it for any fields.
  std::int64_t exactSeconds() const;
  // The time of `seconds` in all, carried as Time(seconds) carries; only a field that cannot
  // hold its value takes the nearest one.
  static Time fromExactSeconds(std::int64_t seconds);

  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
};

// The longest text of a time: three 32-bit numbers, signs included, and two colons.
constexpr std::size_t kLongestTimeText = 3 * 11 + 2;

// `time` as hours:minutes:seconds in plain decimal, as the table and the export show it,
// written from `at`, which has room for kLongestTimeText bytes; returns where it ends.
char* writeTimeText(char* at, const Time& time);
