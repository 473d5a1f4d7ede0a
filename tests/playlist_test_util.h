#pragma once

#include <string>
#include <vector>

#include "model/playlist.h"

// The titles along `next` from the head, then along `prev` from the tail: "A B C / C B A".
// Any link that does not match its partner, a head with a `prev`, a tail with a `next`, or a
// songCount that differs from the chain shows up in the text.
std::string chain(const Playlist& list);

// "title|artist|h:m:s" for every song in chain order, separated by blanks.
std::string songs(const Playlist& list);

// A time as the program shows it: "h:m:s", each field as it is.
std::string show(const Time& time);

// Keys alike in their first `shared` bytes, then apart: the shared part alone and cut one
// short (proper prefixes of the others), with NUL bytes where a 16-byte piece's padding would
// lie, one byte more or less in its last byte (alike in all but that), and `count` in all of
// them, each the shared part and a tail of 0 to 3 bytes from NUL, 0x01, 'a', 0x7F, 0x80 and
// 0xFF, in random order; some are equal.
std::vector<std::string> keysAlikeFor(std::size_t shared, std::size_t count, unsigned seed);
