#include "text/line_reader.h"

#include <algorithm>
#include <cstring>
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

void LineReader::readFrom(std::streambuf* from, bool finalEnd) {
  source = from;
  endIsFinal = finalEnd;
  begin = end = 0;
  ended = false;
}

bool LineReader::peekLinesAtHand(std::string_view* lines, std::size_t count) const {
  const char* const last = buffer.data() + end;
  const char* start = buffer.data() + begin;
  for (std::size_t i = 0; i < count; ++i) {
    const auto* const feed =
        static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(last - start)));
    if (feed == nullptr) return false;
    lines[i] = std::string_view(start, static_cast<std::size_t>(feed - start));
    start = feed + 1;
  }
  return true;
}

void LineReader::dropWaiting() {
  begin = end = 0;
  ended = false;
  if (source == nullptr) return;
  // Only what is already at hand: nothing here waits for more.
  for (std::streamsize ready = source->in_avail(); ready > 0; ready = source->in_avail()) {
    const auto room = static_cast<std::streamsize>(buffer.size());
    if (source->sgetn(buffer.data(), std::min(ready, room)) <= 0) break;
  }
}

bool LineReader::refill() {
  if (ended || source == nullptr) return false;
  if (std::char_traits<char>::eq_int_type(source->sgetc(), std::char_traits<char>::eof())) {
    ended = endIsFinal;  // sgetc is where a read waits, and where the end shows
    return false;
  }
  const auto ready = std::max<std::streamsize>(1, source->in_avail());
  const auto room = static_cast<std::streamsize>(buffer.size() - end);
  const std::streamsize got = source->sgetn(buffer.data() + end, std::min(ready, room));
  end += static_cast<std::size_t>(std::max<std::streamsize>(0, got));
  return got > 0;
}

std::optional<std::string_view> LineReader::readOn() {
  for (;;) {
    if (begin != 0) {  // the unread part goes to the front, so the buffer has room behind it
      std::memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (end == buffer.size()) break;  // a whole buffer without a line feed: a long line
    if (!refill()) {
      if (end == 0) return std::nullopt;
      // The last line of the input has no line feed.
      const std::string_view line(buffer.data(), end);
      begin = end;
      return line;
    }
    if (const char* feed = lineFeedAtHand()) return take(feed);
  }
  // The line goes on beyond the buffer: gathered in memory of its own, or, if there is none,
  // read to its end all the same and dropped.
  bool held = true;
  try {
    longLine.assign(buffer.data(), end);
  } catch (const std::bad_alloc&) {
    held = false;
  }
  begin = end = 0;
  for (;;) {
    if (!refill()) break;
    const char* feed = lineFeedAtHand();
    const std::size_t part = feed != nullptr ? static_cast<std::size_t>(feed - buffer.data()) : end;
    if (held) {
      try {
        longLine.append(buffer.data(), part);
      } catch (const std::bad_alloc&) {
        held = false;
      }
    }
    if (feed != nullptr) {
      begin = part + 1;
      break;
    }
    begin = end = 0;
  }
  if (!held) {
    longLine = std::string();
    throw std::bad_alloc();
  }
  return std::string_view(longLine);
}
