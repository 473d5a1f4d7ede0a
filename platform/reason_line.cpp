#include "platform/reason_line.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>

namespace {

bool utf8Terminal = true;

constexpr std::size_t kLongestQuote = 200;

// The length of the valid UTF-8 sequence at `at` (at most `left` bytes there), or 0.
std::size_t sequenceAt(const unsigned char* at, std::size_t left) {
  const unsigned char lead = at[0];
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length > left || at[1] < low || at[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at[i] < 0x80 || at[i] > 0xBF) return 0;
  }
  // A C1 control (U+0080 to U+009F) is a control too.
  if (lead == 0xC2 && at[1] <= 0x9F) return 0;
  return length;
}

}  // namespace

void ReasonLine::terminalReadsUtf8(bool utf8) { utf8Terminal = utf8; }

ReasonLine& ReasonLine::say(std::string_view words) {
  const std::size_t room = kRoom - 1 - used;  // one byte stays for the line feed
  const std::size_t taken = std::min(words.size(), room);
  std::memcpy(line + used, words.data(), taken);
  used += taken;
  return *this;
}

ReasonLine& ReasonLine::quote(std::string_view text) {
  const bool cut = text.size() > kLongestQuote;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = std::min(text.size(), kLongestQuote);
  for (std::size_t at = 0; at < size && used < kRoom - 1;) {
    const unsigned char byte = bytes[at];
    if (byte >= 0x20 && byte < 0x7F) {
      line[used++] = static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte >= 0xA0 && !utf8Terminal) {  // a character of the terminal's own 8-bit set
      line[used++] = static_cast<char>(byte);
      ++at;
      continue;
    }
    const std::size_t length = byte >= 0x80 && utf8Terminal ? sequenceAt(bytes + at, size - at) : 0;
    if (length == 0 || used + length > kRoom - 1) {
      line[used++] = '?';
      ++at;
      continue;
    }
    std::memcpy(line + used, bytes + at, length);
    used += length;
    at += length;
  }
  if (cut) say("...");
  return *this;
}

ReasonLine& ReasonLine::number(std::int64_t value) {
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return say(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void ReasonLine::send() {
  line[used++] = '\n';
  if (::isatty(STDERR_FILENO) == 0) return;
  // Only what can go at once: a terminal whose output is stopped takes nothing now.
  pollfd ready{STDERR_FILENO, POLLOUT, 0};
  if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous {};
  if (::sigaction(SIGTTOU, &ignore, &previous) != 0) return;
  const ssize_t ignored = ::write(STDERR_FILENO, line, used);
  static_cast<void>(ignored);  // a line that fails is dropped
  ::sigaction(SIGTTOU, &previous, nullptr);
}
