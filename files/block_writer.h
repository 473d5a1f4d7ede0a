#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

// Gathers output in a block on the stack and hands it to a stream in large pieces, so that
// writing many small fields costs neither a formatted insertion each nor any allocation. A
// stream that shows every write at once (std::unitbuf, as on a terminal) gets each line as
// soon as it ends. What is gathered goes out at the latest when the writer is destroyed.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out) : out(out) {}
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter() { flush(); }

  void text(std::string_view bytes);
  // In plain decimal, with a minus sign when negative.
  void number(std::int64_t value);
  // `bytes` followed by blanks up to `width` bytes (at most 50); a longer text is written
  // whole, and whatever follows starts right after it.
  void field(std::string_view bytes, std::size_t width);
  void endLine();
  void flush();

 private:
  std::ostream& out;
  std::size_t used = 0;
  char block[1 << 14] = {};
};
