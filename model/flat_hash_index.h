#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "model/keyed_hash.h"
#include "model/no_position.h"

// Finds values by a text key in constant expected time. Slots of (hash, value) sit in one
// array with linear probing, so a lookup usually touches one slot and then the key. The index
// stores no keys: `KeyOf` gives a value's key from wherever the caller keeps it, and a value's
// key must not change while the value is in the index. `kFree` is never a stored value.
// `KeyOf` is a private base rather than a member, so that an empty one takes no room: a
// playlist holds an index, and a session may hold a hundred thousand playlists.
template <typename Value, typename KeyOf, Value kFree>
class FlatHashIndex : private KeyOf {
 public:
  explicit FlatHashIndex(KeyOf keyOf = KeyOf()) : KeyOf(std::move(keyOf)) {}

  // What find hashes a key to; worked out once, it serves for finding the key in many indexes.
  // Keyed, so that keys cannot be chosen to collide (model/keyed_hash.h).
  static KeyHash hashOf(std::string_view key) { return static_cast<KeyHash>(keyedHash(key)); }

  // The value with exactly this key (byte for byte), or kFree.
  Value find(std::string_view key) const { return find(key, hashOf(key)); }
  // The same, for a key whose hashOf is known.
  Value find(std::string_view key, KeyHash hash) const {
    if (slots.empty()) return kFree;
    for (std::size_t i = hash & mask(); slots[i].value != kFree; i = (i + 1) & mask()) {
      if (slots[i].hash == hash && keyOf(slots[i].value) == key) return slots[i].value;
    }
    return kFree;
  }

  // Asks the processor to start fetching the slot where a key of this hash would be found or
  // put, for a caller that goes through many keys in an order of its own.
  void prefetch(KeyHash hash) const {
    if (!slots.empty()) __builtin_prefetch(&slots[hash & mask()]);
  }

  // Looks for `key`, whose hashOf is `hash`, and where it is missing puts the value `newValue()`
  // returns in the slot where the search ended: one probe for both, unless the index must grow
  // first. Returns the value found, or kFree once the new one is in. A key that is there takes
  // no room; should growing or `newValue` throw, every value is where it was.
  template <typename NewValue>
  Value findOrPut(std::string_view key, KeyHash hash, NewValue newValue) {
    std::size_t i = hash & mask();
    if (!slots.empty()) {
      for (; slots[i].value != kFree; i = (i + 1) & mask()) {
        if (slots[i].hash == hash && keyOf(slots[i].value) == key) return slots[i].value;
      }
    }
    if (growForOneMore()) {  // every value has moved: the search ends elsewhere now
      for (i = hash & mask(); slots[i].value != kFree;) i = (i + 1) & mask();
    }
    slots[i] = Slot{hash, newValue()};
    ++count;
    return kFree;
  }

  // Adds `value`, whose key must not be in the index yet.
  void insert(Value value) { insert(value, hashOf(keyOf(value))); }
  // The same, for a value whose key's hashOf is known.
  void insert(Value value, KeyHash hash) {
    growForOneMore();
    place(Slot{hash, value});
    ++count;
  }

  // Takes out the value with this key and returns it, or returns kFree if there is none.
  Value take(std::string_view key) {
    if (slots.empty()) return kFree;
    const KeyHash hash = hashOf(key);
    std::size_t hole = hash & mask();
    while (slots[hole].value != kFree &&
           !(slots[hole].hash == hash && keyOf(slots[hole].value) == key)) {
      hole = (hole + 1) & mask();
    }
    const Value taken = slots[hole].value;
    if (taken == kFree) return kFree;
    // Close the hole: move back each later entry of the run whose home lies at or before the
    // hole, so that no search stops at a free slot short of its entry.
    for (std::size_t next = (hole + 1) & mask(); slots[next].value != kFree;
         next = (next + 1) & mask()) {
      const std::size_t home = slots[next].hash & mask();
      if (((next - home) & mask()) >= ((next - hole) & mask())) {
        slots[hole] = slots[next];
        hole = next;
      }
    }
    slots[hole] = Slot{};
    --count;
    return taken;
  }

  // Makes room for `total` values at once, so that filling up to it moves nothing.
  void reserve(std::size_t total) {
    std::size_t capacity = slots.empty() ? 8 : slots.size();
    while (total * 4 > capacity * 3) capacity *= 2;
    if (capacity != slots.size()) rebuild(capacity);
  }

  // Empties the index and keeps its room, so that putting the same number of values back in,
  // as after they moved, allocates nothing.
  void forgetAll() {
    std::fill(slots.begin(), slots.end(), Slot{});
    count = 0;
  }

  std::size_t size() const { return count; }

 private:
  struct Slot {
    KeyHash hash = 0;
    Value value = kFree;
  };

  std::size_t mask() const { return slots.size() - 1; }

  // Doubles the slots where one more value would fill them beyond three quarters; true if it
  // did.
  bool growForOneMore() {
    if ((count + 1) * 4 <= slots.size() * 3) return false;
    rebuild(slots.empty() ? 8 : slots.size() * 2);
    return true;
  }

  void place(const Slot& slot) {
    std::size_t i = slot.hash & mask();
    while (slots[i].value != kFree) i = (i + 1) & mask();
    slots[i] = slot;
  }

  void rebuild(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots);
    for (const Slot& slot : old) {
      if (slot.value != kFree) place(slot);
    }
  }

  std::string_view keyOf(Value value) const { return static_cast<const KeyOf&>(*this)(value); }

  std::vector<Slot> slots;  // empty, or a power of two in size, at most three quarters full
  std::size_t count = 0;
};
