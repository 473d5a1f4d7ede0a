#include "model/key_ranks.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/playlist_test_util.h"

namespace {

// The ranks as a plain sort of the keys' copies gives them.
KeyRanks ranksByHand(const std::vector<std::string>& keys) {
  std::vector<std::string> distinct = keys;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  KeyRanks ranks;
  ranks.distinct = static_cast<std::uint32_t>(distinct.size());
  for (const std::string& key : keys) {
    ranks.rankOf.push_back(static_cast<std::uint32_t>(
        std::lower_bound(distinct.begin(), distinct.end(), key) - distinct.begin()));
  }
  return ranks;
}

void expectRanksByHand(const std::vector<std::string>& keys) {
  const KeyRanks expected = ranksByHand(keys);
  const KeyRanks ranks = rankKeys(std::vector<std::string_view>(keys.begin(), keys.end()));
  EXPECT_EQ(expected.distinct, ranks.distinct);
  ASSERT_EQ(expected.rankOf.size(), ranks.rankOf.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(expected.rankOf[i], ranks.rankOf[i]) << "key " << i << " of " << keys.size();
  }
}

std::string numbered(const std::string& before, std::size_t number, const std::string& after) {
  return before + std::to_string(number) + after;
}

// Keys that end or go on at each edge of a 16-byte piece, with NUL bytes where padding would
// lie, few and many of them (a comparison sort below 4,096, the byte passes and splits above,
// the split by two bytes from 65,536): ranked as a plain sort ranks them.
TEST(KeyRanksTest, RanksAsAPlainSortOfTheKeys) {
  const std::string sixteen = "Sixteen bytes in";
  const std::string nul(1, '\0');
  const std::vector<std::string> edges = {
      "",
      nul,
      "a",
      "a" + nul,
      "a" + nul + nul,
      "\xFF",
      sixteen.substr(0, 15),
      sixteen,
      sixteen + nul,
      sixteen + "a",
      sixteen + "a" + nul,
      sixteen + sixteen,
      sixteen + sixteen + nul,
      sixteen + sixteen + "\xFF",
      sixteen + sixteen.substr(0, 15) + "\xFF",
      std::string(40, '\0'),
      std::string(41, '\0'),
  };
  std::mt19937 random(20261225);
  const auto pick = [&random](const std::vector<std::string>& from, std::size_t count) {
    std::vector<std::string> keys(count);
    for (std::string& key : keys) key = from[random() % from.size()];
    return keys;
  };
  std::vector<std::string> zipfLike;  // a few artists with most songs, as in a library
  std::vector<std::string> longZipfLike;
  for (std::size_t i = 0; i < 70000; ++i) {
    const std::size_t artist = 1 + 7000 / (1 + random() % 7000);
    zipfLike.push_back(numbered("Artist ", artist, ""));
    longZipfLike.push_back(numbered("Artist ", artist, " and the Players of the Long Name"));
  }
  std::vector<std::string> longAlike;  // one key of a thousand bytes, and keys just off it
  for (std::size_t i = 0; i < 5000; ++i) {
    std::string key(1000, 'x');
    if (i % 7 == 0) key[500 + i % 300] = 'y';
    if (i % 11 == 0) key.resize(990 + i % 20);
    longAlike.push_back(key);
  }
  std::vector<std::string> distinctAfterSixteen;  // alike in 16, then all different
  for (std::size_t i = 0; i < 70000; ++i) {
    distinctAfterSixteen.push_back(numbered(sixteen, (i * 7919) % 70000, ""));
  }
  const std::vector<std::vector<std::string>> kLayouts = {
      {},
      {"only"},
      edges,
      pick(edges, 300),
      pick(edges, 5000),
      pick(edges, 70000),
      zipfLike,
      longZipfLike,
      longAlike,
      distinctAfterSixteen,
  };
  for (std::size_t layout = 0; layout < kLayouts.size(); ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    expectRanksByHand(kLayouts[layout]);
  }
  // Long beginnings that every key shares, at each edge of a 16-byte piece and far past it,
  // then the keys apart: few of them, and enough for the byte passes.
  for (const std::size_t shared : {15, 16, 17, 31, 32, 33, 1000, 4000}) {
    SCOPED_TRACE("alike in " + std::to_string(shared) + " bytes");
    expectRanksByHand(keysAlikeFor(shared, 300, static_cast<unsigned>(shared)));
  }
  expectRanksByHand(keysAlikeFor(1000, 5000, 1));
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    expectRanksByHand(pick(edges, random() % 60));
  }
}

// Each key's bytes from 16 past where it parts from all the others on lie on a page that
// cannot be read: ranking them must not touch it. Half the keys part in their first 16 bytes;
// the others are alike in their first `alike` bytes (16, then far past it), and part within
// the four after.
TEST(KeyRanksTest, ReadsNoKeyFurtherThanSixteenBytesPastWhereItParts) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kKeys = 5000;  // enough for the byte passes
  for (const std::size_t alike : {16, 1000, 4000}) {
    SCOPED_TRACE("alike in " + std::to_string(alike) + " bytes");
    std::vector<std::string> readable;
    for (std::size_t k = 0; k < kKeys; ++k) {
      readable.push_back(k % 2 == 0 ? numbered("", k, ": an even key")
                                    : numbered(std::string(alike, 'o'), 1000 + k, " and after"));
    }
    // Where each key parts from all the others: one byte past the most it shares with its
    // neighbours in their order.
    std::vector<std::string> sorted = readable;
    std::sort(sorted.begin(), sorted.end());
    const auto shared = [](const std::string& a, const std::string& b) {
      std::size_t at = 0;
      while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
      return at;
    };
    for (std::string& key : readable) {
      const auto at = std::lower_bound(sorted.begin(), sorted.end(), key);
      std::size_t most = 0;
      if (at != sorted.begin()) most = shared(key, *(at - 1));
      if (at + 1 != sorted.end()) most = std::max(most, shared(key, *(at + 1)));
      key.resize(most + 1 + 16, '.');  // what lies past the end of a short key is a key's too
    }
    // Key k ends page 2k + 1 with what may be read of it, and goes on into page 2k + 2, which
    // cannot be read.
    const std::size_t size = (2 * kKeys + 1) * page;
    void* const mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, mapped);
    auto* const bytes = static_cast<char*>(mapped);
    std::vector<std::string_view> keys;
    for (std::size_t k = 0; k < kKeys; ++k) {
      const std::string& key = readable[k];
      ASSERT_LT(key.size(), page);
      char* const end = bytes + (2 * k + 2) * page;
      std::copy(key.begin(), key.end(), end - key.size());
      keys.emplace_back(end - key.size(), key.size() + 100);
      ASSERT_EQ(0, ::mprotect(end, page, PROT_NONE));
    }
    const KeyRanks ranks = rankKeys(keys);
    // Every key differs within what can be read, so the readable parts rank as the keys do.
    const KeyRanks expected = ranksByHand(readable);
    EXPECT_EQ(kKeys, ranks.distinct);
    EXPECT_EQ(expected.rankOf, ranks.rankOf);
    ::munmap(mapped, size);
  }
}

}  // namespace
