#include "model/key_ranks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

#include "model/prefix_sort.h"
#include "model/text_prefix.h"

// The keys are sorted by their first 16 bytes as numbers; the keys of a run alike in those are
// told apart by how many bytes they have there (fewer first: a key that ends within the 16 is a
// proper prefix of the others of the run), and those that go on are sorted in turn by the next
// 16 in which they are not all alike. Each run of equal keys found on the way is a rank.
//
// Where each byte is read: once in the 16 bytes of a record; past those, in the walk that finds
// the bytes a run shares, once as the key compared with the one before it and once as the one
// the next is compared with, the 16 in which two part twice each time; and a record taken in
// that walk may be taken again further back once the walk is over. So no byte is read more than
// six times, and only the bytes of a long shared beginning more than once from memory.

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
  // their lengths. A range alike in them as a whole, as it was in the 16 before, may share
  // many more.
  void sortRange(const Range& range) {
    sortByPrefix(records.data() + range.begin, spare.get() + range.begin, range.end - range.begin);
    for (std::uint32_t first = range.begin; first < range.end;) {
      std::uint32_t last = first + 1;
      while (last < range.end &&
             comparePrefixes(records[last].prefix, records[first].prefix) == 0) {
        ++last;
      }
      startsRank[first] = 1;
      const bool alikeAgain = range.offset > 0 && first == range.begin && last == range.end;
      if (last - first > 1) splitByLength({first, last, range.offset}, alikeAgain);
      first = last;
    }
  }

  // A run alike in its 16 bytes: keys of one length there are equal unless they go on, and
  // those that go on are sorted by their next 16 later (`alikeAgain`: past what they share).
  void splitByLength(const Range& run, bool alikeAgain) {
    const std::uint32_t length = records[run.begin].length;
    bool oneLength = true;
    for (std::uint32_t i = run.begin; i < run.end && oneLength; ++i) {
      oneLength = records[i].length == length;
    }
    if (oneLength) {
      if (length == kGoesOn) goOn(run, alikeAgain);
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
    if (run.end - goesOnFrom > 1) goOn({goesOnFrom, run.end, run.offset}, false);
  }

  // Records that go on past their 16 bytes, taken on to the next 16; with `pastShared` (keys
  // alike in two 16-byte pieces in a row, which may well share many more), past whatever bytes
  // they all share after those.
  void goOn(const Range& run, bool pastShared) {
    const std::size_t offset = run.offset + 16;
    if (pastShared && keys[records[run.begin].position].size() - offset > kWorthSkipping) {
      return goOnPastShared(run, offset);
    }
    // The keys lie anywhere: fetch ahead, their views first, then their bytes.
    for (std::uint32_t i = run.begin; i < run.end; ++i) {
      if (i + 2 * kAhead < run.end) __builtin_prefetch(&keys[records[i + 2 * kAhead].position]);
      if (i + kAhead < run.end) {
        __builtin_prefetch(keys[records[i + kAhead].position].data() + offset);
      }
      records[i] = recordOf(keys[records[i].position], records[i].position, offset);
    }
    pending.push_back({run.begin, run.end, offset});
  }

  // One walk finds the bytes from `offset` on that the run's keys all share, and takes their
  // records past those: each key is compared with the one before it, up to the fewest bytes any
  // two have shared so far, and its record taken where that leaves it while its bytes are at
  // hand; the records taken before that last shrank are taken again after the walk. Out of
  // line: inlined into goOn, it slows goOn's own walk, the common one, by 5 to 15 %.
  __attribute__((noinline)) void goOnPastShared(const Range& run, std::size_t offset) {
    const std::string_view first = keys[records[run.begin].position];
    std::size_t shared = first.size() - offset;  // what the keys so far share past `offset`
    std::uint32_t takenAtMore = run.begin;       // the records before it were taken further on
    const char* before = first.data() + offset;
    for (std::uint32_t i = run.begin; i < run.end; ++i) {
      // As goOn fetches ahead, and all that the comparison after the next will read, too.
      if (i + 2 * kAhead < run.end) __builtin_prefetch(&keys[records[i + 2 * kAhead].position]);
      if (i + 2 < run.end) {
        const std::string_view ahead = keys[records[i + 2].position];
        const std::size_t end = std::min(ahead.size(), offset + shared);
        for (std::size_t at = offset + 64; at < end; at += 64)
          __builtin_prefetch(ahead.data() + at);
      }
      const std::uint32_t position = records[i].position;
      const std::string_view key = keys[position];
      const char* const bytes = key.data() + offset;
      const std::size_t most = std::min(shared, key.size() - offset);
      const std::size_t now =
          i == run.begin || most == 0 ? most : sharedLength(before, bytes, most);
      if (now < shared) {
        shared = now;
        takenAtMore = i;
      }
      records[i] = recordOf(key, position, offset + shared);
      before = bytes;
    }
    for (std::uint32_t i = run.begin; i < takenAtMore; ++i) {
      records[i] = recordOf(keys[records[i].position], records[i].position, offset + shared);
    }
    pending.push_back({run.begin, run.end, offset + shared});
  }

  static constexpr std::uint32_t kAhead = 8;  // records fetched ahead on a walk over a run
  // Keys that go on no further than this past a piece are taken on by pieces alone: a walk
  // that skips what they share could save a piece or two at most.
  static constexpr std::size_t kWorthSkipping = 32;

  const std::vector<std::string_view>& keys;
  std::vector<KeyRecord> records;
  std::unique_ptr<KeyRecord[]> spare;    // written before it is read: left unset
  std::vector<std::uint8_t> startsRank;  // 1 where a record's key differs from the one before
  std::vector<Range> pending;
};

}  // namespace

KeyRanks rankKeys(const std::vector<std::string_view>& keys) { return Ranker(keys).rank(); }
