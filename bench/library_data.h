#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/song.h"

// Song lists shaped like real libraries, the same on every run. Titles and artists are longer
// than the small-string buffer, as real ones mostly are, so each takes memory of its own.

// `count` distinct titles in random order, artists spread like a Zipf law over `count / 10`
// artists (a few artists own most songs), running times of 2 to 8 minutes.
std::vector<Song> zipfLibrary(std::size_t count, std::uint32_t seed = 1);

// The artist sort's hardest layout: many artists of two songs each, in descending order.
std::vector<Song> descendingPairsLibrary(std::size_t count);

// `count` songs whose titles (`byArtist` false) or artists are `length` bytes long, in random
// order: with `shared`, every one the same but its last 8 bytes (as titles a script numbers, or
// live recordings); otherwise random letters throughout, the same bytes in all. Each is distinct.
std::vector<Song> longKeyLibrary(std::size_t count, std::size_t length, bool shared, bool byArtist);
