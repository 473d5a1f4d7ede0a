#include "files/export_writer.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console/input.h"

void writePlaylists(const Playlists& playlists, std::ostream& out) {
  for (const Playlist* playlist : playlists) {
    playlist->writeTo(out);
    out << '\n';
  }
}

namespace {

bool writeFile(const Playlists& playlists, const std::string& filename) {
  // A NUL byte cannot be part of a file name; opening the name cut short at it would write
  // to a file the user never named.
  if (filename.find('\0') != std::string::npos) return false;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Made-up sessions name made-up files: write them nowhere, but write them all the same.
  std::ostringstream discarded;
  writePlaylists(playlists, discarded);
  return discarded.good();
#else
  std::ofstream outFile(filename);
  if (!outFile.is_open()) return false;
  writePlaylists(playlists, outFile);
  outFile.flush();
  outFile.close();  // a failed close sets the failbit too
  return !outFile.fail();
#endif
}

}  // namespace

void writePlaylistsToFile(Playlists& playlists) {
  std::cout << "\nWRITE PLAY LISTS TO FILE\n";
  const std::string filename = prompt("Filename: ");
  if (filename.empty()) {
    std::cout << "Error: Empty filename.\n";
    return;
  }
  if (writeFile(playlists, filename)) {
    std::cout << "All play lists written to file.\n";
  } else {
    std::cout << "Error: Cannot write file.\n";
  }
}
