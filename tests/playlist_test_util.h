#pragma once

#include <string>

#include "model/playlist.h"

// The titles along `next` from the head, then along `prev` from the tail: "A B C / C B A".
// Any link that does not match its partner, a head with a `prev`, a tail with a `next`, or a
// songCount that differs from the chain shows up in the text.
std::string chain(const Playlist& list);

// "title|artist|h:m:s" for every song in chain order, separated by blanks.
std::string songs(const Playlist& list);

// A time as the program shows it: "h:m:s", each field as it is.
std::string show(const Time& time);
