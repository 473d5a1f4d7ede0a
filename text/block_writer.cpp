#include "text/block_writer.h"

#include <charconv>
#include <cstring>

void BlockWriter::textAfterFlush(std::string_view bytes) {
  flush();
  if (bytes.size() > sizeof block) {  // a long text goes straight through
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return;
  }
  std::memcpy(block + used, bytes.data(), bytes.size());
  used += bytes.size();
}

void BlockWriter::number(std::int64_t value) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void BlockWriter::field(std::string_view bytes, std::size_t width) {
  static constexpr std::string_view kBlanks = "                                                  ";
  text(bytes);
  if (bytes.size() < width) text(kBlanks.substr(0, width - bytes.size()));
}

void BlockWriter::filled(const char* end, bool endsLine) {
  used = static_cast<std::size_t>(end - block);
  if (endsLine && (out.flags() & std::ios::unitbuf) != 0) flush();
}

void BlockWriter::endLine() {
  text("\n");
  if ((out.flags() & std::ios::unitbuf) != 0) flush();
}

void BlockWriter::flush() {
  if (used == 0) return;
  out.write(block, static_cast<std::streamsize>(used));
  used = 0;
}
