#include "files/export_writer.h"

#include <ostream>
#include <string>
#include <utility>

#include "files/file_sink.h"

void writePlaylists(const Playlists& playlists, std::ostream& out) {
  for (const Playlist* playlist : playlists) {
    playlist->writeTo(out);
    out << '\n';
  }
}

namespace {

// Every playlist into `file`, every byte of it handed to the file system.
bool writeAll(const Playlists& playlists, ExportFileSystem& files, int file) {
  FileSink sink(files, file);
  std::ostream out(&sink);
  writePlaylists(playlists, out);
  out.flush();
  return out.good() && sink.good();
}

bool writeInPlace(const Playlists& playlists, const std::string& filename,
                  ExportFileSystem& files) {
  const int file = files.openInPlace(filename);
  if (file < 0) return false;
  bool written = false;
  try {
    written = writeAll(playlists, files, file);
  } catch (...) {
    files.close(file);
    throw;
  }
  return files.close(file) && written;
}

// A temporary file that is closed and removed again unless it has been put in place; an
// allocation that fails on the way unwinds through here too.
class TemporaryFile {
 public:
  TemporaryFile(ExportFileSystem& files, int file, std::string name)
      : files(files), file(file), name(std::move(name)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (file >= 0) files.close(file);
    if (!placed) files.remove(name);
  }

  int handle() const { return file; }
  bool close() {
    const int closing = file;
    file = -1;
    return files.close(closing);
  }
  bool placeAt(const std::string& path) {
    placed = files.rename(name, path);
    return placed;
  }

 private:
  ExportFileSystem& files;
  int file;
  std::string name;
  bool placed = false;
};

// The folder of `path`, and the part after it; a name without a slash is in ".".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file's name says what it is. A long base name is cut, so that the whole name
// stays within what file systems allow (255 bytes).
std::string temporaryPrefix(const std::string& path) {
  constexpr std::size_t kBaseBytes = 200;
  const std::size_t slash = path.rfind('/');
  const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, baseStart) + path.substr(baseStart, kBaseBytes) + ".unfinished-export-";
}

}  // namespace

bool exportPlaylists(const Playlists& playlists, const std::string& filename,
                     ExportFileSystem& files) {
  // A NUL byte cannot be part of a file name; opening the name cut short at it would write to
  // a file the user never named.
  if (filename.find('\0') != std::string::npos) return false;
  const ExportFileSystem::NameInfo info = files.inspect(filename);
  if (info.kind == ExportFileSystem::Kind::kOther) {
    return writeInPlace(playlists, filename, files);
  }
  // A file the user may not write stays as it is, though its folder would let it be replaced.
  if (info.kind == ExportFileSystem::Kind::kRegularFile && !info.writable) return false;

  // Everything that allocates comes before the temporary file exists.
  const std::string folder = folderOf(info.path);
  const std::string prefix = temporaryPrefix(info.path);
  std::string temporaryName;
  bool folderRefuses = false;
  const int file = files.createTemporary(prefix, temporaryName, folderRefuses);
  if (file < 0) return folderRefuses && writeInPlace(playlists, filename, files);
  TemporaryFile temporary(files, file, std::move(temporaryName));
  if (!writeAll(playlists, files, temporary.handle()) ||
      !files.setPermissions(temporary.handle(), info.permissions) ||
      !files.sync(temporary.handle()) || !temporary.close() || !temporary.placeAt(info.path)) {
    return false;
  }
  files.syncFolder(folder);
  return true;
}
