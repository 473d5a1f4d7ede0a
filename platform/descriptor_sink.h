#pragma once

#include <array>
#include <streambuf>

// An output stream buffer over a descriptor (standard output) that gathers bytes and writes
// them in large pieces. Every byte is written, however slowly the other end takes them: a
// write cut short is continued, a non-blocking descriptor that is full is waited for, and a
// signal that ends the process is let through (platform/signals.h). Once a write has failed
// (nobody reads any more, the disk is full), the rest of the output is dropped without a word:
// output errors are never reported, and the session goes on.
class DescriptorSink : public std::streambuf {
 public:
  explicit DescriptorSink(int descriptor);
  DescriptorSink(const DescriptorSink&) = delete;
  DescriptorSink& operator=(const DescriptorSink&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void drain();

  int descriptor;
  bool broken = false;
  std::array<char, 1 << 16> buffer{};
};
