#include "files/temporary_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "files/posix_file_system.h"
#include "tests/test_util.h"

namespace {

// Temporary names come from the number source: six characters of the 62 drawn from it, and a
// name already taken leads to a try with the next number.
TEST(TemporaryFileTest, ANameTakenLeadsToAnotherDrawnFromTheNumbers) {
  const ScratchFolder scratch;
  std::ofstream("base.unfinished-export-aaaaaa") << "taken\n";
  PosixFileSystem files;
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, folder);
  {
    std::vector<std::uint64_t> numbers = {0, 1 + 62 * (2 + 62 * 61)};  // "aaaaaa", then "bc9aaa"
    TemporaryFile temporary(files, folder);
    ASSERT_EQ(0, temporary.create("base", 0600, [&] {
      const std::uint64_t next = numbers.front();
      numbers.erase(numbers.begin());
      return next;
    }));
    EXPECT_EQ("base.unfinished-export-bc9aaa", temporary.path());
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ("taken\n", readFile("base.unfinished-export-aaaaaa"));
  }
  EXPECT_EQ("base.unfinished-export-aaaaaa ", namesIn(scratch.path()));  // the made one is gone
  ::close(folder);
}

}  // namespace
