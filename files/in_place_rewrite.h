#pragma once

#include <sys/stat.h>

#include <string>

#include "files/export_file_system.h"
#include "files/export_steps.h"
#include "model/playlist.h"

// Writes the new export over the old one in the file itself, for a file that cannot be
// replaced. The old content is held first, room for the new one is reserved where the file
// system can, and on any failure the old content is written back; a file whose old content
// could not be written back whole (more than memory holds, or beyond the file-size limit) is
// refused and never touched. Every step that can fail comes before an old tail is cut off.
// The file is `base` in `folder`, found to be `status`; it is opened there again, never through
// a symlink, and checked to be the same file. `first` is the descriptor the name was first
// opened with; it is closed on the way.
bool rewriteInPlace(const Playlists& playlists, int folder, const std::string& base,
                    const struct stat& status, Descriptor& first, ExportFileSystem& files);
