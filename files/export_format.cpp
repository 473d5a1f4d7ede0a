#include "files/export_format.h"

#include <charconv>
#include <cstring>
#include <ostream>

#include "model/chain_walk.h"
#include "text/block_writer.h"

namespace {

// The most bytes of title and artist a record may hold to be put together in one step.
constexpr std::size_t kShortRecord = 1024;

// The number of bytes `value` takes in plain decimal, as to_chars writes it.
std::uint64_t decimalLength(std::int64_t value) {
  std::uint64_t length = value < 0 ? 2 : 1;
  for (std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
       rest >= 10; rest /= 10) {
    ++length;
  }
  return length;
}

}  // namespace

void Playlist::writeTo(std::ostream& out) const {
  BlockWriter block(out);
  block.text("List:\t");
  block.text(title);
  block.text("\t");
  block.filled(writeTimeText(block.room(kLongestTimeText), totalRuntime), false);
  block.text("\n");
  walkChain(head, [&block](const SongNode* node) {
    const std::string_view songTitle = node->titleText();
    const std::string_view artist = node->artistText();
    if (songTitle.size() + artist.size() <= kShortRecord) {
      // The usual record, put together in the block in one step: the texts, three line
      // feeds and at most 11 digits and a sign.
      char* at = block.room(kShortRecord + 3 + 11);
      std::memcpy(at, songTitle.data(), songTitle.size());
      at += songTitle.size();
      *at++ = '\n';
      std::memcpy(at, artist.data(), artist.size());
      at += artist.size();
      *at++ = '\n';
      at = std::to_chars(at, at + 11, node->runtime.toSeconds()).ptr;
      *at++ = '\n';
      block.filled(at, false);
      return;
    }
    block.text(songTitle);
    block.text("\n");
    block.text(artist);
    block.text("\n");
    block.number(node->runtime.toSeconds());
    block.text("\n");
  });
}

std::uint64_t PlaylistsExport::length() const {
  std::uint64_t length = 0;
  for (const Playlist* playlist : playlists) {
    const Time total = playlist->getTotalRuntime();
    // "List:\t", the title, "\t", h ":" m ":" s, "\n", and the empty line after the songs.
    length += 6 + playlist->titleText().size() + 1 + decimalLength(total.hours) + 1 +
              decimalLength(total.minutes) + 1 + decimalLength(total.seconds) + 1 + 1;
    for (const SongNode* node = playlist->getHead(); node != nullptr; node = node->next) {
      length += node->titleText().size() + node->artistText().size() +
                decimalLength(node->runtime.toSeconds()) + 3;
    }
  }
  return length;
}

void PlaylistsExport::writeTo(std::ostream& out) const {
  for (const Playlist* playlist : playlists) {
    playlist->writeTo(out);
    out << '\n';
  }
}
