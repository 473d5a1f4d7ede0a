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

// Eight bytes from the kernel's random source, without waiting for it; false if it has none.
bool fromTheKernel(std::uint64_t& number) {
#if CATALOGUE_HAVE_GETRANDOM
  return ::getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number);
#else
  const int source = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (source < 0) return false;
  const bool read = ::read(source, &number, sizeof number) == static_cast<ssize_t>(sizeof number);
  ::close(source);
  return read;
#endif
}

}  // namespace

std::uint64_t unpredictableNumber() {
  std::uint64_t number = 0;
  if (fromTheKernel(number)) return number;
  static std::uint64_t calls = 0;  // two calls in one clock tick still differ
  const auto now = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const auto place = reinterpret_cast<std::uintptr_t>(&number);
  const auto code = reinterpret_cast<std::uintptr_t>(&unpredictableNumber);
  return mixed(now ^ static_cast<std::uint64_t>(::getpid()) << 32 ^ mixed(place ^ code) ^
               mixed(++calls));
}
