#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One line for the person at the terminal, on standard error: "catalogue: " and what the
// program says why. It is built in room of its own (nothing is allocated) and sent in one
// write, and only where standard error is a terminal that takes it at once: a line that cannot
// go at once (the terminal's output stopped, as by Ctrl-S) or fails is dropped, and SIGTTOU is
// ignored around the write, so that a job in the background under `stty tostop` never stops
// for it. A reason never waits and never changes anything else: not standard output, not the
// exit status, not what is saved.
class ReasonLine {
 public:
  ReasonLine() { say("catalogue: "); }
  ReasonLine(const ReasonLine&) = delete;
  ReasonLine& operator=(const ReasonLine&) = delete;

  // The program's own words, as they are.
  ReasonLine& say(std::string_view words);
  // A name or a text from the user or a file, as a terminal shows names: every control byte,
  // and every byte that is not part of valid UTF-8 (or is part of a C1 control), as '?', and
  // cut after 200 bytes with "...".
  ReasonLine& quote(std::string_view text);
  ReasonLine& number(std::int64_t value);
  // Ends the line and sends it, or drops it.
  void send();

  // Whether the terminal reads UTF-8 (platform/standard_descriptors.h, localeIsUtf8); where it
  // does not, every byte 0x80 to 0x9F may be a control and is shown as '?', and every byte
  // from 0xA0 up is a character of its own. Told once, at start.
  static void terminalReadsUtf8(bool utf8);

 private:
  static constexpr std::size_t kRoom = 1024;  // far more than the longest line needs
  char line[kRoom];
  std::size_t used = 0;
};
