#include "text/block_writer.h"

#include <charconv>
#include <cstring>

#include "platform/descriptor_sink.h"

BlockWriter::BlockWriter(std::ostream& out)
    : out(out), lender(dynamic_cast<DescriptorSink*>(out.rdbuf())) {
  if (lender != nullptr) area = lender->lend(0, capacity);
}

void BlockWriter::makeRoom(std::size_t bytes) {
  flush();
  if (lender != nullptr) area = lender->lend(bytes, capacity);
}

void BlockWriter::textAfterFlush(std::string_view bytes) {
  if (bytes.size() > kBlockSize) {  // a long text goes straight through
    flush();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    makeRoom(0);
    return;
  }
  makeRoom(bytes.size());
  std::memcpy(area + used, bytes.data(), bytes.size());
  used += bytes.size();
}

void BlockWriter::filled(const char* end, bool endsLine) {
  used = static_cast<std::size_t>(end - area);
  if (endsLine && (out.flags() & std::ios::unitbuf) != 0) flush();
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

void BlockWriter::endLine() {
  text("\n");
  if ((out.flags() & std::ios::unitbuf) != 0) flush();
}

void BlockWriter::flush() {
  if (used == 0) return;
  if (lender != nullptr) {
    // The bytes are in the buffer already: they only have to be counted, and shown at once
    // where every write shows at once, as a write through the stream would.
    lender->lent(used);
    used = 0;
    if ((out.flags() & std::ios::unitbuf) != 0) out.flush();
    area = lender->lend(0, capacity);  // a flush starts the buffer again
    return;
  }
  out.write(block, static_cast<std::streamsize>(used));
  used = 0;
}
