#include "platform/descriptor_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/signals.h"

DescriptorSink::DescriptorSink(int descriptor, bool terminal, bool utf8)
    : descriptor(descriptor), terminal(terminal), utf8(utf8) {
  setp(buffer.data(), buffer.data() + buffer.size());
}

void DescriptorSink::makeScreenSafe(char* begin, char* end) {
  for (char* at = begin; at < end; ++at) {
    const auto byte = static_cast<unsigned char>(*at);
    if (continuations > 0 && byte >= 0x80 && byte <= 0xBF) {  // part of a UTF-8 character
      --continuations;
      if (afterC2 && byte <= 0x9F) {
        // A C1 control. Its first byte went out with the last write if it ended there; alone,
        // that byte is no control, and a terminal shows it as an invalid character.
        *at = '?';
        if (at > begin) at[-1] = '?';
      }
      afterC2 = false;
      continue;
    }
    continuations = 0;
    afterC2 = false;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
      *at = '?';                                        // a control, of 7 bits or 8
    } else if (utf8 && byte >= 0xC2 && byte <= 0xF4) {  // a UTF-8 lead byte
      continuations = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
      afterC2 = byte == 0xC2;
    }
  }
}

void DescriptorSink::drain(bool full) {
  if (terminal) makeScreenSafe(pbase(), pptr());
  const char* at = pbase();
  // After a Ctrl-C, output is dropped until the console takes the interrupt: a table being
  // printed stops where it is.
  while (!broken && !interruptRequested() && at < pptr()) {
    // A signal that ends the process is seen before a write that could wait for the reader,
    // whether it came while this output was made or cut the last write short.
    endIfTerminationRequested();
    const ssize_t written = ::write(descriptor, at, static_cast<std::size_t>(pptr() - at));
    if (written > 0) {
      at += written;
      // Cut short: the other end is full, or a signal came. The rest waits where an ending
      // signal is never missed.
      if (at < pptr() && !waitUntilReady(descriptor, POLLOUT)) break;
    } else if (written < 0 && errno == EINTR) {
      endIfTerminationRequested();
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitUntilReady(descriptor, POLLOUT)) break;
    } else {
      broken = true;
    }
  }
  constexpr std::size_t kLargeSize = 1 << 20;
  if (full && !largeTried) {
    largeTried = true;
    large.reset(new (std::nothrow) char[kLargeSize]);
  }
  if (large) {
    setp(large.get(), large.get() + kLargeSize);
  } else {
    setp(buffer.data(), buffer.data() + buffer.size());
  }
}

char* DescriptorSink::lend(std::size_t bytes, std::size_t& available) {
  if (static_cast<std::size_t>(epptr() - pptr()) < bytes) drain(true);
  available = static_cast<std::size_t>(epptr() - pptr());
  return pptr();
}

DescriptorSink::int_type DescriptorSink::overflow(int_type c) {
  drain(true);
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorSink::xsputn(const char* text, std::streamsize count) {
  if (count > epptr() - pptr()) return std::streambuf::xsputn(text, count);
  std::memcpy(pptr(), text, static_cast<std::size_t>(count));
  pbump(static_cast<int>(count));  // at most the buffer's size
  return count;
}

// Never a failure: the stream stays usable, and the session runs to its end.
int DescriptorSink::sync() {
  drain(false);
  return 0;
}
