#include "text/line_reader.h"

#include <istream>
#include <limits>
#include <new>

bool readWholeLine(std::istream& in, std::string& line) {
  if (std::getline(in, line)) return true;
  // getline marks a line it could not hold as bad and keeps the rest of it unread.
  if (!in.bad()) return false;
  in.clear();
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  line.clear();
  throw std::bad_alloc();
}
