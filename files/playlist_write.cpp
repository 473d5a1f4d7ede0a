#include <ostream>

#include "files/export_format.h"
#include "model/chain_walk.h"
#include "model/playlist.h"
#include "text/block_writer.h"

// Lines end with '\n' rather than a flush each: the caller flushes once and checks the stream.
void Playlist::writeTo(std::ostream& out) const {
  BlockWriter block(out);
  block.text("List:\t");
  block.text(title);
  block.text("\t");
  block.number(totalRuntime.hours);
  block.text(":");
  block.number(totalRuntime.minutes);
  block.text(":");
  block.number(totalRuntime.seconds);
  block.text("\n");
  walkChain(head, [&block](const SongNode* node) {
    block.text(node->titleText());
    block.text("\n");
    block.text(node->artistText());
    block.text("\n");
    block.number(node->runtime.toSeconds());
    block.text("\n");
  });
}

void writePlaylists(const Playlists& playlists, std::ostream& out) {
  for (const Playlist* playlist : playlists) {
    playlist->writeTo(out);
    out << '\n';
  }
}
