#include "model/exchange_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "model/key_ranks.h"
#include "model/no_position.h"

// Why the order below is the exchange sort's.
//
// The exchange sort runs an outer position from the front; the song there is "at hand", and an
// inner position sweeps every later song: each one strictly smaller than the song at hand is
// swapped with it. So the song at hand only ever gets smaller during a sweep, and each swap
// drops the song that was at hand where the smaller one lay.
//
// Fix one key v and call its songs the own songs. Only their order among themselves is left
// to find: every own song ends after every smaller song and before every larger one.
//
// Lemma 1: songs with larger keys can be left out. While a larger song is at hand, the sweep
// passes only songs larger than v until it meets the first song of key v or smaller, which it
// swaps to the outer position; the songs it passed over lie between the two places and are
// all larger than v. So a larger song never changes the order in which the songs of keys up
// to v stand, and a sweep that starts at a larger song goes on, for them, exactly as a sweep
// that starts at the first of them after it.
//
// Lemma 2: all smaller keys can be taken as one. An own song at hand is swapped with any
// smaller song; a smaller song at hand is never swapped with an own song. Swaps between two
// smaller songs change which smaller song lies where, but not where smaller songs lie. The
// smaller songs before the first own song never meet an own song at all.
//
// So take the songs from the first own song on, without larger ones: k own songs and m smaller
// ones, each a step of a walk in their order, numbered from 1. The outer position goes through
// the same steps.
//
// Lemma 3: for each of the first m steps the song at hand is an own song, and that step swaps
// the next smaller song not yet moved to the front with it: the song at hand goes where that
// smaller song lay. (Step t's place holds an own song: either it always did, or it held one of
// the first t - 1 smaller songs, which an earlier step replaced by its song at hand. The t-th
// smaller song lies after it, as step 1 is an own song, and only own songs, which are never
// swapped with one another, lie between.) So the first m steps move the m smaller songs
// forward in their order, and the song at hand at step j lands where the j-th smaller song
// lay. After step m no smaller song is left behind the outer position, and the song at hand
// at each later step stays there.
//
// That makes a queue: at an own song's step the song at hand is that song; at the j-th smaller
// song's step it is the song at hand of step j, which is the queue's front if every song at
// hand of steps 1 to m goes to the queue's back. Steps after m give the final order.
//
// Worked example, artists B A B A B A for the songs b1 a1 b2 a2 b3 a3; take v = B, so k = 3 and
// m = 3:
//   step 1  b1 (own)      at hand b1, step <= m: to the queue   queue b1
//   step 2  a1 (smaller)  at hand b1 (front),    to the queue   queue b1
//   step 3  b2 (own)      at hand b2,            to the queue   queue b1 b2
//   step 4  a2 (smaller)  at hand b1 (front),    placed: b1
//   step 5  b3 (own)      at hand b3,            placed: b3
//   step 6  a3 (smaller)  at hand b2 (front),    placed: b2
// The exchange sort indeed ends a1 a2 a3 b1 b3 b2.
//
// Lemma 4: the first m steps cost O(k log k) however large m is. In them the queue is a ring
// of at most k songs with a moving front: an own song goes in just before the front, a run of
// smaller songs only moves the front on by its length. Inserting at a known place in a list
// that never loses an entry can be done offline: take the insertions last to first, and each
// lands in the free slot whose rank among the free slots is its index; a Fenwick tree over
// the free slots finds that slot. The steps after m then read the ring from its front.

namespace {

// A Fenwick tree of `size` counts in tree[0 .. size): tree[i - 1] holds the sum over the range
// of positions that ends at i - 1 and is as long as i's lowest set bit.
template <typename Count>
void addToTree(Count* tree, std::uint32_t size, std::uint32_t position, Count delta) {
  for (std::uint32_t i = position + 1; i <= size; i += i & (0 - i)) tree[i - 1] += delta;
}
// The sum of the counts at positions below `end`.
template <typename Count>
Count sumBelowInTree(const Count* tree, std::uint32_t end) {
  Count sum = 0;
  for (std::uint32_t i = end; i > 0; i -= i & (0 - i)) sum += tree[i - 1];
  return sum;
}

// The place, 0 to 7, of each byte value's n-th set bit (n from 0), and how many bits it sets.
struct BitsOfBytes {
  std::uint8_t count[256];
  std::uint8_t place[256][8];
};
constexpr BitsOfBytes bitsOfBytes() {
  BitsOfBytes bits{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((value >> bit & 1U) != 0) bits.place[value][bits.count[value]++] = bit;
    }
  }
  return bits;
}
constexpr BitsOfBytes kBitsOfBytes = bitsOfBytes();

// The place of the n-th set bit of `word`, which has more than n.
unsigned nthSetBit(std::uint64_t word, unsigned n) {
  unsigned base = 0;
  for (;; word >>= 8, base += 8) {
    const auto byte = static_cast<unsigned>(word & 0xFFU);
    if (n < kBitsOfBytes.count[byte]) return base + kBitsOfBytes.place[byte][n];
    n -= kBitsOfBytes.count[byte];
  }
}

// Free slots, and the n-th free one, in O(log n): a bit for each slot, 64 to a word, and a
// Fenwick tree over the words' counts of free slots. The tree is 64 times smaller than one
// over the slots, so that finding a slot walks the nearest cache and then reads one word.
class FreeSlots {
 public:
  // Starts again over `size` slots, every one free, keeping the storage.
  void freeAll(std::uint32_t size) {
    // The last word's bits past `size` are free too: a rank asked for is always below the
    // free slots there are, so they come after every slot ever found.
    const std::uint32_t wordCount = (size + 63) / 64;
    words.assign(wordCount, ~std::uint64_t{0});
    // Each word's count, then each count added into the node above it: the tree in O(n).
    counts.assign(wordCount, 64);
    for (std::uint32_t i = 1; i <= wordCount; ++i) {
      const std::uint32_t above = i + (i & (0 - i));
      if (above <= wordCount) counts[above - 1] += counts[i - 1];
    }
    topStep = 1;
    while (topStep * 2 <= wordCount) topStep *= 2;
  }

  // Takes the free slot with `rank` free slots before it, and gives its place.
  std::uint32_t take(std::uint32_t rank) {
    const auto wordCount = static_cast<std::uint32_t>(words.size());
    std::uint32_t word = 0;  // the words wholly before the slot's
    for (std::uint32_t step = topStep; step > 0; step /= 2) {
      if (word + step <= wordCount && counts[word + step - 1] <= rank) {
        word += step;
        rank -= counts[word - 1];
      }
    }
    const unsigned bit = nthSetBit(words[word], rank);
    words[word] &= ~(std::uint64_t{1} << bit);
    addToTree(counts.data(), wordCount, word, 0U - 1U);  // one fewer, modulo 2^32
    return word * 64 + bit;
  }

 private:
  std::vector<std::uint64_t> words;
  std::vector<std::uint32_t> counts;  // the Fenwick tree of the words' free slots
  std::uint32_t topStep = 1;          // the largest power of two up to words.size()
};

// Counts songs by their key's rank, and how many counted so far rank below a given one, in
// O(log n) each. One tree over all ranks reaches a line of memory of its own at most of its
// levels; here a tree over blocks of 64 ranks is small enough to stay in the nearest cache,
// and each block's own tree of 64 counts is a fetch or two.
class RankTally {
 public:
  explicit RankTally(std::uint32_t ranks)
      : blocks((ranks >> kBlockBits) + 1, 0), withinBlocks(blocks.size() << kBlockBits, 0) {}

  void count(std::uint32_t rank) {
    addToTree(blocks.data(), static_cast<std::uint32_t>(blocks.size()), rank >> kBlockBits, 1U);
    addToTree(withinBlocks.data() + (rank & ~kInBlock), kInBlock + 1, rank & kInBlock, 1U);
  }
  // How many counted songs rank below `rank`.
  std::uint32_t below(std::uint32_t rank) const {
    return sumBelowInTree(blocks.data(), rank >> kBlockBits) +
           sumBelowInTree(withinBlocks.data() + (rank & ~kInBlock), rank & kInBlock);
  }

 private:
  static constexpr std::uint32_t kBlockBits = 6;
  static constexpr std::uint32_t kInBlock = (1U << kBlockBits) - 1;

  std::vector<std::uint32_t> blocks;
  std::vector<std::uint32_t> withinBlocks;
};

// The positions of each distinct key, keys ascending, positions ascending within a key.
struct KeyGroups {
  std::vector<std::uint32_t> positions;
  std::vector<std::uint32_t> begin;   // group g is positions[begin[g] .. begin[g + 1])
  std::vector<std::uint32_t> rankOf;  // the group of each position
};

KeyGroups groupByKey(const std::vector<std::string_view>& keys) {
  const auto songCount = static_cast<std::uint32_t>(keys.size());
  KeyRanks ranks = rankKeys(keys);
  // Groups are numbered by rank. A counting sort by rank keeps the positions of each group
  // ascending.
  KeyGroups groups;
  groups.rankOf = std::move(ranks.rankOf);
  groups.begin.assign(ranks.distinct + 1, 0);
  for (std::uint32_t p = 0; p < songCount; ++p) ++groups.begin[groups.rankOf[p] + 1];
  std::partial_sum(groups.begin.begin(), groups.begin.end(), groups.begin.begin());
  std::vector<std::uint32_t> next(groups.begin.begin(), groups.begin.end() - 1);
  groups.positions.resize(songCount);
  for (std::uint32_t p = 0; p < songCount; ++p) groups.positions[next[groups.rankOf[p]]++] = p;
  return groups;
}

// Works out the final order of the songs of one key at a time, keys ascending, as the walk of
// the comment at the top describes: first it plans (the queue's insertions during the first m
// steps, and what the later steps take), then it resolves the queue and writes the order.
class KeyOrderer {
 public:
  // `own` holds the key's positions, ascending; smallerAfter[i] counts the smaller keys'
  // songs between own[i] and own[i + 1] (or the end).
  void append(const std::uint32_t* own, const std::uint32_t* smallerAfter, std::uint32_t ownCount,
              std::vector<std::uint32_t>& order) {
    std::uint64_t smallerCount = 0;  // m: the smaller songs after the first own one
    for (std::uint32_t i = 0; i < ownCount; ++i) smallerCount += smallerAfter[i];
    if (smallerCount == 0 || ownCount == 1) {  // nothing to swap with, or a lone song
      order.insert(order.end(), own, own + ownCount);
      return;
    }
    plan(own, smallerAfter, ownCount, smallerCount);
    resolveQueue();
    emit(order);
  }

 private:
  // A song going into the queue during the first m steps, just before its front: at `index`
  // of the ring as it stands then.
  struct Insertion {
    std::uint32_t index;
    std::uint32_t position;
  };
  // What one step after the m-th, and the run of smaller songs after it, place: the own song
  // at `ownPosition` unless that is kNoPosition, then `fromQueue` songs off the queue's front.
  struct LaterSteps {
    std::uint32_t ownPosition;
    std::uint32_t fromQueue;
  };
  void plan(const std::uint32_t* own, const std::uint32_t* smallerAfter, std::uint32_t ownCount,
            std::uint64_t smallerCount) {
    insertions.clear();
    later.clear();
    std::uint64_t step = 0;
    std::uint64_t queued = 0;
    front = 0;  // where the queue's front lies in the ring as it stands
    for (std::uint32_t i = 0; i < ownCount; ++i) {
      ++step;
      if (step <= smallerCount) {
        const std::uint64_t at = queued == 0 ? 0 : front;  // the back is just before the front
        insertions.push_back({static_cast<std::uint32_t>(at), own[i]});
        ++queued;
        front = (at + 1) % queued;
      } else {
        later.push_back({own[i], 0});
      }
      // The smaller songs after this own song: those within the first m steps turn the ring,
      // the others take songs off it.
      const std::uint64_t run = smallerAfter[i];
      const std::uint64_t turning = step < smallerCount ? std::min(run, smallerCount - step) : 0;
      if (turning > 0) front = (front + turning) % queued;
      if (run > turning) {
        const auto taken = static_cast<std::uint32_t>(run - turning);
        if (step > smallerCount) {
          later.back().fromQueue = taken;  // the own song just placed is followed by the run
        } else {
          later.push_back({kNoPosition, taken});  // the run reaches past step m
        }
      }
      step += run;
    }
  }

  // The ring as the first m steps leave it, from the insertions taken last to first; a small
  // ring is built by making them in turn, which moves fewer bytes than the tree's walks take.
  void resolveQueue() {
    const auto size = static_cast<std::uint32_t>(insertions.size());
    queue.assign(size, 0);
    constexpr std::uint32_t kInsertedInTurn = 256;
    if (size <= kInsertedInTurn) {
      std::uint32_t* const ring = queue.data();
      for (std::uint32_t filled = 0; filled < size; ++filled) {
        // The ring so far is ring[0 .. filled); the insertion's index is at most its size.
        std::uint32_t* const at = ring + insertions[filled].index;
        std::copy_backward(at, ring + filled, ring + filled + 1);
        *at = insertions[filled].position;
      }
      return;
    }
    freeSlots.freeAll(size);
    for (std::uint32_t t = size; t-- > 0;) {
      queue[freeSlots.take(insertions[t].index)] = insertions[t].position;
    }
  }

  void emit(std::vector<std::uint32_t>& order) {
    const auto size = static_cast<std::uint32_t>(queue.size());
    auto at = static_cast<std::uint32_t>(front);
    for (const LaterSteps& steps : later) {
      if (steps.ownPosition != kNoPosition) order.push_back(steps.ownPosition);
      for (std::uint32_t taken = 0; taken < steps.fromQueue; ++taken) {
        order.push_back(queue[at]);
        at = (at + 1) % size;
      }
    }
  }

  // Kept from one key to the next, so that many small keys cost no allocations.
  std::vector<Insertion> insertions;
  std::vector<LaterSteps> later;
  std::vector<std::uint32_t> queue;
  std::uint64_t front = 0;
  FreeSlots freeSlots;
};

}  // namespace

std::vector<std::uint32_t> exchangeSortOrder(const std::vector<std::string_view>& keys) {
  const auto songCount = static_cast<std::uint32_t>(keys.size());
  const KeyGroups groups = groupByKey(keys);
  const auto groupCount = static_cast<std::uint32_t>(groups.begin.size() - 1);

  // One sweep over the positions counts, for each, the smaller keys' songs before it; the
  // difference between two positions of one key is the run of smaller songs between them.
  std::vector<std::uint32_t> smallerBefore(songCount);
  RankTally seen(groupCount);
  for (std::uint32_t p = 0; p < songCount; ++p) {
    smallerBefore[p] = seen.below(groups.rankOf[p]);
    seen.count(groups.rankOf[p]);
  }

  std::vector<std::uint32_t> order;
  order.reserve(songCount);
  std::vector<std::uint32_t> smallerAfter;
  KeyOrderer orderer;
  for (std::uint32_t group = 0; group < groupCount; ++group) {
    const std::uint32_t* own = groups.positions.data() + groups.begin[group];
    const std::uint32_t ownCount = groups.begin[group + 1] - groups.begin[group];
    const std::uint32_t smallerInAll = groups.begin[group];
    smallerAfter.resize(ownCount);
    for (std::uint32_t i = 0; i < ownCount; ++i) {
      const std::uint32_t upTo = i + 1 < ownCount ? smallerBefore[own[i + 1]] : smallerInAll;
      smallerAfter[i] = upTo - smallerBefore[own[i]];
    }
    orderer.append(own, smallerAfter.data(), ownCount, order);
  }
  return order;
}
