#include "files/starter_loader.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "text/leading_number.h"
#include "text/line_reader.h"

namespace {

constexpr int kMaxRecords = 10;

// A line ends at a line feed; a carriage return just before it belongs to the line end.
bool readFileLine(std::istream& in, std::string& line) {
  if (!readWholeLine(in, line)) return false;
  const bool endedByLineFeed = !in.eof();
  if (endedByLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

void readStarterRecords(std::istream& in, Playlist& playlist) {
  for (int records = 0; records < kMaxRecords; ++records) {
    std::string title;
    std::string artist;
    std::string runtimeTemp;
    // Any failure to read, not only the end of the file, ends the loading: a directory or an
    // unreadable file must never keep us waiting for an end-of-file flag.
    if (!readFileLine(in, title)) return;
    readFileLine(in, artist);
    readFileLine(in, runtimeTemp);
    const std::int32_t runtime = leadingNumber<std::int32_t>(runtimeTemp, 0);
    playlist.addSong(title, artist, Time(runtime));
  }
}

namespace {

// Makes the "Metal" playlist, fills it with `read` and appends it. When memory runs out while
// reading, the songs read so far stay and the user is told.
template <typename Read>
void loadWith(Playlists& playlists, Read read) {
  std::cout << "Loading play list from Metal.txt...\n";
  playlists.reserve(playlists.size() + 1);  // so that the append below cannot fail
  auto playlist = std::make_unique<Playlist>("Metal");
  bool complete = true;
  try {
    read(*playlist);
  } catch (const std::bad_alloc&) {
    complete = false;
  }
  playlists.push_back(playlist.release());
  if (!complete) std::cout << "Error: Not enough memory.\n";
}

}  // namespace

void loadStarterPlaylist(Playlists& playlists) {
  loadWith(playlists, [](Playlist& playlist) {
    // Anything but a regular file, or a symlink to one, counts as missing and is never opened:
    // a FIFO would keep start-up waiting for a writer, a device such as /dev/zero would be read
    // without end.
    struct stat status {};
    if (::stat(kStarterFileName, &status) != 0 || !S_ISREG(status.st_mode)) return;
    std::ifstream inFile(kStarterFileName);
    readStarterRecords(inFile, playlist);
  });
}

void loadStarterPlaylist(Playlists& playlists, std::istream& inFile) {
  loadWith(playlists, [&](Playlist& playlist) { readStarterRecords(inFile, playlist); });
}
