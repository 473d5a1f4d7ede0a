/*
 * Writes one fixed line to std::cout, building no string and leaving the flush to callers.
 */
#include "console/out_of_memory.h"

#include <iostream>

void reportOutOfMemory() { std::cout << "Error: Not enough memory.\n"; }
