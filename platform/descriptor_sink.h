#pragma once

#include <array>
#include <memory>
#include <streambuf>

// An output stream buffer over a descriptor (standard output) that gathers bytes and writes
// them in large pieces: 64 KiB at first, and 1 MiB once that has filled (taken from the heap
// then, and only if memory allows; a short output, or one flushed line by line, never needs
// it). Every byte is written, however slowly the other end takes them: a write cut short is
// continued, a non-blocking descriptor that is full is waited for, and a signal that ends the
// process is let through (platform/signals.h): it is looked for before every write and after
// one cut short, and the rest of a write cut short is waited for in the one wait where such a
// signal is never missed. Once a write has failed
// (nobody reads any more, the disk is full), the rest of the output is dropped without a word:
// output errors are never reported, and the session goes on.
//
// Bound for a terminal, it keeps the screen sane: every control byte but the line feed (0x00 to
// 0x1F, 0x7F), each byte of a UTF-8 C1 control (C2 80 to C2 9F) and every byte 0x80 to 0x9F
// that no UTF-8 lead byte before it expects as its continuation (an 8-bit control, such as 9B
// for CSI) goes out as '?', so that no text a user typed or a file held can move the cursor,
// clear the screen, set the window title or write the clipboard. Where the terminal does not
// read UTF-8 (`utf8` false), every byte 0x80 to 0x9F goes out as '?'. Only the bytes already
// seen decide, and what was seen is carried from one write to the next, so where a write ends
// changes nothing. The program's own texts hold no such bytes; one byte stays one byte, so
// every column stays where it was.
class DescriptorSink : public std::streambuf {
 public:
  DescriptorSink(int descriptor, bool terminal, bool utf8 = true);
  DescriptorSink(const DescriptorSink&) = delete;
  DescriptorSink& operator=(const DescriptorSink&) = delete;

  // Room in the buffer itself, for a writer that gathers its bytes there (text/block_writer.h):
  // at least `bytes` (at most 64 KiB) from the pointer returned, what is gathered so far written
  // out first if there are fewer; `available` is set to all there is. The bytes written there
  // count once handed back with `lent`, and nothing else may write meanwhile.
  char* lend(std::size_t bytes, std::size_t& available);
  void lent(std::size_t bytes) { pbump(static_cast<int>(bytes)); }

 protected:
  int_type overflow(int_type c) override;
  // A text that fits in the buffer is one copy; a larger one goes the general way.
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes out what the buffer holds; `full`: because it has no room left.
  void drain(bool full);
  void makeScreenSafe(char* begin, char* end);

  int descriptor;
  bool terminal;
  bool utf8;
  // What makeScreenSafe has seen: the continuation bytes that the last lead byte still
  // expects, and whether that lead byte was 0xC2, which makes 80 to 9F a C1 control.
  int continuations = 0;
  bool afterC2 = false;
  bool broken = false;
  std::array<char, 1 << 16> buffer{};  // the first, and the one kept where memory is short
  std::unique_ptr<char[]> large;
  bool largeTried = false;
};
