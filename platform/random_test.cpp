/*
 * Runs one test body against each random source in turn, selecting it through a process-wide
 * setting that the fixture's destructor puts back, even after a failed assertion. In a build
 * without getrandom both runs read the device file.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

class RandomTest : public testing::TestWithParam<RandomSource> {
 protected:
  ~RandomTest() override { takeRandomBytesFrom(RandomSource::kGetrandom); }
};

// The kernel gives eight bytes from either source, never the same twice in a few draws.
TEST_P(RandomTest, EitherSourceGivesNumbersThatDiffer) {
  takeRandomBytesFrom(GetParam());
  std::set<std::uint64_t> drawn;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t number = 0;
    ASSERT_TRUE(kernelRandomNumber(number));
    drawn.insert(number);
  }
  // The set drops duplicates, so one repeated number would leave 7.
  EXPECT_EQ(8U, drawn.size());
}

INSTANTIATE_TEST_SUITE_P(EitherSource, RandomTest,
                         testing::Values(RandomSource::kGetrandom, RandomSource::kDeviceFile),
                         [](const testing::TestParamInfo<RandomSource>& info) {
                           return info.param == RandomSource::kGetrandom ? "getrandom"
                                                                         : "device_file";
                         });

}  // namespace
