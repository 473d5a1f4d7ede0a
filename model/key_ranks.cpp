#include "model/key_ranks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

#include "model/prefix_sort.h"
#include "model/text_prefix.h"

// The keys are sorted by their first 16 bytes as numbers; the keys of a run alike in those are
// told apart by how many bytes they have there (fewer first: a key that ends within the 16 is a
// proper prefix of the others of the run), and those that go on are sorted in turn by their
// next 16. Each run of equal keys found on the way is a rank.

namespace {

// More than a 16-byte piece: the key goes on past it.
constexpr std::uint32_t kGoesOn = 17;

// 16 bytes of a key from `offset` on, beside the key's place.
struct KeyRecord {
  TextPrefix prefix;
  std::uint32_t position;
  std::uint32_t length;  // the key's bytes from `offset` on, at most kGoesOn
};

KeyRecord recordOf(std::string_view key, std::uint32_t position, std::size_t offset) {
  const std::string_view rest = key.substr(offset);
  return {textPrefix(rest), position,
          static_cast<std::uint32_t>(std::min<std::size_t>(rest.size(), kGoesOn))};
}

// Records alike in 16 bytes from some offset on.
struct Range {
  std::uint32_t begin;
  std::uint32_t end;
  std::size_t offset;
};

class Ranker {
 public:
  explicit Ranker(const std::vector<std::string_view>& keys)
      : keys(keys), spare(new KeyRecord[keys.size()]), startsRank(keys.size(), 0) {
    records.reserve(keys.size());
  }

  KeyRanks rank() {
    const auto count = static_cast<std::uint32_t>(keys.size());
    for (std::uint32_t p = 0; p < count; ++p) records.push_back(recordOf(keys[p], p, 0));
    pending.push_back({0, count, 0});
    while (!pending.empty()) {
      const Range range = pending.back();
      pending.pop_back();
      sortRange(range);
    }
    KeyRanks ranks;
    ranks.rankOf.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      ranks.distinct += startsRank[i];
      ranks.rankOf[records[i].position] = ranks.distinct - 1;
    }
    return ranks;
  }

 private:
  // Sorts a range by its 16 bytes and marks where they change; runs alike in them are split by
  // their lengths.
  void sortRange(const Range& range) {
    sortByPrefix(records.data() + range.begin, spare.get() + range.begin, range.end - range.begin,
                 TiesInAnyOrder{});
    for (std::uint32_t first = range.begin; first < range.end;) {
      std::uint32_t last = first + 1;
      while (last < range.end &&
             comparePrefixes(records[last].prefix, records[first].prefix) == 0) {
        ++last;
      }
      startsRank[first] = 1;
      if (last - first > 1) splitByLength({first, last, range.offset});
      first = last;
    }
  }

  // A run alike in its 16 bytes: keys of one length there are equal unless they go on, and
  // those that go on are sorted by their next 16 later.
  void splitByLength(const Range& run) {
    const std::uint32_t length = records[run.begin].length;
    bool oneLength = true;
    for (std::uint32_t i = run.begin; i < run.end && oneLength; ++i) {
      oneLength = records[i].length == length;
    }
    if (oneLength) {
      if (length == kGoesOn) goOn(run);
      return;
    }
    std::array<std::uint32_t, kGoesOn + 1> next{};
    for (std::uint32_t i = run.begin; i < run.end; ++i) ++next[records[i].length];
    std::uint32_t start = run.begin;
    for (std::uint32_t& place : next) {
      const std::uint32_t size = place;
      place = start;
      if (size > 0) startsRank[start] = 1;
      start += size;
    }
    const std::uint32_t goesOnFrom = next.back();  // where the keys that go on start
    for (std::uint32_t i = run.begin; i < run.end; ++i) {
      spare[next[records[i].length]++] = records[i];
    }
    std::copy(spare.get() + run.begin, spare.get() + run.end, records.begin() + run.begin);
    if (run.end - goesOnFrom > 1) goOn({goesOnFrom, run.end, run.offset});
  }

  // Records that go on past their 16 bytes, taken on to their next 16.
  void goOn(const Range& run) {
    const std::size_t offset = run.offset + 16;
    // The keys lie anywhere: fetch ahead, their views first, then their bytes.
    constexpr std::uint32_t kAhead = 8;
    for (std::uint32_t i = run.begin; i < run.end; ++i) {
      if (i + 2 * kAhead < run.end) __builtin_prefetch(&keys[records[i + 2 * kAhead].position]);
      if (i + kAhead < run.end) {
        __builtin_prefetch(keys[records[i + kAhead].position].data() + offset);
      }
      records[i] = recordOf(keys[records[i].position], records[i].position, offset);
    }
    pending.push_back({run.begin, run.end, offset});
  }

  const std::vector<std::string_view>& keys;
  std::vector<KeyRecord> records;
  std::unique_ptr<KeyRecord[]> spare;    // written before it is read: left unset
  std::vector<std::uint8_t> startsRank;  // 1 where a record's key differs from the one before
  std::vector<Range> pending;
};

}  // namespace

KeyRanks rankKeys(const std::vector<std::string_view>& keys) { return Ranker(keys).rank(); }
