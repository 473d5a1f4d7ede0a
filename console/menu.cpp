#include "console/menu.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/abandoned_command.h"
#include "console/console.h"
#include "console/entry_commands.h"
#include "console/export_command.h"
#include "console/playlist_selection.h"
#include "console/removal_commands.h"
#include "console/viewing_commands.h"
#include "files/exporter.h"
#include "files/starter_loader.h"
#include "model/playlist.h"
#include "text/leading_number.h"

namespace {

// The whole menu with its count and its prompt, shown before every command in one write; put
// together again only when the count changes, in room that never needs to grow.
class MenuScreen {
 public:
  std::string_view forCount(std::size_t playlistCount);

 private:
  std::string screen;
  std::size_t shownFor = 0;
};

// What the commands work on: the collection with what is kept beside it, and the exporter
// that writes it out.
struct Session {
  explicit Session(Exporter& exporter) : exporter(exporter) {}

  Playlists playlists;
  Exporter& exporter;
  PlaylistTitles titles{playlists};
  SelectionListing listing{playlists};
  SongAnswers songAnswers;
  MenuScreen menu;
  // The catalogue's change tally when it was last saved: loaded, or exported to a file.
  std::uint64_t savedTally = 0;
};

// Each runner returns false when standard input ended at a selection prompt, which ends the
// session as the choice 0 would.
using Runner = bool (*)(Session& session);

// Commands that work on one playlist: the loop asks for it first.
template <auto handler>
bool afterSelection(Session& session) {
  const std::optional<std::uint32_t> index = selectPlaylist(session.playlists, session.listing);
  if (!index) return false;
  handler(session.playlists, *index);
  return true;
}

template <auto handler>
bool withoutSelection(Session& session) {
  handler(session.playlists);
  return true;
}

bool moveBetweenPlaylists(Session& session) {
  return moveSongs(session.playlists, session.listing);
}

bool addToPlaylist(Session& session) {
  return addSongToPlaylist(session.playlists, session.listing, session.songAnswers);
}

bool newPlaylist(Session& session) {
  createPlaylist(session.playlists, session.titles);
  return true;
}

bool exportEverything(Session& session) {
  if (writePlaylistsToFile(session.playlists, session.exporter)) {
    session.savedTally = changeTally(session.playlists);
  }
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
    {"6 - Move songs to another play list", moveBetweenPlaylists},  // asks for both itself
    {"7 - Create a play list", newPlaylist},
    {"8 - Add a song to a play list", addToPlaylist},  // asks for the playlist itself
    {"9 - Write all play lists to file", exportEverything},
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

std::string_view MenuScreen::forCount(std::size_t playlistCount) {
  constexpr std::string_view kCountLabel = "\nNUMBER OF PLAY LISTS: ";
  constexpr std::string_view kPrompt = "Option: ";
  if (screen.empty() || shownFor != playlistCount) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, playlistCount).ptr;
    screen.reserve(kCountLabel.size() + sizeof digits + 1 + menuText().size() + kPrompt.size());
    screen.assign(kCountLabel)
        .append(digits, static_cast<std::size_t>(end - digits))
        .append(1, '\n')
        .append(menuText())
        .append(kPrompt);
    shownFor = playlistCount;
  }
  return screen;
}

// The option typed at the menu, where 0 asks for the end of the session, or std::nullopt when
// memory ran out before one could be read or Ctrl-C was typed: the menu is then shown again.
std::optional<std::int32_t> askForChoice(Session& session) {
  try {
    // A line without a number, the end of input included, reads as 0 and so ends the session;
    // a number beyond 32 bits reads as the nearest bound and so shows the menu again.
    const std::string_view screen = session.menu.forCount(session.playlists.size());
    const std::optional<std::string_view> line = promptForLine(screen);
    if (!line) return 0;
    return leadingNumber<std::int32_t>(*line, 0);
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
    return std::nullopt;
  } catch (const Interrupted&) {
    show("\n");  // Ctrl-C at the menu: the menu again, on a line of its own
    return std::nullopt;
  }
}

// Whether the session may end now that it was asked to. A person at a terminal is one stray
// key (Enter, a letter, Ctrl-D) away from that, so unsaved changes are never dropped there
// without asking; only y or yes ends it then, and the end of input once more. Not at a
// terminal, or with nothing unsaved, the session ends at once.
bool mayEnd(const Session& session) {
  if (!inputIsATerminal() || changeTally(session.playlists) == session.savedTally) return true;
  try {
    // (After a Ctrl-D the console puts the question on a line of its own.)
    const std::optional<std::string_view> answer =
        promptForLine("Changes since the last export (option 9) will be lost. Exit? (y/n): ");
    return !answer || isYes(*answer);
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
    return false;
  } catch (const Interrupted&) {
    show("\n");
    return false;
  }
}

// Runs one command; false when the session is over. A command that runs out of memory has
// changed nothing, and the menu comes back.
bool runCommand(Session& session, const MenuOption& option, CommandObserver* observer) {
  if (observer != nullptr) observer->beforeCommand(session.playlists);
  bool goOn = true;
  bool outOfMemory = false;
  try {
    goOn = option.run(session);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
    reportOutOfMemory();
  } catch (const Interrupted&) {
    // Ctrl-C: the command is abandoned; it reads all it asks for before it changes anything,
    // so the catalogue is as before it (or, after its last read, as after it).
    show("\n");
  }
  if (observer != nullptr) observer->afterCommand(session.playlists, outOfMemory);
  return goOn;
}

// The menu loop and the end of the session: every playlist deleted, in position order.
void runMenu(Session& session, CommandObserver* observer) {
  for (;;) {
    const std::optional<std::int32_t> choice = askForChoice(session);
    if (!choice) continue;
    if (*choice == 0) {
      if (mayEnd(session)) break;
      continue;
    }
    if (*choice < 1 || *choice > kOptionCount) continue;  // again, without a word
    // A command ends early only when standard input ended at its playlist question; if the
    // session goes on, the command is abandoned.
    if (!runCommand(session, kMenu[*choice - 1], observer) && mayEnd(session)) {
      break;
    }
  }
  for (Playlist* playlist : session.playlists) delete playlist;
  std::cout.flush();
}

// Loads the starter playlist with `load`, then runs the menu. When memory runs out before even
// the starter playlist exists there is nothing to keep, and the session ends.
template <typename Load>
void runSession(Load load, Exporter& exporter, CommandObserver* observer) {
  Session session(exporter);
  try {
    load(session.playlists);
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
    std::cout.flush();
    return;
  }
  session.savedTally = changeTally(session.playlists);  // the starter file holds all of it
  runMenu(session, observer);
}

}  // namespace

void runCatalogue(Exporter& exporter, CommandObserver* observer) {
  runSession([](Playlists& playlists) { loadStarterPlaylist(playlists); }, exporter, observer);
}

void runCatalogue(std::istream& starterFile, Exporter& exporter, CommandObserver* observer) {
  runSession([&](Playlists& playlists) { loadStarterPlaylist(playlists, starterFile); }, exporter,
             observer);
}
