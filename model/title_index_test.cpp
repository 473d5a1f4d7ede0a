#include "model/title_index.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Random inserts and erases against a std::map kept beside it, the inserts by insert and by
// findOrPut by turns, and findOrPut of titles already there, which must find them and make
// nothing; every step checks a sample of present and absent titles, so a broken probe run or a
// lost entry after an erase shows.
TEST(TitleIndexTest, AgreesWithAMapThroughRandomInsertsAndErases) {
  std::mt19937 random(7);
  TitleIndex index;
  std::map<std::string, std::unique_ptr<SongNode>> held;
  EXPECT_EQ(nullptr, index.find("anything"));
  for (int step = 0; step < 20000; ++step) {
    const std::string title = "t" + std::to_string(random() % 700);
    const auto found = held.find(title);
    if (found == held.end()) {
      // The node's title is the map's own key, which stays where it is.
      const std::string& key = held.emplace(title, std::make_unique<SongNode>()).first->first;
      SongNode* const node = held[key].get();
      *node = SongNode{key.data(),
                       static_cast<std::uint32_t>(key.size()),
                       0,
                       Time(1),
                       TitleIndex::hashOf(key),
                       nullptr,
                       nullptr};
      if (step % 2 == 0) {
        index.insert(node);
      } else {
        ASSERT_EQ(nullptr, index.findOrPut(key, node->titleHash, [node] { return node; }));
      }
    } else if (step % 3 == 0) {
      const auto unwanted = []() -> SongNode* { throw std::logic_error("made for a title there"); };
      EXPECT_EQ(found->second.get(), index.findOrPut(title, TitleIndex::hashOf(title), unwanted));
    } else {
      EXPECT_EQ(found->second.get(), index.take(title));
      held.erase(found);
    }
    ASSERT_EQ(held.size(), index.size());
    for (int probe = 0; probe < 5; ++probe) {
      const std::string other = "t" + std::to_string(random() % 700);
      const auto expected = held.find(other);
      ASSERT_EQ(expected == held.end() ? nullptr : expected->second.get(), index.find(other))
          << "step " << step << ", title " << other;
    }
  }
  for (const auto& [title, node] : held) EXPECT_EQ(node.get(), index.find(title));
  EXPECT_EQ(nullptr, index.take("not there"));
  EXPECT_EQ(held.size(), index.size());
}

// Titles that all share one hash, so that each search runs past every one before it. One made
// goes into the slot the search ends at, after a growth too; one that cannot be made, where the
// index must grow to take it and where it need not, leaves every value where it was.
TEST(TitleIndexTest, FindOrPutTakesTheSlotItsSearchEndsAtAndNothingOnAFailure) {
  constexpr KeyHash kOneHash = 5;
  std::vector<std::string> titles(40);  // three growths
  for (std::size_t i = 0; i < titles.size(); ++i) titles[i] = "t" + std::to_string(i);
  std::vector<SongNode> nodes(titles.size());
  TitleIndex grown;       // each title put in at once
  TitleIndex afterFails;  // each first failing to be made
  const auto failing = []() -> SongNode* { throw std::bad_alloc(); };
  for (std::size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string& title = titles[i];
    nodes[i] = SongNode{
        title.data(), static_cast<std::uint32_t>(title.size()), 0, Time(1), kOneHash, nullptr,
        nullptr};
    SongNode* const node = &nodes[i];
    ASSERT_EQ(nullptr, grown.findOrPut(title, kOneHash, [node] { return node; }));
    EXPECT_THROW(afterFails.findOrPut(title, kOneHash, failing), std::bad_alloc);
    EXPECT_EQ(i, afterFails.size());
    EXPECT_EQ(nullptr, afterFails.find(title, kOneHash));
    ASSERT_EQ(nullptr, afterFails.findOrPut(title, kOneHash, [node] { return node; }));
    for (std::size_t j = 0; j <= i; ++j) {
      ASSERT_EQ(&nodes[j], grown.find(titles[j], kOneHash)) << j;
      ASSERT_EQ(&nodes[j], afterFails.find(titles[j], kOneHash)) << j;
    }
  }
}

}  // namespace
