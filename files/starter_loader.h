#pragma once

#include <iosfwd>

#include "model/playlist.h"

// The starter file's name, in the working directory.
constexpr const char* kStarterFileName = "Metal.txt";

// Writes "Loading play list from Metal.txt...", reads the starter file "Metal.txt" from the
// working directory into a new playlist titled "Metal" and appends it to `playlists`. The
// playlist is appended even when the file is missing or unreadable; it is then empty. A
// Metal.txt that is not a regular file (a folder, a FIFO, a device) counts as missing. When
// memory runs out while the file is read, the songs read so far stay, and "Error: Not enough
// memory." follows the loading line; when not even the empty playlist can be made,
// std::bad_alloc reaches the caller and `playlists` is unchanged. Where standard error is a
// terminal (platform/reason_line.h), a missing or unreadable file is said there too, with why.
void loadStarterPlaylist(Playlists& playlists);
// The same with the starter file's contents coming from `inFile`.
void loadStarterPlaylist(Playlists& playlists, std::istream& inFile);

// Reads at most 10 records of three lines (title, artist, whole seconds) from `in` into
// `playlist`, in order. Stops at the first title line that cannot be read, for whatever reason;
// a record cut short gets an empty artist and 0 seconds. Duplicate titles are dropped silently
// but still count towards the 10. Throws std::bad_alloc when memory runs out; the songs added
// until then stay. Where standard error is a terminal, says there each seconds line that is
// not plainly a whole number (an optional '-' and 1 to 10 digits, within 32 bits) with what it
// is read as, and, after the 10th record, that more follows (one byte or two are read, never a
// line: a single empty last line is no more).
void readStarterRecords(std::istream& in, Playlist& playlist);
