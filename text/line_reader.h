#pragma once

#include <iosfwd>
#include <string>

// Reads one line into `line`: everything up to the line feed, which is consumed and dropped.
// Returns false at the end of the input. A line too long to hold in memory is read to its end
// and dropped, and then std::bad_alloc is thrown, so that the caller knows the line is gone
// while the next read still starts at the next line.
bool readWholeLine(std::istream& in, std::string& line);
