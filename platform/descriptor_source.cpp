#include "platform/descriptor_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

DescriptorSource::DescriptorSource(int descriptor) : descriptor(descriptor) {
  setg(buffer.data(), buffer.data(), buffer.data());
}

DescriptorSource::int_type DescriptorSource::underflow() {
  while (!failed) {
    // Waiting happens in waitUntilReady, where a signal that ends the process cannot be missed. A
    // Ctrl-C shows as an end that is no end: the reader takes the interrupt and reads on.
    if (!waitUntilReady(descriptor, POLLIN)) return traits_type::eof();
    const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    if (got > 0) {
      setg(buffer.data(), buffer.data(), buffer.data() + got);
      return traits_type::to_int_type(buffer[0]);
    }
    if (got == 0) return traits_type::eof();  // the end, of this read at least
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    failed = true;  // no second try mends it
  }
  return traits_type::eof();
}
