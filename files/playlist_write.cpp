#include <ostream>

#include "model/playlist.h"

// Lines end with '\n' rather than a flush each: the caller flushes once and checks the stream.
void Playlist::writeTo(std::ostream& out) const {
  out << "List:\t" << title << '\t' << totalRuntime.hours << ':' << totalRuntime.minutes << ':'
      << totalRuntime.seconds << '\n';
  for (const SongNode* node = head; node != nullptr; node = node->next) {
    out << node->song.titleText() << '\n'
        << node->song.artistText() << '\n'
        << node->song.getRuntime().toSeconds() << '\n';
  }
}
