#include "console/export_command.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/export_format.h"
#include "files/exporter.h"
#include "files/starter_loader.h"
#include "platform/signals.h"

bool writePlaylistsToFile(const Playlists& playlists, Exporter& exporter) {
  show("\nWRITE PLAY LISTS TO FILE\n");
  const std::string filename = prompt("Filename: ");
  if (filename.empty()) {
    show("Error: Empty filename.\n");
    return false;
  }
  // At a terminal, the one file the next start reads is replaced only when the user says so:
  // it cannot read an export back as songs.
  bool declined = false;
  const auto approve = [&](const ExportTarget& target) {
    if (!inputIsATerminal() || !exporter.leadsTo(kStarterFileName, target)) return true;
    const std::optional<std::string_view> answer = promptForLine(
        "Metal.txt is the starter file; the next start cannot read an export as songs. Replace "
        "it? (y/n): ");
    declined = !answer || !isYes(*answer);
    return !declined;
  };
  const ExportOutcome outcome = exporter.write(PlaylistsExport(playlists), filename, approve);
  const bool written = outcome != ExportOutcome::kNotWritten;
  if (declined) return false;  // nothing written, and nothing more to say
  // A signal that stopped the export now ends the process, with the old file as it was. A
  // Ctrl-C at a terminal stopped it like any failure, and is taken here, so that the message
  // shows.
  endIfTerminationRequested();
  takeInterrupt();
  if (written) {
    show("All play lists written to file.\n");
  } else {
    show("Error: Cannot write file.\n");
  }
  return outcome == ExportOutcome::kKept;
}
