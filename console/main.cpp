#include "console/menu.h"

// The command line is ignored, and the exit code is always 0.
int main() {
  runCatalogue();
  return 0;
}
