#pragma once

#include <array>
#include <streambuf>

// An input stream buffer over a descriptor (standard input). Whatever the descriptor is, a
// read ends in data or in the end of the input, never in a loop: a descriptor that fails
// (closed, a folder, a reset connection, an I/O error) counts as ended for good, a
// non-blocking one that has nothing yet is waited for, and a read cut short by a signal is
// tried again unless the signal ends the process (platform/signals.h). A Ctrl-C that asks for
// the command in progress to be abandoned ends the read at once, as an end of input that lasts
// only until the interrupt is taken. An end of input is that read's end: whether it is final
// is for the reader to say (at a terminal, Ctrl-D ends one read only), and a read after it
// tries the descriptor again; a terminal that has hung up gives the end again at once, so
// nothing ever waits on it.
class DescriptorSource : public std::streambuf {
 public:
  explicit DescriptorSource(int descriptor);
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;

 protected:
  int_type underflow() override;

 private:
  int descriptor;
  bool failed = false;
  std::array<char, 3 << 14> buffer{};  // with the console's line buffer, 64 KiB in all
};
