#pragma once

#include <array>
#include <streambuf>

// An output stream buffer over a descriptor (standard output) that gathers bytes and writes
// them in large pieces. Every byte is written, however slowly the other end takes them: a
// write cut short is continued, a non-blocking descriptor that is full is waited for, and a
// signal that ends the process is let through (platform/signals.h): it is looked for before
// every write and after one cut short, and the rest of a write cut short is waited for in
// the one wait where such a signal is never missed. Once a write has failed
// (nobody reads any more, the disk is full), the rest of the output is dropped without a word:
// output errors are never reported, and the session goes on.
//
// Bound for a terminal, it keeps the screen sane: every control byte but the line feed (0x00 to
// 0x1F, 0x7F) and each byte of a UTF-8 C1 control (C2 80 to C2 9F) goes out as '?', so that no
// text a user typed or a file held can move the cursor, clear the screen, set the window title
// or write the clipboard. The program's own texts hold no such bytes; one byte stays one byte,
// so every column stays where it was.
class DescriptorSink : public std::streambuf {
 public:
  DescriptorSink(int descriptor, bool terminal);
  DescriptorSink(const DescriptorSink&) = delete;
  DescriptorSink& operator=(const DescriptorSink&) = delete;

 protected:
  int_type overflow(int_type c) override;
  // A text that fits in the buffer is one copy; a larger one goes the general way.
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void drain();
  void makeScreenSafe(char* begin, char* end);

  int descriptor;
  bool terminal;
  bool afterC2 = false;  // the last byte that went through makeScreenSafe was 0xC2
  bool broken = false;
  std::array<char, 1 << 16> buffer{};
};
