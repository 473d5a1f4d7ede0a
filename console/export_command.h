#pragma once

#include "model/playlist.h"

class Exporter;  // files/exporter.h

// Menu option 9: asks for a file name and writes every playlist to that file through
// `exporter` (an existing file is replaced only by a whole new one). Reports "Error: Empty
// filename." for an empty name and "Error: Cannot write file." when the file could not be
// written whole; the playlists are never changed. When standard input is a terminal it first
// asks the question the exporter finds due (files/exporter.h, ExportQuestion): "Metal.txt is
// the starter file; the next start cannot read an export as songs. Replace it? (y/n): ", or
// "NAME already exists. Replace it? (y/n): "; only y or yes (any case) writes, and any other
// answer or the end of input writes nothing and says nothing more. True when every playlist
// was written whole to a regular file, which keeps them: the catalogue is then saved.
bool writePlaylistsToFile(const Playlists& playlists, Exporter& exporter);
