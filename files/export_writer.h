#pragma once

#include <iosfwd>
#include <string>

#include "files/export_file_system.h"
#include "model/playlist.h"

// The whole export file: each playlist's block (Playlist::writeTo) and an empty line after it,
// in collection order.
void writePlaylists(const Playlists& playlists, std::ostream& out);

// Writes the export file under `filename` through `files`; false if it could not be written
// whole. An existing regular file (or the file a symlink leads to) is replaced only once the
// new one is complete and on the disk: it is written as a temporary file beside it, named
// "<name>.unfinished-export-XXXXXX", synced, given the old file's permissions and renamed over
// it. On any failure the temporary file is removed and the old file is left as it was. A name
// that is not a regular file (a device, a FIFO), or a file in a folder that allows no new
// file, is written in place. A file the user may not write is refused, as opening it would
// be. A name holding a NUL byte is refused: no file could have it.
bool exportPlaylists(const Playlists& playlists, const std::string& filename,
                     ExportFileSystem& files);
