/*
 * Hands show a fixed literal, so no string is built.
 */
#include "console/abandoned_command.h"

#include "console/console.h"

void reportOutOfMemory() { show("Error: Not enough memory.\n"); }
