#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "files/export_file_system.h"
#include "files/export_process.h"
#include "files/export_refusal.h"
#include "files/export_target.h"
#include "files/retrying_file_system.h"
#include "files/temporary_file.h"

// What an export writes: bytes it can stream as often as it needs to, and how many there are,
// known before any is written.
class ExportContent {
 public:
  virtual ~ExportContent() = default;

  virtual std::uint64_t length() const = 0;
  // Every byte into `out`, in order; a failure shows in `out`'s state.
  virtual void writeTo(std::ostream& out) const = 0;
};

// What became of an export.
enum class ExportOutcome {
  kNotWritten,  // nothing of it is anywhere, and an existing file is as it was
  kDeclined,    // the same, because the question it asked was answered no
  kKept,        // written whole to a regular file, new or old, which keeps it
  kPassedOn,    // written whole to a device, a FIFO, a terminal or the program's own output,
                // which may keep nothing
};

// What became of an export, and where it was written nowhere, why: minus the error number of
// the call that failed last (and so made it give up), or a refusal of its own with `error` 0;
// neither where nothing more can be said.
struct ExportResult {
  ExportOutcome outcome = ExportOutcome::kNotWritten;
  int error = 0;
  ExportRefusal refusal = ExportRefusal::kNone;
  // The refusal is by a rule whose setting could not be read, so that the strictest was taken.
  bool settingsUnseen = false;
};

// What an export asks before it writes, where its caller lets it ask (Exporter::write): at
// most one question, after the target is found and before anything is made.
enum class ExportQuestion {
  kReplaceStarterFile,   // the name leads to the starter file (files/starter_loader.h), or
                         // where it would be made: the next start cannot read an export
  kReplaceExistingFile,  // an existing regular file that holds something, which no export of
                         // this exporter has written, or which has changed since
};

// Writes exports through one file system for one process; a call that a signal cut short is
// made again (files/retrying_file_system.h) unless the process asks for a stop.
// Exporter::write(content, filename) writes `content` to the file `filename` names. The name is
// opened once by the kernel, and what it leads to decides the way. A file's folder (for a symlink,
// the folder of its final target) is opened once too, by its path (from the folder of the link
// that leads there, for a relative one), and the file is found in it
// again before anything is made there; everything after happens in that folder, so a folder swapped
// for another meanwhile is never written into. The links the program follows itself to find that
// folder, and the file it writes there, must pass the kernel's rules for shared folders
// (files/export_target.h): where they refuse, so does the export, with nothing made anywhere.
//
// - An existing regular file ends up holding exactly the new export and keeps its owner,
//   group, mode (less set-user-ID, and less set-group-ID where the group may execute: what a
//   write by an ordinary user leaves), ACL, extended attributes (and gets none it lacked), file
//   flags and every one of its names. On any failure it holds exactly its old content. Where the
//   new file can be the old one in every respect, it is written as
//   "<name>.unfinished-export-XXXXXX" beside it, synced and renamed over it, so that even a kill
//   leaves the old file whole. Otherwise (more than one name, an owner or attribute that cannot be
//   given to a new file, a folder that takes no new file or rename, or one worked in by name)
//   the old content is held in memory, the new one written over it and the old one written
//   back if anything fails; a file that cannot be read back is refused. A replacement that the
//   rename or a full disk turns back is rewritten in place too: from its finished temporary
//   file where there is one.
// - A missing name, or a symlink to no file, gets a new file with what any new file there
//   gets, put in place only once complete and only if the name is still free. Where the folder
//   is append-only, or that cannot be told, it is made under its own name instead (never
//   replacing a file), and emptied again, and removed where the folder allows, if the export
//   fails.
// - A device, a FIFO or a terminal is written where it is; a FIFO nobody reads fails at once.
// - The process's standard output, by any name (/dev/stdout, its file's own name, ...), is
//   written through its own descriptor from where it stands, after what the program holds
//   for it, whatever it is: a socket too, which no name opens, is known by what the name leads
//   to. What standard input reads from, a file or a pipe, is refused.
//
// A name holding a NUL byte is refused: no file could have it. When `process` says a stop is
// requested (a signal that asks the process to end), the export stops and puts everything
// back; the caller then lets the signal end the process. When memory runs out, std::bad_alloc comes
// out with nothing changed.
class Exporter {
 public:
  // Answers the question an export asks (ExportQuestion) once it knows that its name leads to a
  // regular file, new or old, that it may write, and before anything is made: false declines,
  // and nothing is written (ExportOutcome::kDeclined). It may throw (std::bad_alloc, a Ctrl-C):
  // nothing has been made then either. Empty: no question is asked, and every export may be.
  using Approval = std::function<bool(ExportQuestion question)>;

  Exporter(ExportFileSystem& fileSystem, ExportProcess process);

  ExportResult write(const ExportContent& content, const std::string& filename,
                     const Approval& approve = {});

 private:
  ExportOutcome writeOnce(const ExportContent& content, const std::string& filename,
                          const Approval& approve);

  enum class Replacement {
    kWritten,
    kFailed,         // the old file is whole, and nothing is to be tried after
    kNotPossible,    // nothing changed: the file is to be rewritten in place
    kRenameRefused,  // the same, with the temporary file finished and closed: rewritten from it
  };

  // The ways: each but replaceFile (which says what to try next) false when nothing of the
  // export is left anywhere.
  bool writeToStandardOutput(const ExportContent& content);
  bool writeOther(const ExportContent& content, Descriptor& file);
  bool writeNewFile(const ExportContent& content, const ExportTarget& target);
  bool writeUnderItsOwnName(const ExportContent& content, const ExportTarget& target);
  bool writeExistingFile(const ExportContent& content, ExportTarget& target);
  Replacement replaceFile(const ExportContent& content, const ExportTarget& target,
                          TemporaryFile& temporary);
  bool rewriteInPlace(const ExportContent& content, ExportTarget& target);

  // Their steps.
  bool writeAll(const ExportContent& content, int file, int* error = nullptr);
  bool makeRoom(int file, std::uint64_t length, std::uint64_t oldLength);
  bool writeOver(const ExportContent& content, std::uint64_t length, int file,
                 std::uint64_t oldLength, mode_t mode);
  bool holdLock(int file);
  void syncFolder(const ExportTarget& target);
  int appendOnlyFolder(const ExportTarget& target);

  // The outcome where the file of this status is the process's own input or output.
  std::optional<ExportOutcome> ontoOwnStream(const ExportContent& content,
                                             const struct stat& status,
                                             Descriptor* opened = nullptr);

  bool approved(const Approval& approve, const ExportTarget& target);
  // The question due before `target` is written, if any.
  std::optional<ExportQuestion> questionFor(const ExportTarget& target);
  bool writtenUnchanged(const struct stat& status) const;
  // Notes the file now at the target's name as one this exporter wrote; `keptFiles` has room.
  void noteWritten(const ExportTarget& target);

  ExportProcess process;
  RetryingFileSystem files;  // every call the export makes
  // Every regular file an export kept, once each, as its name showed when the export was done.
  std::vector<struct stat> keptFiles;
  // What this export refused itself, if anything, and on what settings; or the failure that
  // made it give up where the last one is not it.
  ExportRefusal refusal = ExportRefusal::kNone;
  bool settingsUnseen = false;
  int failedWith = 0;
};
