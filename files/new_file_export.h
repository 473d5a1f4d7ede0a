#pragma once

#include <string>

#include "files/export_file_system.h"
#include "model/playlist.h"

// A name that is not there yet, or a symlink that leads to no file: the file it names is made
// as a temporary file beside it and put in place only if the name is still free. It gets what
// any new file in its folder gets (the umask and a default ACL apply).
bool writeNewFile(const Playlists& playlists, const std::string& filename, ExportFileSystem& files);
