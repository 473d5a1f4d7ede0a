#include "console/menu.h"

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "console/entry_commands.h"
#include "console/input.h"
#include "console/playlist_selection.h"
#include "console/removal_commands.h"
#include "console/viewing_commands.h"
#include "files/export_writer.h"
#include "files/starter_loader.h"
#include "model/leading_number.h"
#include "model/playlist.h"

namespace {

// Each runner returns false when standard input ended at a selection prompt, which ends the
// session at once, as the choice 0 would.
using Runner = bool (*)(Playlists& playlists);

// Commands that work on one playlist: the loop asks for it first.
template <auto handler>
bool afterSelection(Playlists& playlists) {
  const std::optional<std::uint32_t> index = selectPlaylist(playlists);
  if (!index) return false;
  handler(playlists, *index);
  return true;
}

template <auto handler>
bool withoutSelection(Playlists& playlists) {
  handler(playlists);
  return true;
}

struct MenuOption {
  const char* line;
  Runner run;
};

// The menu lines and their commands, in the order of the option numbers 1 to 9.
const MenuOption kMenu[] = {
    {"1 - Print play list contents", afterSelection<printPlaylistContents>},
    {"2 - Sort play list by title", afterSelection<sortPlaylistByTitle>},
    {"3 - Sort play list by artist", afterSelection<sortPlaylistByArtist>},
    {"4 - Find a song from all play lists", withoutSelection<findSong>},
    {"5 - Remove a song from a play list", afterSelection<removeSongFromPlaylist>},
    {"6 - Move songs to another play list", moveSongs},  // asks for both playlists itself
    {"7 - Create a play list", withoutSelection<createPlaylist>},
    {"8 - Add a song to a play list", afterSelection<addSongToPlaylist>},
    {"9 - Write all play lists to file", withoutSelection<writePlaylistsToFile>},
};
constexpr std::int32_t kOptionCount = sizeof(kMenu) / sizeof(kMenu[0]);

// Everything the menu shows after the playlist count, put together once.
const std::string& menuText() {
  static const std::string text = [] {
    std::string lines = "MENU\n";
    for (const MenuOption& option : kMenu) lines += std::string(option.line) + '\n';
    return lines + "0 - Exit\n";
  }();
  return text;
}

std::int32_t askForChoice(const Playlists& playlists) {
  std::cout << "\nNUMBER OF PLAY LISTS: " << playlists.size() << '\n' << menuText();
  // A line without a number, the end of input included, reads as 0 and so ends the session;
  // a number beyond 32 bits reads as the nearest bound and so shows the menu again.
  return leadingNumber<std::int32_t>(prompt("Option: "), 0);
}

// The menu loop and the end of the session: every playlist deleted, in position order.
void runMenu(Playlists& playlists) {
  for (;;) {
    const std::int32_t choice = askForChoice(playlists);
    if (choice == 0) break;
    if (choice < 1 || choice > kOptionCount) continue;  // shown again, without a word
    if (!kMenu[choice - 1].run(playlists)) break;
  }
  for (Playlist* playlist : playlists) delete playlist;
  std::cout.flush();
}

}  // namespace

void runCatalogue() {
  Playlists playlists;
  loadStarterPlaylist(playlists);
  runMenu(playlists);
}

void runCatalogue(std::istream& starterFile) {
  Playlists playlists;
  loadStarterPlaylist(playlists, starterFile);
  runMenu(playlists);
}
