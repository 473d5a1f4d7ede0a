#include "console/abandoned_command.h"

#include <iostream>

void reportOutOfMemory() { std::cout << "Error: Not enough memory.\n"; }
