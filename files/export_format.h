#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "files/exporter.h"
#include "model/playlist.h"

// The export file: for each playlist in collection order, its block (Playlist::writeTo: the
// line "List:\t<title>\t<h>:<m>:<s>" with its total running time, then three lines for each
// song in chain order, the title, the artist and the running time in seconds) and an empty line.
class PlaylistsExport : public ExportContent {
 public:
  explicit PlaylistsExport(const Playlists& playlists) : playlists(playlists) {}

  // Worked out from the texts' sizes and the numbers' digits, without formatting a byte.
  std::uint64_t length() const override;
  // Lines end with '\n' rather than a flush each: the caller flushes once and checks the stream.
  void writeTo(std::ostream& out) const override;

 private:
  const Playlists& playlists;
};
