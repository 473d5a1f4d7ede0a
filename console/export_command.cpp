#include "console/export_command.h"

#include <iostream>
#include <string>

#include "console/console.h"
#include "files/export_format.h"
#include "files/posix_file_system.h"
#include "platform/signals.h"

bool writePlaylistsToFile(Playlists& playlists, ExportFileSystem& files) {
  show("\nWRITE PLAY LISTS TO FILE\n");
  const std::string filename = prompt("Filename: ");
  if (filename.empty()) {
    show("Error: Empty filename.\n");
    return false;
  }
  ExportProcess process = runningProcess();
  // An export onto standard output comes after everything shown so far.
  process.writeOutStandardOutput = [] { std::cout.flush(); };
  bool toRegularFile = false;
  const bool written = exportPlaylists(playlists, filename, files, process, &toRegularFile);
  // A signal that stopped the export now ends the process, with the old file as it was. A
  // Ctrl-C at a terminal stopped it like any failure, and is taken here, so that the message
  // shows.
  endIfTerminationRequested();
  takeInterrupt();
  if (written) {
    show("All play lists written to file.\n");
  } else {
    show("Error: Cannot write file.\n");
  }
  return written && toRegularFile;
}
