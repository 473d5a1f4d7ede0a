#include "files/file_sink.h"

FileSink::FileSink(ExportFileSystem& files, int file, const ExportProcess& process)
    : files(files), file(file), process(process) {
  setp(buffer.data(), buffer.data() + buffer.size());
}

bool FileSink::drain() {
  const char* at = pbase();
  while (!failed && at < pptr()) {
    const long written = files.write(file, at, static_cast<std::size_t>(pptr() - at));
    // Waited for where a signal cannot slip in between the look at it and the wait.
    if ((written == -EAGAIN || written == -EWOULDBLOCK) && process.waitWritable &&
        process.waitWritable(file)) {
      continue;
    }
    // A stop requested (a signal that asks the process to end, or a Ctrl-C) stops the export
    // between two writes.
    if (written <= 0 || process.stopRequested()) {
      failed = true;
      if (written < 0) writeError = static_cast<int>(written);
    } else {
      at += written;
    }
  }
  setp(buffer.data(), buffer.data() + buffer.size());
  return !failed;
}

FileSink::int_type FileSink::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FileSink::sync() { return drain() ? 0 : -1; }
