#include "console/export_command.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/export_format.h"
#include "files/exporter.h"
#include "platform/signals.h"

bool writePlaylistsToFile(const Playlists& playlists, Exporter& exporter) {
  show("\nWRITE PLAY LISTS TO FILE\n");
  const std::string filename = prompt("Filename: ");
  if (filename.empty()) {
    show("Error: Empty filename.\n");
    return false;
  }
  // At a terminal, what holds something is replaced only when the user says so; the exporter,
  // which knows what the name leads to, says when to ask and what.
  const auto ask = [&](ExportQuestion question) {
    const std::string text =
        question == ExportQuestion::kReplaceStarterFile
            ? "Metal.txt is the starter file; the next start cannot read an export as songs. "
              "Replace it? (y/n): "
            : filename + " already exists. Replace it? (y/n): ";
    const std::optional<std::string_view> answer = promptForLine(text);
    return answer && isYes(*answer);
  };
  const ExportOutcome outcome =
      exporter.write(PlaylistsExport(playlists), filename,
                     inputIsATerminal() ? Exporter::Approval(ask) : Exporter::Approval());
  if (outcome == ExportOutcome::kDeclined) return false;  // nothing written, nothing more said
  // A signal that stopped the export now ends the process, with the old file as it was. A
  // Ctrl-C at a terminal stopped it like any failure, and is taken here, so that the message
  // shows.
  endIfTerminationRequested();
  takeInterrupt();
  if (outcome == ExportOutcome::kNotWritten) {
    show("Error: Cannot write file.\n");
  } else {
    show("All play lists written to file.\n");
  }
  return outcome == ExportOutcome::kKept;
}
