#pragma once

#include <string>
#include <utility>

#include "model/time.h"

// One song: a title, an artist and a running time. A plain value, copied freely; the
// accessors hand out copies, so changing what they return never changes the song.
class Song {
 public:
  Song() = default;
  // Keeps `runtime` exactly as given; building a song normalises nothing.
  Song(std::string title, std::string artist, Time runtime)
      : title(std::move(title)), artist(std::move(artist)), runtime(runtime) {}

  std::string getTitle() const { return title; }
  std::string getArtist() const { return artist; }
  Time getRuntime() const { return runtime; }

  // Views without a copy, for the sorts, the table and the export.
  const std::string& titleText() const { return title; }
  const std::string& artistText() const { return artist; }

 private:
  std::string title;
  std::string artist;
  Time runtime;
};
