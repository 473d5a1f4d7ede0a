#pragma once

#include <sys/stat.h>

#include <string>

#include "files/export_file_system.h"
#include "model/playlist.h"

enum class Replacement { kWritten, kFailed, kNotPossible };

// Replaces the regular file `base` in `folder`, opened as `old` and found to be `status`, with
// a new file written in that folder and renamed over it: the old file stays whole until the new one
// is complete and on the disk, and keeps it on any failure (kFailed). kNotPossible, with
// nothing changed, when the new file could not be the old one in every respect (owner, group,
// attributes, none that the old one lacks, file flags), the folder takes no new file or no rename,
// or the disk (or the quota) has no room for the new file beside the old. The caller sees to it
// that the file has just the one name.
Replacement replaceFile(const Playlists& playlists, int folder, const std::string& base,
                        const struct stat& status, int old, ExportFileSystem& files);
