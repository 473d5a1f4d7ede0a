#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

class DescriptorSink;

// Gathers output in a block and hands it to a stream in large pieces, so that writing many
// small fields costs neither a formatted insertion each nor any allocation. Over standard
// output's own buffer (platform/descriptor_sink.h) the block is room lent by that buffer, so
// the bytes are copied once; over any other stream it is a block on the stack. A stream that
// shows every write at once (std::unitbuf, as on a terminal) gets each line as soon as it
// ends. What is gathered goes out at the latest when the writer is destroyed; while a writer
// lives, nothing else writes to its stream.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter() { flush(); }

  // Inline, so that a short text costs one test and one copy, and so that where the writer
  // lives on the caller's stack the copy into its own block is checked against the block's end
  // (_FORTIFY_SOURCE) as well as by the test above it.
  void text(std::string_view bytes) {
    if (bytes.size() > capacity - used) {
      textAfterFlush(bytes);
      return;
    }
    if (lender == nullptr) {
      std::memcpy(block + used, bytes.data(), bytes.size());
    } else {
      std::memcpy(area + used, bytes.data(), bytes.size());
    }
    used += bytes.size();
  }
  // Room for `bytes` more bytes (at most kBlockSize) in the block itself, for a line put
  // together in one step: the caller writes them from the pointer returned, then hands over
  // where it stopped with `filled`, saying whether that ended a line.
  char* room(std::size_t bytes) {
    if (bytes > capacity - used) makeRoom(bytes);
    return area + used;
  }
  void filled(const char* end, bool endsLine);
  // In plain decimal, with a minus sign when negative.
  void number(std::int64_t value);
  // `bytes` followed by blanks up to `width` bytes (at most 50); a longer text is written
  // whole, and whatever follows starts right after it.
  void field(std::string_view bytes, std::size_t width);
  void endLine();
  void flush();

  static constexpr std::size_t kBlockSize = std::size_t{1} << 14;

 private:
  void textAfterFlush(std::string_view bytes);
  // Hands over what is gathered, and takes room for at least `bytes` more.
  void makeRoom(std::size_t bytes);

  std::ostream& out;
  DescriptorSink* lender;  // the stream's buffer, where it lends room; else null
  char* area = block;      // where bytes gather: lent room, or the block
  std::size_t capacity = kBlockSize;
  std::size_t used = 0;
  char block[kBlockSize] = {};
};
