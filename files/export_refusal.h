#pragma once

// Why an export was written nowhere, where the export itself refused it rather than a call
// that failed (whose error number then says why).
enum class ExportRefusal {
  kNone,
  // The kernel's rules for shared folders (files/export_target.h): another user's file, FIFO,
  // link or device in a sticky folder that others may write.
  kOthersFileInSharedFolder,
  kOthersFifoInSharedFolder,
  kOthersLinkInSharedFolder,
  kOthersDeviceInSharedFolder,
  kBeyondFileSizeLimit,       // the file, old or new, would be larger than RLIMIT_FSIZE allows
  kRewrittenByAnotherExport,  // another export holds the file's lock, and kept it too long
  kProgramsInput,             // what standard input reads from, a file or a pipe
  kFifoWithoutReader,
  kNulInName,  // no file can have such a name
};
