#pragma once

#include <iosfwd>

// Runs one whole session on standard input and output: loads the starter playlist, shows the
// menu and runs the chosen commands until the choice 0, a line without a number, or the end of
// standard input; then deletes every playlist. Nothing is written at the end, and the process
// is never ended from inside, so sessions can run one after another in one process.
void runCatalogue();
// The same with the starter file's contents coming from `starterFile`.
void runCatalogue(std::istream& starterFile);
