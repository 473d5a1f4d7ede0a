#include <charconv>
#include <ostream>

#include "model/chain_walk.h"
#include "model/playlist.h"
#include "text/block_writer.h"

namespace {

// hours:minutes:seconds, in plain decimal.
void writeTime(BlockWriter& writer, const Time& time) {
  writer.number(time.hours);
  writer.text(":");
  writer.number(time.minutes);
  writer.text(":");
  writer.number(time.seconds);
}

// The running-time cell, which is a field of 10 like the others: composed first, then padded.
void writeTimeField(BlockWriter& writer, const Time& time) {
  char cell[40];
  std::size_t length = 0;
  for (const std::int32_t part : {time.hours, time.minutes, time.seconds}) {
    if (length > 0) cell[length++] = ':';
    const char* end = std::to_chars(cell + length, cell + sizeof cell, part).ptr;
    length = static_cast<std::size_t>(end - cell);
  }
  writer.field(std::string_view(cell, length), 10);
}

}  // namespace

// Printing allocates nothing, so it cannot run out of memory after a sort has been done.
void Playlist::print(std::ostream& out) const {
  BlockWriter table(out);
  table.text("Playlist: ");
  table.text(title);
  table.text(" - Total Runtime: ");
  writeTime(table, totalRuntime);
  table.endLine();
  table.endLine();
  table.field("Title", 50);
  table.field("Artist", 20);
  table.field("Runtime", 10);
  table.endLine();
  walkChain(head, [&table](const SongNode* node) {
    table.field(node->titleText(), 50);
    table.field(node->artistText(), 20);
    writeTimeField(table, node->runtime);
    table.endLine();
  });
}
