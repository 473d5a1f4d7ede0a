#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // Inline, so that where the writer lives on the caller's stack the copy into its block is
  // checked against the block's end (_FORTIFY_SOURCE) as well as by the test above it.
  void text(std::string_view bytes) {
    if (bytes.size() > sizeof block - used) {
      textAfterFlush(bytes);
      return;
    }
    std::memcpy(block + used, bytes.data(), bytes.size());
    used += bytes.size();
  }
  // Room for `bytes` more bytes (at most the block's size) in the block itself, for a line put
  // together in one step: the caller writes them from the pointer returned, then hands over
  // where it stopped with `filled`, saying whether that ended a line.
  char* room(std::size_t bytes) {
    if (bytes > sizeof block - used) flush();
    return block + used;
  }
  void filled(const char* end, bool endsLine);
  // In plain decimal, with a minus sign when negative.
  void number(std::int64_t value);
  // `bytes` followed by blanks up to `width` bytes (at most 50); a longer text is written
  // whole, and whatever follows starts right after it.
  void field(std::string_view bytes, std::size_t width);
  void endLine();
  void flush();

 private:
  void textAfterFlush(std::string_view bytes);

  std::ostream& out;
  std::size_t used = 0;
  char block[1 << 14] = {};
};
