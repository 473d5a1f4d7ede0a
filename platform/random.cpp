/*
 * Draws eight bytes from whichever place `source` selects, and makes a number from local values
 * when that one draw fails. A failed getrandom is not tried again through the device file. The
 * selection and the call count are plain statics without a lock, so threads must not use them at
 * the same time.
 */
#include "platform/random.h"

#include <fcntl.h>
#include <unistd.h>
#if CATALOGUE_HAVE_GETRANDOM
#include <sys/random.h>
#endif

#include <chrono>
#include <cstdint>

namespace {

// splitmix64's finaliser: each bit of the result depends on every bit of `seed`.
std::uint64_t mixed(std::uint64_t seed) {
  seed += 0x9e3779b97f4a7c15ULL;
  seed = (seed ^ (seed >> 30)) * 0xbf58476d1ce4e5b9ULL;
  seed = (seed ^ (seed >> 27)) * 0x94d049bb133111ebULL;
  return seed ^ (seed >> 31);
}

#if CATALOGUE_HAVE_GETRANDOM
RandomSource source = RandomSource::kGetrandom;  // a build without getrandom has the file alone
#endif

bool fromTheDeviceFile(std::uint64_t& number) {
  const int file = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (file < 0) return false;
  // A short read counts as a failure but may already have changed part of `number`, which holds a
  // result only on true.
  const bool read = ::read(file, &number, sizeof number) == static_cast<ssize_t>(sizeof number);
  ::close(file);
  return read;
}

}  // namespace

void takeRandomBytesFrom(RandomSource from) {
#if CATALOGUE_HAVE_GETRANDOM
  source = from;
#else
  static_cast<void>(from);
#endif
}

bool kernelRandomNumber(std::uint64_t& number) {
#if CATALOGUE_HAVE_GETRANDOM
  if (source == RandomSource::kGetrandom) {
    return ::getrandom(&number, sizeof number, GRND_NONBLOCK) ==
           static_cast<ssize_t>(sizeof number);
  }
#endif
  return fromTheDeviceFile(number);
}

std::uint64_t unpredictableNumber() {
  std::uint64_t number = 0;
  if (kernelRandomNumber(number)) return number;
  static std::uint64_t calls = 0;  // two calls in one clock tick still differ
  const auto now = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const auto place = reinterpret_cast<std::uintptr_t>(&number);
  const auto code = reinterpret_cast<std::uintptr_t>(&unpredictableNumber);
  // The process id is widened before the shift, since shifting a 32-bit value by 32 is undefined;
  // it lands in the upper half.
  return mixed(now ^ static_cast<std::uint64_t>(::getpid()) << 32 ^ mixed(place ^ code) ^
               mixed(++calls));
}
