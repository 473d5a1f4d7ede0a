#include "files/export_paths.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Only an answer that says the folder takes no rename of this file sends the export to write
// in place; any other failure fails it.
TEST(ExportPathsTest, OnlyAFolderThatRefusesMakesTheExportWriteInPlace) {
  const struct {
    int error;
    bool refuses;
  } kCases[] = {
      {EPERM, true},   {EACCES, true},  {EROFS, true},  {EBUSY, true},
      {EXDEV, true},   {ENOTSUP, true}, {EIO, false},   {ENOSPC, false},
      {EDQUOT, false}, {ENOENT, false}, {EINTR, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.refuses, renameRefused(-c.error));
  }
}

}  // namespace
