#include "model/time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/playlist_test_util.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(TimeTest, DefaultIsZero) { EXPECT_EQ("0:0:0", show(Time())); }

TEST(TimeTest, FromTotalSecondsCarriesUpward) {
  const struct {
    std::int32_t total;
    const char* expected;
  } kCases[] = {
      {0, "0:0:0"},
      {59, "0:0:59"},
      {60, "0:1:0"},
      {3600, "1:0:0"},
      {3725, "1:2:5"},
      {245, "0:4:5"},
      {-5, "0:0:-5"},
      {-65, "0:0:-65"},  // a negative total stays in the
                         // seconds
      {kMax, "596523:14:7"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(c.expected, show(Time(c.total)));
    EXPECT_EQ(c.total, Time(c.total).toSeconds());
  }
}

TEST(TimeTest, FromFieldsCarriesUpwardAndNeverBorrows) {
  const struct {
    std::int32_t h, m, s;
    const char* expected;
  } kCases[] = {
      {0, 0, 125, "0:2:5"},
      {1, 59, 60, "2:0:0"},  // the seconds' carry runs on into the hours
      {2, 130, 0, "4:10:0"},
      {0, 75, -5, "1:15:-5"},  // a negative field stays as it is
      {0, -3, 90, "0:-2:30"},
      {-1, -1, -1, "-1:-1:-1"},
      {0, kMax, kMax, "36387917:21:7"},  // carries beyond 32 bits are worked out in 64
      {kMax, 59, 60, "2147483647:0:0"},  // an hour too many: the nearest value
      {kMin, kMin, kMin, "-2147483648:-2147483648:-2147483648"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.h << ' ' << c.m << ' ' << c.s);
    EXPECT_EQ(c.expected, show(Time(c.h, c.m, c.s)));
  }
}

TEST(TimeTest, AdditionCarriesAndKeepsTheOperands) {
  const struct {
    Time a, b;
    const char* expected;
  } kCases[] = {
      {Time(0, 0, 59), Time(0, 0, 1), "0:1:0"},
      {Time(0, 59, 59), Time(0, 0, 1), "1:0:0"},
      {Time(1, 30, 40), Time(2, 45, 50), "4:16:30"},
      {Time(1, 2, 3), Time(), "1:2:3"},
      {Time(0, 0, -5), Time(0, 0, 65), "0:1:0"},
      {Time(kMax, 0, 0), Time(1, 0, 0), "2147483647:0:0"},
      // Negative seconds beyond 32 bits move to the minutes in whole sixties; the sum is exact.
      {Time(0, 0, kMin), Time(0, 0, kMin), "0:-71582788:-16"},
      {Time(kMax, 0, 0), Time(kMax, 0, 0), "2147483647:0:0"},  // hours are cut at the bound
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << show(c.a) << " + " << show(c.b));
    const Time a = c.a;
    EXPECT_EQ(c.expected, show(a + c.b));
    EXPECT_EQ(show(c.a), show(a));
  }
}

TEST(TimeTest, ToSecondsCountsEveryFieldAndClampsOutsideTheRange) {
  const struct {
    Time time;
    std::int32_t expected;
  } kCases[] = {
      {Time(1, 2, 5), 3725},    {Time(0, 0, -5), -5},     {Time(2, 0, 0), 7200},
      {Time(-1, 30, 0), -1800}, {Time(kMax, 0, 0), kMax}, {Time(kMin, 0, 0), kMin},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(show(c.time));
    EXPECT_EQ(c.expected, c.time.toSeconds());
  }
}

TEST(TimeTest, ExactSecondsBeyond32Bits) {
  const std::int64_t kMany = std::int64_t{kMax} * 10;
  const struct {
    std::int64_t total;
    const char* expected;
  } kCases[] = {
      {0, "0:0:0"},
      {-5, "0:0:-5"},
      {kMany, "5965232:21:10"},
      {-kMany, "0:-357913941:-10"},  // seconds 32 bits cannot hold go to the minutes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.total);
    const Time time = Time::fromExactSeconds(c.total);
    EXPECT_EQ(c.expected, show(time));
    EXPECT_EQ(c.total, time.exactSeconds());
  }
  EXPECT_EQ(kMax, Time::fromExactSeconds(kMany).toSeconds());  // toSeconds stays in 32 bits
  // Only hours beyond 32 bits are cut: no time holds that many.
  EXPECT_EQ("-2147483648:0:0", show(Time::fromExactSeconds(std::int64_t{kMin} * 3600 * 60)));
}

TEST(TimeTest, SumOfSecondsIsSecondsOfSum) {
  for (std::int32_t a : {0, 1, 59, 61, 3599, 3601, 86399, -7}) {
    for (std::int32_t b : {0, 1, 59, 60, 119, 3600, 7322}) {
      SCOPED_TRACE(testing::Message() << a << " + " << b);
      EXPECT_EQ(a + b, (Time(a) + Time(b)).toSeconds());
    }
  }
}

}  // namespace

// The text the table and the export show, against plain stream output, for each field at the
// bounds of its one- and two-digit forms, below zero and at either end of 32 bits.
TEST(TimeTest, WrittenTextIsEachFieldInPlainDecimal) {
  const std::int32_t kValues[] = {0, 1, 9, 10, 59, 99, 100, 101, 999, -1, -9, -10, -99, kMax, kMin};
  for (const std::int32_t value : kValues) {
    for (int field = 0; field < 3; ++field) {
      Time time;
      time.hours = field == 0 ? value : 7;
      time.minutes = field == 1 ? value : 0;
      time.seconds = field == 2 ? value : 45;
      SCOPED_TRACE(show(time));
      char text[kLongestTimeText];
      const char* const end = writeTimeText(text, time);
      EXPECT_EQ(show(time), std::string(text, static_cast<std::size_t>(end - text)));
    }
  }
}
