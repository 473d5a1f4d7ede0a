#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was started without, so
// that no file it opens later can take one of their numbers and receive console output.
void openMissingStandardDescriptors();
