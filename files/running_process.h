#pragma once

#include "files/export_process.h"

// The process this program runs in, as an export needs it: a signal that ends it or a Ctrl-C
// at a terminal (platform/signals.h) as its stop request, its RLIMIT_FSIZE as it stands at
// each export, platform/random.h's numbers, its effective user, the pause between two tries
// for a lock that a signal ends at once, and descriptors 0 and 1, std::cout's buffer written
// out before an export onto the output.
ExportProcess runningProcess();
