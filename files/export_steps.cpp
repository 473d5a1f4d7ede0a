/*
 * Creates the temporary file an export is written to, sends the playlists to a descriptor and
 * measures them beforehand. writeAll and exportLength both run writePlaylists, one into a FileSink
 * and the other into a buffer that only counts, so the length follows the same formatting as the
 * output.
 */
#include "files/export_steps.h"

#include <fcntl.h>

#include <cerrno>
#include <ostream>

#include "files/export_format.h"
#include "files/file_sink.h"

int TemporaryFile::create(const std::string& base, mode_t mode) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string candidate = base.substr(0, 200) + ".unfinished-export-XXXXXX";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t random = files.randomNumber();
    // Each letter takes one base-62 digit, lowest first: 63 gives "bbaaaa".
    for (std::size_t i = candidate.size() - 6; i < candidate.size(); ++i) {
      candidate[i] = kLetters[random % 62];
      random /= 62;
    }
    // O_EXCL refuses a name already taken, even by a symlink, so only -EEXIST is worth another
    // draw.
    const int opened =
        files.openAt(folder, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, mode);
    if (opened >= 0) {
      file.reset(opened);
      // The swap allocates nothing, so a file just created cannot miss the name its destructor
      // removes it by.
      name.swap(candidate);
      return 0;
    }
    if (opened != -EEXIST) return opened;
  }
  return -EEXIST;
}

bool writeAll(const Playlists& playlists, ExportFileSystem& files, int file, int* error) {
  FileSink sink(files, file);
  std::ostream out(&sink);
  writePlaylists(playlists, out);
  // The last bytes may fail only in this flush, so the error is read after it.
  out.flush();
  if (error != nullptr) *error = sink.error();
  return out.good() && sink.good();
}

bool diskFull(int error) { return error == -ENOSPC || error == -EDQUOT; }

namespace {

// Counts the bytes of the export without keeping any.
class CountingBuffer : public std::streambuf {
 public:
  CountingBuffer() { setp(block, block + sizeof block); }
  std::uint64_t total() {
    sync();
    return counted;
  }

 protected:
  // Called when the block is full: sync counts its 4096 bytes and empties it, then `c`, which is
  // never stored, adds one.
  int_type overflow(int_type c) override {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      ++counted;
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    counted += static_cast<std::uint64_t>(pptr() - pbase());
    setp(block, block + sizeof block);
    return 0;
  }

 private:
  std::uint64_t counted = 0;
  char block[1 << 12] = {};
};

}  // namespace

std::uint64_t exportLength(const Playlists& playlists) {
  CountingBuffer counter;
  std::ostream out(&counter);
  writePlaylists(playlists, out);
  out.flush();
  return counter.total();
}

bool writeBytes(ExportFileSystem& files, int file, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const long written = files.write(file, bytes.data() + at, bytes.size() - at);
    // Zero counts as failure too, since `at` would not move and the loop would never end.
    if (written <= 0) return false;
    at += static_cast<std::size_t>(written);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash is at 0, and substr would give an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

mode_t keptMode(mode_t mode) {
  // Drops the file type: 0100644 becomes 0644.
  mode &= 07777;
  mode &= ~static_cast<mode_t>(S_ISUID);
  if ((mode & S_IXGRP) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  return mode;
}

bool renameRefused(int error) {
  // Errors are compared negated, as ExportFileSystem returns them; a plain errno value never
  // matches.
  return error == -EPERM || error == -EACCES || error == -EROFS || error == -EBUSY ||
         error == -EXDEV || error == -ENOTSUP;
}
