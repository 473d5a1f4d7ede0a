#include "console/export_command.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/export_format.h"
#include "files/exporter.h"
#include "platform/reason_line.h"
#include "platform/signals.h"

namespace {

// Says on standard error, at a terminal, why the export to `filename` was written nowhere.
void sayWhyNotWritten(const std::string& filename, const ExportResult& result,
                      bool stoppedByCtrlC) {
  ReasonLine line;
  line.say("cannot write '").quote(filename).say("'");
  const auto because = [&](std::string_view reason) { line.say(": ").say(reason); };
  if (stoppedByCtrlC) {
    because("stopped by Ctrl-C");
  } else {
    switch (result.refusal) {
      case ExportRefusal::kOthersFileInSharedFolder:
        because("another user's file in a shared folder (fs.protected_regular)");
        break;
      case ExportRefusal::kOthersFifoInSharedFolder:
        because("another user's file in a shared folder (fs.protected_fifos)");
        break;
      case ExportRefusal::kOthersLinkInSharedFolder:
        because("another user's link in a shared folder (fs.protected_symlinks)");
        break;
      case ExportRefusal::kOthersDeviceInSharedFolder:
        because("another user's device in a shared folder");
        break;
      case ExportRefusal::kBeyondFileSizeLimit:
        because("larger than the file-size limit");
        break;
      case ExportRefusal::kRewrittenByAnotherExport:
        because("another export is rewriting it");
        break;
      case ExportRefusal::kProgramsInput:
        because("it is this program's input");
        break;
      case ExportRefusal::kFifoWithoutReader:
        because("a FIFO with no reader");
        break;
      case ExportRefusal::kNulInName:
        because("a file name cannot hold a NUL byte");
        break;
      case ExportRefusal::kNone:
        // The program's locale is C: the error's own text, in English.
        if (result.error == -EFBIG) {
          because("larger than the file-size limit");
        } else if (result.error < 0) {
          because(std::strerror(-result.error));
        }
        break;
    }
    if (result.settingsUnseen) {
      line.say("; the kernel's settings cannot be read here, so the strictest are assumed");
    }
    if (result.error == -ENOENT && filename.rfind("~/", 0) == 0) {
      line.say(" ('~' is not expanded)");
    }
  }
  line.send();
}

}  // namespace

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
  const ExportResult result =
      exporter.write(PlaylistsExport(playlists), filename,
                     inputIsATerminal() ? Exporter::Approval(ask) : Exporter::Approval());
  if (result.outcome == ExportOutcome::kDeclined) return false;  // nothing more said
  // A signal that stopped the export now ends the process, with the old file as it was. A
  // Ctrl-C at a terminal stopped it like any failure, and is taken here, so that the message
  // shows.
  endIfTerminationRequested();
  const bool stoppedByCtrlC = takeInterrupt();
  if (result.outcome == ExportOutcome::kNotWritten) {
    show("Error: Cannot write file.\n");
    std::cout.flush();  // the message first, the reason after it
    sayWhyNotWritten(filename, result, stoppedByCtrlC);
    return false;
  }
  show("All play lists written to file.\n");
  const char last = filename.back();
  if (last == ' ' || last == '\t') {
    std::cout.flush();
    ReasonLine().say("note: the file name '").quote(filename).say("' ends in a blank").send();
  }
  return result.outcome == ExportOutcome::kKept;
}
