#pragma once

#include <cstdint>

// Numbers no one can guess, for keying the title hash and naming temporary files: from the
// kernel's random source, or where it has none to give (too early in boot, a sandbox without
// getrandom), from what differs between runs and calls (the clock, the process, addresses and
// a count), mixed so that each bit depends on all of them. Never a reason not to start.
std::uint64_t unpredictableNumber();
