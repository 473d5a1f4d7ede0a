#include "files/exporter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "files/export_paths.h"
#include "files/export_target.h"
#include "files/file_sink.h"
#include "files/starter_loader.h"
#include "files/temporary_file.h"

// Six ways, chosen by what the name leads to (Exporter::write, at the end): the program's own
// standard output is written through its descriptor; a device or FIFO is written where it is;
// a new name gets a temporary file renamed into place, or, in a folder that may take no
// rename, is made under its own name; an existing file with one name is replaced the same
// way; and a file that cannot be replaced is rewritten in place, its old content held to be
// put back.

namespace {

// Writes the whole of `bytes` from where the file stands; false if a write fails.
bool writeBytes(ExportFileSystem& files, int file, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const long written = files.write(file, bytes.data() + at, bytes.size() - at);
    if (written <= 0) return false;
    at += static_cast<std::size_t>(written);
  }
  return true;
}

// The finished temporary file of a replacement that could not be renamed into place, read
// back from its start: what is rewritten in place instead, without rendering it again.
class WrittenCopy : public ExportContent {
 public:
  WrittenCopy(ExportFileSystem& files, int file, std::uint64_t length)
      : files(files), file(file), bytes(length) {}

  std::uint64_t length() const override { return bytes; }
  void writeTo(std::ostream& out) const override {
    if (files.seekToStart(file) < 0) {
      out.setstate(std::ios::badbit);
      return;
    }
    char piece[1 << 14];
    for (std::uint64_t left = bytes; left > 0 && out.good();) {
      const long got = files.read(file, piece, std::min<std::uint64_t>(left, sizeof piece));
      if (got <= 0) {  // it cannot be read, or it lost bytes meanwhile
        out.setstate(std::ios::badbit);
        return;
      }
      out.write(piece, got);
      left -= static_cast<std::uint64_t>(got);
    }
  }

 private:
  ExportFileSystem& files;
  int file;
  std::uint64_t bytes;
};

struct Attribute {
  std::string name;
  std::string value;
};

// The names of the file's extended attributes, none empty; false if they could not be
// listed. A file system without attributes has none.
bool attributeNames(ExportFileSystem& files, int file, std::vector<std::string>& names) {
  std::string listed;
  const int got = files.listAttributes(file, listed);
  if (got == -ENOTSUP) return true;
  if (got < 0) return false;
  for (std::size_t at = 0; at < listed.size();) {
    const std::size_t end = std::min(listed.find('\0', at), listed.size());
    if (end > at) names.push_back(listed.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// The file's extended attributes, its ACL among them, but never security.capability, which
// the kernel takes from any file that is written. False if some could not be read.
bool readAttributes(ExportFileSystem& files, int file, std::vector<Attribute>& attributes) {
  std::vector<std::string> names;
  if (!attributeNames(files, file, names)) return false;
  for (std::string& name : names) {
    if (name == "security.capability") continue;
    Attribute attribute{std::move(name), {}};
    if (files.getAttribute(file, attribute.name, attribute.value) < 0) return false;
    attributes.push_back(std::move(attribute));
  }
  return true;
}

// Removes from `file` every attribute that is not among `kept`, as a folder's default ACL
// gives a new file one its old file lacks; false if one cannot be removed.
bool removeAttributesNotIn(ExportFileSystem& files, int file, const std::vector<Attribute>& kept) {
  std::vector<std::string> names;
  if (!attributeNames(files, file, names)) return false;
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    const bool keptToo = std::any_of(kept.begin(), kept.end(), [&](const Attribute& attribute) {
      return attribute.name == name;
    });
    return keptToo || files.removeAttribute(file, name) >= 0;
  });
}

// Puts `old` back as the whole content of `file`, with its mode where the writer may set it
// (a write by an ordinary user clears set-ID bits that only the owner may set again).
void putBack(ExportFileSystem& files, int file, const std::string& old, mode_t mode) {
  if (files.seekToStart(file) < 0 || !writeBytes(files, file, old)) return;
  files.truncate(file, old.size());
  struct stat now {};
  if (files.status(file, now) < 0 || (now.st_mode & 07777) != mode) files.changeMode(file, mode);
  files.sync(file);
}

// Reads the whole of `file`, of `expected` bytes, into `old`; false if it cannot be read or
// could not be written back whole (beyond what a string holds, or beyond `sizeLimit`).
bool holdOldContent(ExportFileSystem& files, int file, std::uint64_t expected,
                    std::uint64_t sizeLimit, std::string& old) {
  const std::uint64_t limit = std::min<std::uint64_t>(sizeLimit, old.max_size() / 2);
  if (expected >= limit) return false;
  // Read straight into the string, with a byte to spare so that the end shows at once.
  old.assign(static_cast<std::size_t>(expected) + 1, '\0');
  std::size_t held = 0;
  for (;;) {
    if (held == old.size()) {
      if (old.size() >= limit) return false;  // it grew while being read
      old.resize(std::min<std::size_t>(old.size() * 2, static_cast<std::size_t>(limit)));
    }
    const long got = files.read(file, old.data() + held, old.size() - held);
    if (got < 0) return false;
    if (got == 0) break;
    held += static_cast<std::size_t>(got);
  }
  old.resize(held);
  return true;
}

}  // namespace

// All of `content` into `file` from where it stands; false if a byte could not be written or
// a stop was requested. `error`, where given, is set to what the write that failed answered
// (minus the error number), or 0.
bool Exporter::writeAll(const ExportContent& content, int file, int* error) {
  FileSink sink(files, file, process);
  std::ostream out(&sink);
  content.writeTo(out);
  out.flush();
  if (error != nullptr) *error = sink.error();
  return out.good() && sink.good();
}

// A device, a FIFO with a reader, a terminal: written where it is, through the non-blocking
// descriptor the name was opened with, waiting whenever it takes no more for now.
bool Exporter::writeOther(const ExportContent& content, Descriptor& file) {
  const bool written = writeAll(content, file.get());
  return file.close() >= 0 && written;
}

// The program's own standard output, by whatever name: after what the program has written
// there so far, through that very descriptor from where it stands, so that nothing is
// replaced and the export shows where it was asked for.
bool Exporter::writeToStandardOutput(const ExportContent& content) {
  process.writeOutStandardOutput();
  return writeAll(content, process.standardOutput);
}

// Syncs the target's folder, so that a name put in place stays there; a folder that may be
// searched but not read cannot be synced, and the file holds the export all the same.
void Exporter::syncFolder(const ExportTarget& target) {
  if (target.byName()) return;
  const int opened = files.openAt(target.at(), ".", O_RDONLY | O_DIRECTORY, 0);
  if (opened < 0) return;
  const Descriptor readable(files, opened);
  files.sync(readable.get());
}

// Whether the target's folder is known to take renames and removals: 0 if so, 1 if it is
// append-only, minus the error number where it cannot be told (a folder worked in by name
// cannot be asked).
int Exporter::appendOnlyFolder(const ExportTarget& target) {
  return target.byName() ? -ENOSYS : files.folderIsAppendOnly(target.at());
}

// ---- A new file ----

// In a folder that lets files be made but never renamed nor removed (chattr +a), a temporary
// file could only be left behind, and where that cannot be told it might be: the new file is
// made under its own name, and emptied again, and removed where the folder allows, if it
// cannot be written whole.
bool Exporter::writeUnderItsOwnName(const ExportContent& content, const ExportTarget& target) {
  const int made =
      files.openAt(target.at(), target.name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
  if (made < 0) return false;
  Descriptor file(files, made);
  struct stat status {};
  bool written = false;
  try {
    written = files.status(file.get(), status) >= 0 && writeAll(content, file.get()) &&
              files.sync(file.get()) >= 0 && !process.stopRequested();
  } catch (...) {
    // As on any failure: the file goes where the folder allows, and is emptied where it does
    // not.
    if (files.removeAt(target.at(), target.name) < 0) files.truncate(file.get(), 0);
    throw;
  }
  if (written && file.close() >= 0) {
    syncFolder(target);
    return true;
  }
  // No part of an export stays under the name: the file goes where the folder allows, and is
  // emptied where it does not.
  if (files.removeAt(target.at(), target.name) >= 0) return false;
  if (file.get() >= 0) {
    files.truncate(file.get(), 0);
    return false;
  }
  // A close that failed: the file is opened again, and emptied once found to be the one made.
  const int reopened = files.openAt(target.at(), target.name, O_WRONLY | O_NOCTTY | O_NOFOLLOW, 0);
  if (reopened < 0) return false;
  const Descriptor again(files, reopened);
  struct stat now {};
  if (files.status(again.get(), now) >= 0 && sameFile(now, status)) files.truncate(again.get(), 0);
  return false;
}

// A name that is not there yet, or a symlink that leads to no file: the file it names is made
// as a temporary file beside it and put in place only if the name is still free. It gets what
// any new file in its folder gets (the umask and a default ACL apply).
bool Exporter::writeNewFile(const ExportContent& content, const ExportTarget& target) {
  if (appendOnlyFolder(target) != 0) {
    return writeUnderItsOwnName(content, target);
  }
  TemporaryFile temporary(files, target.at());
  if (temporary.create(target.name, 0666, process.unpredictableNumber) < 0) return false;
  if (!writeAll(content, temporary.get()) || files.sync(temporary.get()) < 0 ||
      temporary.close() < 0 || process.stopRequested() ||
      files.renameAt(target.at(), temporary.path(), target.name, true) < 0) {
    return false;
  }
  temporary.markPlaced();
  syncFolder(target);
  return true;
}

// ---- Replacing an existing file ----

// Replaces the target's regular file, first opened as `target.first`, with `temporary`, written in
// its folder and renamed over it: the old file stays whole until the new one is complete and on the
// disk, and keeps it on any failure. Not possible when the new file could not be the old one in
// every respect (owner, group, attributes, none that the old one lacks, file flags), the folder
// takes no new file or no rename, or the disk (or the quota) has no room for the new file beside
// the old. The caller sees to it that the file has just the one name.
Exporter::Replacement Exporter::replaceFile(const ExportContent& content,
                                            const ExportTarget& target, TemporaryFile& temporary) {
  const struct stat& status = target.status;
  const int old = target.first.get();
  // A temporary file there could be made but never renamed nor removed; a folder that cannot
  // be told to be otherwise is taken to be so.
  if (appendOnlyFolder(target) != 0) return Replacement::kNotPossible;
  std::vector<Attribute> attributes;
  if (!readAttributes(files, old, attributes)) return Replacement::kNotPossible;

  if (temporary.create(target.name, 0600, process.unpredictableNumber) < 0) {
    return Replacement::kNotPossible;
  }
  const struct stat& made = temporary.status();
  if ((made.st_uid != status.st_uid || made.st_gid != status.st_gid) &&
      files.changeOwner(temporary.get(), status.st_uid, status.st_gid) < 0) {
    return Replacement::kNotPossible;
  }
  // Its attributes and flags become the old file's, no more and no less, before anything is
  // written to it.
  const bool attributeRefused =
      std::any_of(attributes.begin(), attributes.end(), [&](const Attribute& attribute) {
        return files.setAttribute(temporary.get(), attribute.name, attribute.value) < 0;
      });
  if (attributeRefused || !removeAttributesNotIn(files, temporary.get(), attributes) ||
      files.copyFlags(old, temporary.get()) < 0) {
    return Replacement::kNotPossible;
  }
  // A disk without room for a second copy may still take the export where the old one is:
  // the temporary file goes, and the export is rewritten in place.
  const auto failed = [](int error) {
    return diskFull(error) ? Replacement::kNotPossible : Replacement::kFailed;
  };
  int error = 0;
  if (!writeAll(content, temporary.get(), &error)) return failed(error);
  // The mode comes after the ACL, whose mask is the group's bits: both end as they were.
  if (files.changeMode(temporary.get(), keptMode(status.st_mode)) < 0) return Replacement::kFailed;
  if ((error = files.sync(temporary.get())) < 0 || (error = temporary.close()) < 0) {
    return failed(error);
  }
  if (process.stopRequested()) return Replacement::kFailed;
  const int renamed = files.renameAt(target.at(), temporary.path(), target.name, false);
  if (renamed < 0) {
    return renameRefused(renamed) ? Replacement::kRenameRefused : Replacement::kFailed;
  }
  temporary.markPlaced();
  // The file already holds the new export; a folder that cannot be synced changes nothing.
  syncFolder(target);
  return Replacement::kWritten;
}

// ---- Rewriting a file in place ----

// Takes the file's lock, trying again after a pause while another export holds it, for the
// process's patience at most; false when that ran out, a signal or a Ctrl-C came, or the lock
// cannot be had.
bool Exporter::holdLock(int file) {
  constexpr std::chrono::milliseconds kBetweenTries(20);
  const auto deadline = std::chrono::steady_clock::now() + process.lockPatience;
  for (;;) {
    const int locked = files.lockExclusive(file);
    if (locked != -EWOULDBLOCK) return locked >= 0;
    if (!process.pause || std::chrono::steady_clock::now() >= deadline) {
      refusal = ExportRefusal::kRewrittenByAnotherExport;
      return false;
    }
    if (!process.pause(kBetweenTries)) return false;
  }
}

// Reserves room for `length` bytes in `file`, which holds `oldLength`, where it is to grow and
// the file system can; false, with the file at its old length, where the disk has no room.
bool Exporter::makeRoom(int file, std::uint64_t length, std::uint64_t oldLength) {
  if (length <= oldLength) return true;
  const int reserved = files.reserve(file, length);
  // Where the file system cannot reserve, the writes find out, and the old content goes back.
  if (reserved >= 0 || reserved == -EOPNOTSUPP || reserved == -ENOSYS || reserved == -EINVAL) {
    return true;
  }
  files.truncate(file, oldLength);  // a reservation cut short may have grown it
  return false;
}

// Writes `content`, `length` bytes, from the start of `file`, which holds `oldLength`, gives
// it `mode` and syncs it; only then is an old tail cut off, so that whatever fails before
// finds the old content whole beyond the new. False at the first step that fails, or at a
// stop request.
bool Exporter::writeOver(const ExportContent& content, std::uint64_t length, int file,
                         std::uint64_t oldLength, mode_t mode) {
  if (files.seekToStart(file) < 0) return false;
  if (!writeAll(content, file)) return false;
  struct stat written {};
  if (files.status(file, written) < 0) return false;
  // A write by an ordinary user has already cleared the bits that must go.
  if ((written.st_mode & 07777) != mode && files.changeMode(file, mode) < 0) return false;
  if (files.sync(file) < 0) return false;
  if (process.stopRequested()) return false;
  if (length >= oldLength) return true;
  if (files.truncate(file, length) < 0) return false;
  return files.sync(file) >= 0;
}

// Writes `content` over the old one in the file itself, for a file that cannot be replaced.
// The old content is held first, room for the new one is reserved where the file system can,
// and on any failure the old content is written back; a file whose old content could not be
// written back whole (more than memory holds, or beyond the file-size limit) is refused and
// never touched. Every step that can fail comes before an old tail is cut off. The file is the
// target's, found to be `target.status`; it is opened there again, never through a symlink,
// and checked to be the same file. `target.first`, the descriptor the name was first opened
// with, is closed on the way.
bool Exporter::rewriteInPlace(const ExportContent& content, ExportTarget& target) {
  const struct stat& status = target.status;
  const int opened = files.openAt(target.at(), target.name, O_RDWR | O_NOCTTY | O_NOFOLLOW, 0);
  if (opened < 0) return false;  // it cannot be read back: then it is not touched
  Descriptor file(files, opened);
  struct stat again {};
  if (files.status(file.get(), again) < 0 || !sameFile(status, again)) return false;
  target.first.close();  // nothing was written through it
  // Another export rewriting the same file waits its turn, so that neither writes into the
  // other's content nor puts back an old content the other has since replaced; the lock goes
  // with the descriptor, once the rewrite is synced and closed.
  if (!holdLock(file.get())) return false;

  // What could not be put back whole is never overwritten.
  const std::uint64_t sizeLimit = process.fileSizeLimit();
  const std::uint64_t length = content.length();
  if (length > sizeLimit || static_cast<std::uint64_t>(again.st_size) >= sizeLimit) {
    refusal = ExportRefusal::kBeyondFileSizeLimit;
    return false;
  }
  std::string old;
  if (!holdOldContent(files, file.get(), static_cast<std::uint64_t>(again.st_size), sizeLimit,
                      old)) {
    return false;
  }
  if (!makeRoom(file.get(), length, old.size())) return false;
  const mode_t oldMode = again.st_mode & 07777;
  bool written = false;
  try {
    written = writeOver(content, length, file.get(), old.size(), keptMode(again.st_mode));
  } catch (...) {
    putBack(files, file.get(), old, oldMode);
    throw;
  }
  if (!written) {
    putBack(files, file.get(), old, oldMode);
    return false;
  }
  if (file.close() >= 0) return true;
  // The close said the data may not have made it: the old content goes back under the name.
  const int reopened = files.openAt(target.at(), target.name, O_WRONLY | O_NOCTTY | O_NOFOLLOW, 0);
  if (reopened >= 0) {
    Descriptor retry(files, reopened);
    if (files.status(retry.get(), again) >= 0 && sameFile(status, again)) {
      putBack(files, retry.get(), old, oldMode);
    }
  }
  return false;
}

// A file with one name: replaced where it can be, else rewritten in place, from the
// replacement's finished temporary file where the rename alone turned it back.
bool Exporter::writeExistingFile(const ExportContent& content, ExportTarget& target) {
  TemporaryFile temporary(files, target.at());
  const Replacement replaced = replaceFile(content, target, temporary);
  if (replaced == Replacement::kWritten) return true;
  if (replaced == Replacement::kFailed) return false;
  if (replaced == Replacement::kRenameRefused) {
    const int reopened = temporary.reopen(O_RDONLY | O_NOCTTY | O_NOFOLLOW);
    if (reopened >= 0) {
      const Descriptor copy(files, reopened);
      return rewriteInPlace(WrittenCopy(files, copy.get(), content.length()), target);
    }
  }
  // What the temporary file holds (a part, on a full disk) makes room first.
  temporary.discard();
  return rewriteInPlace(content, target);
}

Exporter::Exporter(ExportFileSystem& fileSystem, ExportProcess process)
    : process(std::move(process)), files(fileSystem, this->process.stopRequested) {}

// What the program reads its commands from, a file or a pipe, is never written over; its own
// output, by any name, is written through its descriptor, `opened` closed first. A socket or
// terminal that is both is its output. Nothing for any other file.
std::optional<ExportOutcome> Exporter::ontoOwnStream(const ExportContent& content,
                                                     const struct stat& status,
                                                     Descriptor* opened) {
  struct stat standard {};
  if ((S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode)) &&
      files.status(process.standardInput, standard) >= 0 && sameFile(standard, status)) {
    refusal = ExportRefusal::kProgramsInput;
    return ExportOutcome::kNotWritten;
  }
  if (files.status(process.standardOutput, standard) < 0 || !sameFile(standard, status)) {
    return std::nullopt;
  }
  if (opened != nullptr) opened->close();
  return writeToStandardOutput(content) ? ExportOutcome::kPassedOn : ExportOutcome::kNotWritten;
}

// Whether the export may go on: the question due, if any, answered yes, where it may ask.
bool Exporter::approved(const Approval& approve, const ExportTarget& target) {
  if (!approve) return true;
  const std::optional<ExportQuestion> question = questionFor(target);
  return !question || approve(*question);
}

// ---- What is asked first, and what is remembered after ----

// The starter file, by whatever name, has a question of its own: the next start cannot read an
// export back as songs. Any other file that holds something is asked about unless an export of
// this exporter wrote it and nothing has changed it since.
std::optional<ExportQuestion> Exporter::questionFor(const ExportTarget& target) {
  if (leadsToTarget(files, process, kStarterFileName, target)) {
    return ExportQuestion::kReplaceStarterFile;
  }
  const struct stat& status = target.status;
  if (target.exists && S_ISREG(status.st_mode) && status.st_size > 0 && !writtenUnchanged(status)) {
    return ExportQuestion::kReplaceExistingFile;
  }
  return std::nullopt;
}

namespace {

bool sameTime(const timespec& one, const timespec& other) {
  return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

}  // namespace

bool Exporter::writtenUnchanged(const struct stat& status) const {
  return std::any_of(keptFiles.begin(), keptFiles.end(), [&](const struct stat& file) {
    return sameFile(file, status) && file.st_size == status.st_size &&
           sameTime(file.st_mtim, status.st_mtim) && sameTime(file.st_ctim, status.st_ctim);
  });
}

// Taken from the name once the export is done: a replacement renamed into place is a file of
// its own. An earlier entry of this file goes, and so does that of the file the name held.
void Exporter::noteWritten(const ExportTarget& target) {
  struct stat now {};
  if (files.linkStatusAt(target.at(), target.name, now) < 0 || !S_ISREG(now.st_mode)) return;
  const auto stale = [&](const struct stat& file) {
    return sameFile(file, now) || (target.exists && sameFile(file, target.status));
  };
  keptFiles.erase(std::remove_if(keptFiles.begin(), keptFiles.end(), stale), keptFiles.end());
  keptFiles.push_back(now);
}

ExportResult Exporter::write(const ExportContent& content, const std::string& filename,
                             const Approval& approve) {
  files.forgetFailures();
  refusal = ExportRefusal::kNone;
  failedWith = 0;
  settingsUnseen = false;
  ExportResult result;
  result.outcome = writeOnce(content, filename, approve);
  if (result.outcome == ExportOutcome::kNotWritten) {
    result.refusal = refusal;
    if (refusal == ExportRefusal::kNone) {
      result.error = failedWith != 0 ? failedWith : files.lastFailure();
    }
    result.settingsUnseen = settingsUnseen;
  }
  return result;
}

ExportOutcome Exporter::writeOnce(const ExportContent& content, const std::string& filename,
                                  const Approval& approve) {
  // A NUL byte cannot be part of a file name; opening the name cut short at it would write to
  // a file the user never named.
  if (filename.find('\0') != std::string::npos) {
    refusal = ExportRefusal::kNulInName;
    return ExportOutcome::kNotWritten;
  }
  // The room to remember a file kept, taken before anything is made: after it, nothing fails.
  if (keptFiles.size() == keptFiles.capacity()) keptFiles.reserve(2 * keptFiles.size() + 1);
  const auto kept = [&](const ExportTarget& target, bool done) {
    if (!done) return ExportOutcome::kNotWritten;
    noteWritten(target);
    return ExportOutcome::kKept;
  };
  const auto passedOn = [](bool done) {
    return done ? ExportOutcome::kPassedOn : ExportOutcome::kNotWritten;
  };
  // The name is opened once, by the kernel, and what it leads to is judged from that
  // descriptor. Non-blocking, so that a FIFO nobody reads fails at once instead of waiting
  // for a reader.
  const int opened = files.open(filename, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0);
  ExportTarget target(files);
  if (opened < 0) {
    // No name opens a socket (ENXIO), yet one may be the program's own output, by
    // /dev/stdout or /proc/self/fd/1: known by what the name leads to.
    struct stat named {};
    if (files.statusAt(AT_FDCWD, filename, named) >= 0) {
      if (const std::optional<ExportOutcome> outcome = ontoOwnStream(content, named)) {
        return *outcome;
      }
      if (opened == -ENXIO && S_ISFIFO(named.st_mode)) {
        refusal = ExportRefusal::kFifoWithoutReader;
        return ExportOutcome::kNotWritten;
      }
    }
  }
  if (opened == -ENOENT) {
    // Free a moment ago: it must still be free where it finally leads.
    if (findExportTarget(files, process, filename, target) < 0 || target.exists) {
      refusal = target.refusal;
      settingsUnseen = target.settingsUnseen;
      return ExportOutcome::kNotWritten;
    }
    if (!approved(approve, target)) return ExportOutcome::kDeclined;
    return kept(target, writeNewFile(content, target));
  }
  if (opened < 0) {
    failedWith = opened;  // not the look at the name that followed
    // The kernel refuses a link its rules for shared folders forbid (EACCES): which rule, the
    // walk that follows links as the kernel does tells.
    if (opened == -EACCES && findExportTarget(files, process, filename, target) < 0) {
      refusal = target.refusal;
      settingsUnseen = target.settingsUnseen;
    }
    return ExportOutcome::kNotWritten;
  }
  Descriptor file(files, opened);
  struct stat status {};
  if (files.status(file.get(), status) < 0) return ExportOutcome::kNotWritten;

  if (const std::optional<ExportOutcome> outcome = ontoOwnStream(content, status, &file)) {
    return *outcome;
  }

  // A file in a folder, of any kind: that folder is opened once, and all that follows happens
  // in it. The name is checked there to be the file opened, so that a folder swapped for
  // another meanwhile (a symlink to a folder its owner may not write, say) is never written
  // into, and the file must be one the kernel's rule for shared folders lets this process
  // write.
  const bool found = findExportTarget(files, process, filename, target) >= 0 && target.exists &&
                     sameFile(target.status, status);
  if (!found || !mayWriteExisting(files, process, target)) {
    refusal = target.refusal;
    settingsUnseen = target.settingsUnseen;
    return ExportOutcome::kNotWritten;
  }
  if (!S_ISREG(status.st_mode)) return passedOn(writeOther(content, file));
  if (!approved(approve, target)) return ExportOutcome::kDeclined;
  target.first.reset(file.release());
  if (status.st_nlink == 1) return kept(target, writeExistingFile(content, target));
  return kept(target, rewriteInPlace(content, target));
}
