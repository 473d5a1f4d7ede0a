#include "model/exchange_order.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "model/flat_hash_index.h"

namespace {

// Counts marked positions: how many lie below a position, and where the k-th one lies, in
// O(log n) each.
class FenwickTree {
 public:
  explicit FenwickTree(std::uint32_t size = 0) : tree(size + 1, 0) {}

  // Starts again over `size` positions, every one marked, keeping the storage.
  void markAll(std::uint32_t size) {
    tree.resize(size + 1);
    for (std::uint32_t i = 1; i <= size; ++i) tree[i] = static_cast<std::int32_t>(i & (0 - i));
  }

  void add(std::uint32_t position, std::int32_t delta) {
    for (std::uint32_t i = position + 1; i < tree.size(); i += i & (0 - i)) tree[i] += delta;
  }
  // The number of marks at positions below `end`.
  std::int32_t countBelow(std::uint32_t end) const {
    std::int32_t sum = 0;
    for (std::uint32_t i = end; i > 0; i -= i & (0 - i)) sum += tree[i];
    return sum;
  }
  // The smallest position whose prefix of marks, itself included, exceeds `rank`.
  std::uint32_t findByRank(std::int32_t rank) const {
    std::size_t position = 0;
    std::size_t step = 1;
    while (step * 2 < tree.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (position + step < tree.size() && tree[position + step] <= rank) {
        position += step;
        rank -= tree[position];
      }
    }
    return static_cast<std::uint32_t>(position);  // one-based `position + 1`, zero-based `position`
  }

 private:
  std::vector<std::int32_t> tree;
};

// The positions of each distinct key, keys ascending, positions ascending within a key.
struct KeyGroups {
  std::vector<std::uint32_t> positions;
  std::vector<std::uint32_t> begin;   // group g is positions[begin[g] .. begin[g + 1])
  std::vector<std::uint32_t> rankOf;  // the group of each position
};

constexpr std::uint32_t kNoGroup = 0xFFFFFFFFU;

struct GroupKeyOf {
  const std::vector<std::string>* keys;
  std::string_view operator()(std::uint32_t group) const { return (*keys)[group]; }
};

KeyGroups groupByKey(const std::vector<std::string_view>& keys) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // Each distinct key is copied once, so that telling keys apart reads a short local list
  // rather than wherever the key's first song sits.
  std::vector<std::string> groupKeys;
  FlatHashIndex<std::uint32_t, GroupKeyOf, kNoGroup> groupOfKey(GroupKeyOf{&groupKeys});
  std::vector<std::uint32_t> groupOfPosition(n);
  for (std::uint32_t p = 0; p < n; ++p) {
    std::uint32_t group = groupOfKey.find(keys[p]);
    if (group == kNoGroup) {
      group = static_cast<std::uint32_t>(groupKeys.size());
      groupKeys.emplace_back(keys[p]);
      groupOfKey.insert(group);
    }
    groupOfPosition[p] = group;
  }
  const auto groupCount = static_cast<std::uint32_t>(groupKeys.size());
  std::vector<std::uint32_t> byKey(groupCount);
  std::iota(byKey.begin(), byKey.end(), 0);
  std::sort(byKey.begin(), byKey.end(),
            [&](std::uint32_t a, std::uint32_t b) { return groupKeys[a] < groupKeys[b]; });
  std::vector<std::uint32_t> rank(groupCount);
  for (std::uint32_t r = 0; r < groupCount; ++r) rank[byKey[r]] = r;

  // Groups are numbered by rank from here on. A counting sort by rank keeps the positions of
  // each group ascending.
  KeyGroups groups;
  groups.rankOf.resize(n);
  groups.begin.assign(groupCount + 1, 0);
  for (std::uint32_t p = 0; p < n; ++p) {
    groups.rankOf[p] = rank[groupOfPosition[p]];
    ++groups.begin[groups.rankOf[p] + 1];
  }
  std::partial_sum(groups.begin.begin(), groups.begin.end(), groups.begin.begin());
  std::vector<std::uint32_t> next(groups.begin.begin(), groups.begin.end() - 1);
  groups.positions.resize(n);
  for (std::uint32_t p = 0; p < n; ++p) groups.positions[next[groups.rankOf[p]]++] = p;
  return groups;
}

// Works out the final order of the songs of one key at a time, keys ascending.
//
// For one key, merge its positions with the positions of smaller keys that lie after the
// first of them; call m the number of the latter. Walking the merged sequence with a queue of
// this key's songs: at one of its own positions the song is the one there, at a smaller key's
// position it is the song taken from the front of the queue. Among the first m steps that song
// goes to the back of the queue; after them it goes to the output. A run of smaller positions
// inside the first m steps only rotates the queue, and the queue only ever grows at its back,
// just before its front; so the first m steps become a list of insertions at known indices,
// resolved at the end by placing them in reverse, each into the free slot its index names.
class KeyOrderer {
 public:
  // `own` holds the key's k positions, ascending; runAfter[i] counts the smaller keys'
  // positions between own[i] and own[i + 1] (or the end).
  void append(const std::uint32_t* own, const std::uint32_t* runAfter, std::uint32_t k,
              std::vector<std::uint32_t>& order) {
    std::uint64_t m = 0;
    for (std::uint32_t i = 0; i < k; ++i) m += runAfter[i];
    if (m == 0 || k == 1) {  // nothing smaller follows, or a lone song: it stays in place
      order.insert(order.end(), own, own + k);
      return;
    }
    insertions.clear();
    tail.clear();
    std::uint64_t step = 0;
    std::uint64_t queued = 0;
    std::uint64_t front = 0;  // index of the queue's front in the list as it stands
    for (std::uint32_t i = 0; i < k; ++i) {
      ++step;
      if (step <= m) {
        const std::uint64_t at = queued == 0 ? 0 : front;  // the back is just before the front
        insertions.push_back({static_cast<std::uint32_t>(at), own[i]});
        ++queued;
        front = (at + 1) % queued;
      } else {
        tail.push_back({true, own[i]});
      }
      const std::uint64_t run = runAfter[i];
      const std::uint64_t rotating = step < m ? std::min(run, m - step) : 0;
      if (rotating > 0) front = (front + rotating) % queued;
      if (run > rotating) tail.push_back({false, static_cast<std::uint32_t>(run - rotating)});
      step += run;
    }

    const auto size = static_cast<std::uint32_t>(insertions.size());
    queue.assign(size, 0);
    freeSlots.markAll(size);
    for (std::uint32_t t = size; t-- > 0;) {
      const std::uint32_t slot =
          freeSlots.findByRank(static_cast<std::int32_t>(insertions[t].index));
      queue[slot] = insertions[t].position;
      freeSlots.add(slot, -1);
    }
    for (const Tail& entry : tail) {
      if (entry.own) {
        order.push_back(entry.value);
        continue;
      }
      for (std::uint32_t r = 0; r < entry.value; ++r) {
        order.push_back(queue[front]);
        front = (front + 1) % size;
      }
    }
  }

 private:
  struct Insertion {
    std::uint32_t index;
    std::uint32_t position;
  };
  // After the first m steps: an own position (taken as is) or a run of pops from the queue.
  struct Tail {
    bool own;
    std::uint32_t value;  // the position, or the length of the run
  };
  // Kept from one key to the next, so that many small keys cost no allocations.
  std::vector<Insertion> insertions;
  std::vector<Tail> tail;
  std::vector<std::uint32_t> queue;
  FenwickTree freeSlots;
};

}  // namespace

std::vector<std::uint32_t> exchangeSortOrder(const std::vector<std::string_view>& keys) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  const KeyGroups groups = groupByKey(keys);
  const auto groupCount = static_cast<std::uint32_t>(groups.begin.size() - 1);

  // One sweep over the positions counts, for each, the smaller keys' songs before it; the
  // difference between two positions of one key is the run of smaller songs between them.
  std::vector<std::uint32_t> smallerBefore(n);
  FenwickTree seen(groupCount);
  for (std::uint32_t p = 0; p < n; ++p) {
    smallerBefore[p] = static_cast<std::uint32_t>(seen.countBelow(groups.rankOf[p]));
    seen.add(groups.rankOf[p], 1);
  }

  std::vector<std::uint32_t> order;
  order.reserve(n);
  std::vector<std::uint32_t> runAfter;
  KeyOrderer orderer;
  for (std::uint32_t g = 0; g < groupCount; ++g) {
    const std::uint32_t* own = groups.positions.data() + groups.begin[g];
    const std::uint32_t k = groups.begin[g + 1] - groups.begin[g];
    const std::uint32_t smallerInAll = groups.begin[g];
    runAfter.resize(k);
    for (std::uint32_t i = 0; i < k; ++i) {
      const std::uint32_t upTo = i + 1 < k ? smallerBefore[own[i + 1]] : smallerInAll;
      runAfter[i] = upTo - smallerBefore[own[i]];
    }
    orderer.append(own, runAfter.data(), k, order);
  }
  return order;
}
