#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "files/descriptor.h"
#include "files/export_file_system.h"
#include "files/export_process.h"
#include "files/export_refusal.h"

// Where an export goes, worked out once before anything is made there: the folder that holds
// the name the user's name finally leads to, the name in it, and what is there now.
//
// Every folder is opened by its path, so that the kernel judges each symlink on the way to
// it. The symlinks of the name itself, which the program follows to find that folder, are
// followed only where the kernel would follow them: with fs.protected_symlinks on, a link in
// a sticky, world-writable folder only if it belongs to the process's effective user or to
// the folder's owner.
struct ExportTarget {
  explicit ExportTarget(ExportFileSystem& files) : folder(files, -1), first(files, -1) {}

  // The folder, opened for search only where the system can (ExportFileSystem::openFolderAt).
  // Where it could not be opened at all (a system without such an open, in a folder its user
  // may not read), it holds no descriptor and is worked in by name: `name` is then the whole
  // path, which the kernel resolves anew at every call.
  Descriptor folder;
  std::string name;
  struct stat folderStatus {};
  // Whether `name` is taken, and by what (not following a symlink: the walk ends where
  // there is none).
  bool exists = false;
  struct stat status {};
  // The existing file as the name was first opened, once found to be the one at `name`; the
  // export closes it when it opens the file again.
  Descriptor first;
  // Which of the kernel's rules for shared folders refused a link on the way (findExportTarget)
  // or the file (mayWriteExisting), and whether its setting could not be read, so that the
  // strictest was assumed.
  ExportRefusal refusal = ExportRefusal::kNone;
  bool settingsUnseen = false;

  bool byName() const { return folder.get() < 0; }
  // The folder to give every call beside `name`.
  int at() const { return byName() ? AT_FDCWD : folder.get(); }
};

// Finds where `filename` leads: 0 once `target` holds it, or minus the error number (-EACCES
// for a link the kernel would not follow, with `target.refusal` set, -ELOOP for more than 40
// links, the first error of a folder or a name that cannot be looked at).
int findExportTarget(ExportFileSystem& files, const ExportProcess& process,
                     const std::string& filename, ExportTarget& target);

// Whether `name`, looked up now as the export looks a name up, leads where `target` is: to the
// same regular file, or, where it leads to no file, to the same name in the same folder, where
// the export would make one.
bool leadsToTarget(ExportFileSystem& files, const ExportProcess& process, const std::string& name,
                   const ExportTarget& target);

// Whether the kernel's rule for files in sticky folders lets this process write the target's
// existing file, whose owner is neither the process's effective user nor the folder's owner:
// with fs.protected_regular (a regular file) or fs.protected_fifos (a FIFO) at 1 or 2, such a
// file in a sticky folder that is world-writable or, at 2, group-writable, is refused; any
// other kind (a device, a socket) in a sticky, world-writable folder is refused whatever the
// settings. The kernel applies this to an open that may create the file; the export applies
// it to every file it writes there. Where it refuses, `target.refusal` says which rule.
bool mayWriteExisting(ExportFileSystem& files, const ExportProcess& process, ExportTarget& target);
