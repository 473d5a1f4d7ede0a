#pragma once

#include <array>
#include <streambuf>

// An input stream buffer over a descriptor (standard input). Whatever the descriptor is, a
// read ends in data or in the end of the input, never in a loop: a descriptor that fails
// (closed, a folder, a reset connection, an I/O error) counts as ended, a non-blocking one
// that has nothing yet is waited for, and a read cut short by a signal is tried again unless
// the signal ends the process (platform/signals.h). A Ctrl-C that asks for the command in
// progress to be abandoned ends the read at once, as an end of input that lasts only until the
// interrupt is taken. Where the end is not final (a terminal, where Ctrl-D ends the input for
// one read), the read after an end tries the descriptor again; a failure stays final, and a
// terminal that has hung up gives the end again at once, so nothing ever waits on it.
class DescriptorSource : public std::streambuf {
 public:
  explicit DescriptorSource(int descriptor, bool endIsFinal = true);
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;

 protected:
  int_type underflow() override;

 private:
  int descriptor;
  bool endIsFinal;
  bool ended = false;
  std::array<char, 3 << 14> buffer{};  // with the console's line buffer, 64 KiB in all
};
