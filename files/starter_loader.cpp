#include "files/starter_loader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/reason_line.h"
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

// Says `line` about the starter file on standard error, where a person reads it, after the
// loading line.
void tell(ReasonLine& line) {
  std::cout.flush();
  line.send();
}

// Whether a seconds line says plainly what it is read as: an optional '-', then 1 to 10 digits
// and nothing else, within 32 bits.
bool plainSeconds(std::string_view line) {
  // The number the line is read as, without the blanks or plus sign before it that the
  // reading also takes, nor anything after it.
  if (line.empty() || (line[0] != '-' && !scanning::isDigit(line[0]))) return false;
  const ScannedNumber number = scanNumber(line);
  const std::size_t digits = number.end - (number.negative ? 1 : 0);
  return number.found && number.end == line.size() && digits <= 10 &&
         signedValue<std::int32_t>(number).has_value();
}

// Whether anything but one empty last line follows what has been read: a byte or two are
// read, never a line.
bool moreFollows(std::istream& in) {
  if (in.peek() == '\r') in.get();
  if (in.peek() != '\n') return in.peek() != std::istream::traits_type::eof();
  in.get();
  return in.peek() != std::istream::traits_type::eof();
}

}  // namespace

void readStarterRecords(std::istream& in, Playlist& playlist) {
  std::int64_t lines = 0;
  for (int records = 0; records < kMaxRecords; ++records) {
    std::string title;
    std::string artist;
    std::string runtimeTemp;
    // Any failure to read, not only the end of the file, ends the loading: a directory or an
    // unreadable file must never keep us waiting for an end-of-file flag.
    if (!readFileLine(in, title)) return;
    readFileLine(in, artist);
    const bool secondsRead = readFileLine(in, runtimeTemp);
    lines += 3;
    const std::int32_t runtime = leadingNumber<std::int32_t>(runtimeTemp, 0);
    if (secondsRead && !plainSeconds(runtimeTemp)) {
      ReasonLine said;
      said.say("Metal.txt, line ").number(lines).say(": '").quote(runtimeTemp);
      tell(said.say("' is not a whole number of seconds; read as ").number(runtime));
    }
    playlist.addSong(title, artist, Time(runtime));
  }
  if (moreFollows(in)) {
    ReasonLine said;
    tell(said.say("Metal.txt: only its first 10 songs are read"));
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
    const auto startsEmpty = [](const char* why) {
      ReasonLine said;
      tell(said.say("Metal.txt: ").say(why).say("; the Metal play list starts empty"));
    };
    struct stat status {};
    if (::stat(kStarterFileName, &status) != 0) return startsEmpty(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return startsEmpty("not a regular file");
    errno = 0;
    std::ifstream inFile(kStarterFileName);
    if (!inFile.is_open()) {
      return startsEmpty(errno != 0 ? std::strerror(errno) : "it cannot be opened");
    }
    readStarterRecords(inFile, playlist);
  });
}

void loadStarterPlaylist(Playlists& playlists, std::istream& inFile) {
  loadWith(playlists, [&](Playlist& playlist) { readStarterRecords(inFile, playlist); });
}
