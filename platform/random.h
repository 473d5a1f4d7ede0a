#pragma once

#include <cstdint>

// Numbers no one can guess, for keying the title hash and naming temporary files: from the
// kernel's random source, or where it has none to give (too early in boot, a sandbox without
// getrandom), from what differs between runs and calls (the clock, the process, addresses and
// a count), mixed so that each bit depends on all of them. Never a reason not to start.
std::uint64_t unpredictableNumber();

// Where the kernel's random bytes come from: getrandom(2) where the system has it, or
// /dev/urandom, which a build without it always reads, and any build reads when asked, so
// that its tests read it too.
enum class RandomSource { kGetrandom, kDeviceFile };
void takeRandomBytesFrom(RandomSource source);
// Eight of them into `number`, without waiting for the kernel: false where it has none to give.
bool kernelRandomNumber(std::uint64_t& number);
