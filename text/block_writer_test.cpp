#include "text/block_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/descriptor_sink.h"
#include "tests/test_util.h"

namespace {

// Texts short and long (past the block, and past standard output's first buffer), fields,
// numbers and rows put together in one step, with line ends among them.
void writeAll(BlockWriter& writer) {
  for (int i = 0; i < 3000; ++i) {
    writer.field("Title " + std::to_string(i), 50);
    writer.number(-i);
    char* at = writer.room(20);
    for (int j = 0; j < 20; ++j) *at++ = static_cast<char>('a' + j);
    writer.filled(at, false);
    writer.endLine();
    if (i % 700 == 0) writer.text(std::string(BlockWriter::kBlockSize + 10 + i, 'L'));
    if (i % 1000 == 0) writer.text(std::string(100000, 'M'));
    if (i % 500 == 0) {
      at = writer.room(BlockWriter::kBlockSize);
      at[0] = 'R';
      writer.filled(at + 1, false);
    }
  }
}

std::string throughAString() {
  std::ostringstream out;
  {
    BlockWriter writer(out);
    writeAll(writer);
  }
  return out.str();
}

// Over standard output's buffer the writer gathers in the buffer's own room: the bytes are
// those it gathers over any stream, in order, whole; and where every write shows at once,
// every line goes out as it ends.
TEST(BlockWriterTest, OverStandardOutputsBufferTheBytesAreTheSame) {
  const std::string expected = throughAString();
  for (const bool eachLine : {false, true}) {
    SCOPED_TRACE(eachLine ? "unitbuf" : "gathered");
    const ScratchFolder scratch;
    const int file = ::open("out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_LE(0, file);
    const long long before = writeCalls();
    {
      DescriptorSink sink(file, false);
      std::ostream out(&sink);
      if (eachLine) out << std::unitbuf;
      {
        BlockWriter writer(out);
        writeAll(writer);
      }
      out.flush();
    }
    const long long calls = writeCalls() - before;
    ::close(file);
    EXPECT_TRUE(sameBytes(expected, readFile("out")));
    if (before < 0) continue;  // no count of write calls here (/proc/self/io)
    if (eachLine) {
      EXPECT_LE(3000, calls);
    } else {
      EXPECT_GT(200, calls);
    }
  }
}

}  // namespace
