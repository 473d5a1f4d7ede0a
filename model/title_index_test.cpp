#include "model/title_index.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/song_store.h"

namespace {

// Random inserts and erases against a std::map kept beside it, the inserts by insert and by
// findOrPut by turns, and findOrPut of titles already there, which must find them and make
// nothing; every step checks a sample of present and absent titles, so a broken probe run or a
// lost entry after an erase shows.
TEST(TitleIndexTest, AgreesWithAMapThroughRandomInsertsAndErases) {
  std::mt19937 random(7);
  SongStore store;
  TitleIndex index(TitleOfNumber{&store});
  std::map<std::string, std::uint32_t> held;  // each title's node, by its number
  EXPECT_EQ(kNoPosition, index.find("anything"));
  for (int step = 0; step < 20000; ++step) {
    const std::string title = "t" + std::to_string(random() % 700);
    const auto found = held.find(title);
    if (found == held.end()) {
      const KeyHash hash = TitleIndex::hashOf(title);
      store.make(title, "", Time(1), hash);
      const std::uint32_t number = store.lastNumber();
      held.emplace(title, number);
      if (step % 2 == 0) {
        index.insert(number);
      } else {
        ASSERT_EQ(kNoPosition, index.findOrPut(title, hash, [number] { return number; }));
      }
    } else if (step % 3 == 0) {
      const auto unwanted = []() -> std::uint32_t {
        throw std::logic_error("made for a title there");
      };
      EXPECT_EQ(found->second, index.findOrPut(title, TitleIndex::hashOf(title), unwanted));
    } else {
      EXPECT_EQ(found->second, index.take(title));
      store.release(store.numbered(found->second));
      held.erase(found);
    }
    ASSERT_EQ(held.size(), index.size());
    for (int probe = 0; probe < 5; ++probe) {
      const std::string other = "t" + std::to_string(random() % 700);
      const auto expected = held.find(other);
      ASSERT_EQ(expected == held.end() ? kNoPosition : expected->second, index.find(other))
          << "step " << step << ", title " << other;
    }
  }
  for (const auto& [title, number] : held) {
    EXPECT_EQ(number, index.find(title));
    EXPECT_EQ(title, store.numbered(number)->titleText());
  }
  EXPECT_EQ(kNoPosition, index.take("not there"));
  EXPECT_EQ(held.size(), index.size());
}

// Titles that all share one hash, so that each search runs past every one before it. One made
// goes into the slot the search ends at, after a growth too; one that cannot be made, where the
// index must grow to take it and where it need not, leaves every value where it was.
TEST(TitleIndexTest, FindOrPutTakesTheSlotItsSearchEndsAtAndNothingOnAFailure) {
  constexpr KeyHash kOneHash = 5;
  std::vector<std::string> titles(40);  // three growths
  for (std::size_t i = 0; i < titles.size(); ++i) titles[i] = "t" + std::to_string(i);
  std::vector<std::uint32_t> numbers(titles.size());
  SongStore store;
  TitleIndex grown(TitleOfNumber{&store});       // each title put in at once
  TitleIndex afterFails(TitleOfNumber{&store});  // each first failing to be made
  const auto failing = []() -> std::uint32_t { throw std::bad_alloc(); };
  for (std::size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string& title = titles[i];
    store.make(title, "", Time(1), kOneHash);
    const std::uint32_t number = numbers[i] = store.lastNumber();
    ASSERT_EQ(kNoPosition, grown.findOrPut(title, kOneHash, [number] { return number; }));
    EXPECT_THROW(afterFails.findOrPut(title, kOneHash, failing), std::bad_alloc);
    EXPECT_EQ(i, afterFails.size());
    EXPECT_EQ(kNoPosition, afterFails.find(title, kOneHash));
    ASSERT_EQ(kNoPosition, afterFails.findOrPut(title, kOneHash, [number] { return number; }));
    for (std::size_t j = 0; j <= i; ++j) {
      ASSERT_EQ(numbers[j], grown.find(titles[j], kOneHash)) << j;
      ASSERT_EQ(numbers[j], afterFails.find(titles[j], kOneHash)) << j;
    }
  }
}

}  // namespace
