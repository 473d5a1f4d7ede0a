#include <charconv>
#include <cstring>
#include <ostream>
#include <string_view>

#include "model/playlist.h"

namespace {

// Gathers the table in a block on the stack and hands it to the stream in large pieces, so
// that printing allocates nothing: it cannot run out of memory after a sort has been done.
class TableWriter {
 public:
  explicit TableWriter(std::ostream& out) : out(out) {}
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;
  ~TableWriter() { flush(); }

  void text(std::string_view bytes) {
    if (bytes.size() > sizeof block - used) {
      flush();
      if (bytes.size() > sizeof block) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
      }
    }
    std::memcpy(block + used, bytes.data(), bytes.size());
    used += bytes.size();
  }

  // A field holds its text followed by blanks up to `width` bytes; a longer text is written
  // whole and the next field starts right after it.
  void field(std::string_view bytes, std::size_t width) {
    static constexpr char kBlanks[] = "                                                  ";
    static_assert(sizeof kBlanks - 1 == 50, "blanks for the widest field");
    text(bytes);
    if (bytes.size() < width) text(std::string_view(kBlanks, width - bytes.size()));
  }

  // A terminal sees each line as soon as it is complete.
  void endLine() {
    text("\n");
    if ((out.flags() & std::ios::unitbuf) != 0) flush();
  }

  void flush() {
    out.write(block, static_cast<std::streamsize>(used));
    used = 0;
  }

 private:
  std::ostream& out;
  char block[1 << 14] = {};
  std::size_t used = 0;
};

// hours:minutes:seconds, in plain decimal.
std::string_view formatTime(const Time& time, char (&buffer)[40]) {
  char* end = buffer + sizeof buffer;
  char* at = std::to_chars(buffer, end, time.hours).ptr;
  *at++ = ':';
  at = std::to_chars(at, end, time.minutes).ptr;
  *at++ = ':';
  at = std::to_chars(at, end, time.seconds).ptr;
  return std::string_view(buffer, static_cast<std::size_t>(at - buffer));
}

}  // namespace

void Playlist::print(std::ostream& out) const {
  char timeText[40];
  TableWriter table(out);
  table.text("Playlist: ");
  table.text(title);
  table.text(" - Total Runtime: ");
  table.text(formatTime(totalRuntime, timeText));
  table.endLine();
  table.endLine();
  table.field("Title", 50);
  table.field("Artist", 20);
  table.field("Runtime", 10);
  table.endLine();
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    table.field(node->song.titleText(), 50);
    table.field(node->song.artistText(), 20);
    table.field(formatTime(node->song.getRuntime(), timeText), 10);
    table.endLine();
  }
}
