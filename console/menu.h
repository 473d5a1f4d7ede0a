#pragma once

#include <iosfwd>

#include "model/playlist.h"

class Exporter;  // files/exporter.h

// Sees the catalogue around every menu command; the tests check it there.
class CommandObserver {
 public:
  virtual ~CommandObserver() = default;
  virtual void beforeCommand(const Playlists& playlists) = 0;
  // `outOfMemory`: memory ran out, so the command was abandoned, having changed nothing.
  virtual void afterCommand(const Playlists& playlists, bool outOfMemory) = 0;
};

// Runs one whole session on standard input and output: loads the starter playlist, shows the
// menu and runs the chosen commands until the choice 0, a line without a number, or the end of
// standard input, at the menu or at a playlist question; then deletes every playlist. When
// standard input is a terminal and the catalogue holds changes that no export to a regular
// file has saved, it first asks "Changes since the last export (option 9) will be lost. Exit?
// (y/n): " and ends only on y or yes (any case) or the end of input; any other answer, Ctrl-C
// and memory running out bring the menu back, abandoning a command that was asking for its
// playlist. Nothing is written at the end, and the process is never ended from inside, so
// sessions can run one after another in one process. When memory runs out during a command,
// the command changes nothing, "Error: Not enough memory." is its outcome and the menu comes
// back; a menu answer too long to hold shows the menu again. The session ends early only when
// not even the starter playlist can be made. Every export is written by `exporter`.
void runCatalogue(Exporter& exporter, CommandObserver* observer = nullptr);
// The same with the starter file's contents coming from `starterFile`.
void runCatalogue(std::istream& starterFile, Exporter& exporter,
                  CommandObserver* observer = nullptr);
