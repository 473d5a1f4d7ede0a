#include "model/title_index.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// Random inserts and erases against a std::map kept beside it; every step checks a sample of
// present and absent titles, so a broken probe run or a lost entry after an erase shows.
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
      *node =
          SongNode{key.data(), key.size(), 0, Time(1), TitleIndex::hashOf(key), nullptr, nullptr};
      index.insert(node);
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

}  // namespace
