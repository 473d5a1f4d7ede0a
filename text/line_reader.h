#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

// Reads one line into `line`: everything up to the line feed, which is consumed and dropped.
// Returns false at the end of the input. A line too long to hold in memory is read to its end
// and dropped, and then std::bad_alloc is thrown, so that the caller knows the line is gone
// while the next read still starts at the next line.
bool readWholeLine(std::istream& in, std::string& line);

// The same lines from a stream buffer, through a buffer of its own: a line is found with one
// search and handed out as a view into that buffer, so reading it neither copies nor
// allocates unless it is longer than the buffer. Once the input has ended it stays ended
// until `dropWaiting`, as a stream's end-of-file state does until it is cleared; unless the end
// is not final, as at a terminal, where Ctrl-D ends the input for one read: the read after it
// asks the source again.
class LineReader {
 public:
  // Reads from `source` from now on, forgetting whatever was buffered.
  void readFrom(std::streambuf* source, bool endIsFinal = true);

  // The next line, valid until the next call, or std::nullopt at the end of the input.
  // `beforeWaiting()` is called first whenever the rest of the line is not at hand yet, so
  // reading it could wait. A line too long to hold is consumed and std::bad_alloc thrown.
  template <typename BeforeWaiting>
  std::optional<std::string_view> next(BeforeWaiting beforeWaiting) {
    if (const std::optional<std::string_view> line = nextAtHand()) return line;
    if (source == nullptr || source->in_avail() <= 0) beforeWaiting();
    return readOn();
  }
  // The next line if the buffer holds the whole of it, taken as `next` takes it; otherwise
  // std::nullopt, and nothing is read: `next` then reads it, and may wait.
  std::optional<std::string_view> nextAtHand() {
    if (const char* feed = lineFeedAtHand()) return take(feed);
    return std::nullopt;
  }

  // The next `count` lines into `lines`, each valid until the next read, if the buffer holds
  // the whole of every one, and true; otherwise false. Nothing is taken either way.
  bool peekLinesAtHand(std::string_view* lines, std::size_t count) const;
  // Takes the lines up to `last` and its line feed, the last of lines peekLinesAtHand gave.
  void takeThrough(std::string_view last) {
    begin = static_cast<std::size_t>(last.data() + last.size() + 1 - buffer.data());
  }

  // Drops what is buffered and whatever the source holds ready, and forgets an end of input.
  void dropWaiting();

 private:
  const char* lineFeedAtHand() const {
    return static_cast<const char*>(std::memchr(buffer.data() + begin, '\n', end - begin));
  }
  std::string_view take(const char* feed) {
    const char* const start = buffer.data() + begin;
    begin = static_cast<std::size_t>(feed - buffer.data()) + 1;
    return {start, static_cast<std::size_t>(feed - start)};
  }
  std::optional<std::string_view> readOn();
  // Moves more of the source into the buffer; false at its end.
  bool refill();

  std::streambuf* source = nullptr;
  std::size_t begin = 0;  // the buffered bytes not yet handed out lie in [begin, end)
  std::size_t end = 0;
  bool ended = false;
  bool endIsFinal = true;
  std::string longLine;  // a line that outgrew the buffer
  std::array<char, std::size_t{1} << 14> buffer{};
};
