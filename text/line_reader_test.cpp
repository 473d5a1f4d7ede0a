#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Hands out its text one byte per read, as a slow pipe might, so that every line ends up
// split across refills.
class Trickle : public std::streambuf {
 public:
  explicit Trickle(std::string text) : text(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (at == text.size()) return traits_type::eof();
    setg(&text[at], &text[at], &text[at] + 1);
    ++at;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text;
  std::size_t at = 0;
};

std::vector<std::string> linesOf(std::streambuf& source, int& waits) {
  LineReader reader;
  reader.readFrom(&source);
  std::vector<std::string> lines;
  while (const auto line = reader.next([&waits] { ++waits; })) lines.emplace_back(*line);
  EXPECT_FALSE(reader.next([] {})) << "the end of input is for good";
  return lines;
}

TEST(LineReaderTest, GivesEveryLineWholeWhateverItsLengthOrHowTheInputComes) {
  const std::size_t kBuffer = std::size_t{1} << 14;  // the reader's own buffer
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
  } kCases[] = {
      {"nothing", "", {}},
      {"one line", "a\n", {"a"}},
      {"empty lines", "\n\n", {"", ""}},
      {"the last line without a line feed", "a\nb", {"a", "b"}},
      {"carriage returns and NULs are kept",
       std::string("a\r\n\0b\n", 6),
       {"a\r", std::string("\0b", 2)}},
      {"a line that just fits",
       std::string(kBuffer - 1, 'x') + "\ny\n",
       {std::string(kBuffer - 1, 'x'), "y"}},
      {"a line as long as the buffer",
       std::string(kBuffer, 'x') + "\ny\n",
       {std::string(kBuffer, 'x'), "y"}},
      {"a line longer than the buffer",
       "a\n" + std::string(3 * kBuffer + 5, 'x') + "\ny",
       {"a", std::string(3 * kBuffer + 5, 'x'), "y"}},
      {"a long last line without a line feed",
       std::string(kBuffer + 1, 'x'),
       {std::string(kBuffer + 1, 'x')}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::stringbuf whole(c.input);
    int waits = 0;
    EXPECT_EQ(c.lines, linesOf(whole, waits));
    Trickle trickle(c.input);
    EXPECT_EQ(c.lines, linesOf(trickle, waits));
  }
}

TEST(LineReaderTest, AsksToFlushOnlyWhenTheLineIsNotAtHand) {
  Trickle trickle("a\nb\n");
  LineReader reader;
  reader.readFrom(&trickle);
  int waits = 0;
  EXPECT_EQ("a", reader.next([&waits] { ++waits; }).value_or("?"));
  EXPECT_EQ(1, waits);
  EXPECT_EQ("b", reader.next([&waits] { ++waits; }).value_or("?"));
  EXPECT_EQ(2, waits);  // the trickle never has the next line ready

  std::stringbuf ready("a\nb\n");
  reader.readFrom(&ready);
  waits = 0;
  EXPECT_EQ("a", reader.next([&waits] { ++waits; }).value_or("?"));
  EXPECT_EQ("b", reader.next([&waits] { ++waits; }).value_or("?"));
  EXPECT_EQ(0, waits);  // everything was there to be read
}

// What has been typed and not yet read, all of it at hand, as a terminal holds it.
class TypedAhead : public std::streambuf {
 public:
  void type(const std::string& text) { waiting += text; }

 protected:
  std::streamsize showmanyc() override {
    return waiting.empty() ? -1 : static_cast<std::streamsize>(waiting.size());
  }
  int_type underflow() override {
    if (waiting.empty()) return traits_type::eof();
    current.swap(waiting);
    waiting.clear();
    setg(current.data(), current.data(), current.data() + current.size());
    return traits_type::to_int_type(current[0]);
  }

 private:
  std::string waiting;
  std::string current;
};

TEST(LineReaderTest, DroppingWhatWaitsForgetsTheBufferAndTheEnd) {
  TypedAhead source;
  source.type("typed\nahead\n");
  LineReader reader;
  reader.readFrom(&source);
  EXPECT_EQ("typed", reader.next([] {}).value_or("?"));
  reader.dropWaiting();
  EXPECT_FALSE(reader.next([] {}));  // "ahead" went with the rest
  source.type("later\n");
  EXPECT_FALSE(reader.next([] {})) << "still ended";
  reader.dropWaiting();  // which drops "later" too, as it was waiting
  source.type("last\n");
  EXPECT_EQ("last", reader.next([] {}).value_or("?"));
}

// Hands out its pieces one per read, as a terminal hands out what was typed; an empty piece
// is an end of input for that read, as Ctrl-D is, and the reads after it go on.
class Keyboard : public std::streambuf {
 public:
  explicit Keyboard(std::vector<std::string> pieces) : pieces(std::move(pieces)) {}

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    if (next == pieces.size()) return traits_type::eof();
    current = pieces[next++];
    if (current.empty()) return traits_type::eof();
    setg(current.data(), current.data(), current.data() + current.size());
    return traits_type::to_int_type(current[0]);
  }

 private:
  std::vector<std::string> pieces;
  std::size_t next = 0;
  std::string current;
};

TEST(LineReaderTest, AnEndThatIsNotFinalEndsOneReadOnly) {
  // Ctrl-D alone, a line, Ctrl-D after half a line (which ends that line), Ctrl-D alone.
  const std::vector<std::string> typed = {"", "a\n", "half", "", "", "b\n"};
  const struct {
    bool endIsFinal;
    std::vector<std::optional<std::string>> reads;
  } kCases[] = {
      {false, {std::nullopt, "a", "half", std::nullopt, "b", std::nullopt}},
      {true, {std::nullopt, std::nullopt}},  // the first end is for good
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.endIsFinal);
    Keyboard keyboard(typed);
    LineReader reader;
    reader.readFrom(&keyboard, c.endIsFinal);
    for (const std::optional<std::string>& expected : c.reads) {
      const std::optional<std::string_view> line = reader.next([] {});
      EXPECT_EQ(expected, line ? std::optional<std::string>(*line) : std::nullopt);
    }
  }
}

}  // namespace
