#pragma once

#include <cstdint>
#include <string_view>

// Hashes texts with SipHash under a key drawn at random when the program starts, so that
// nobody can craft titles that all land in one slot of an index: without the key, where a
// title lands cannot be told from the title.
//
// `keyedHash` is SipHash-1-3 (one round per word, three to finish), which is enough for hash
// tables; `sipHash` takes the rounds and the key, for checking against published values.
std::uint64_t keyedHash(std::string_view text);

// What the indexes keep of a key's keyed hash: its low 32 bits, so that a slot of a 32-bit
// value takes 8 bytes and a song's node keeps its title's in 4. Without the key, 32 of its
// bits are as hard to foresee as all 64.
using KeyHash = std::uint32_t;

template <int kWordRounds, int kFinalRounds>
std::uint64_t sipHash(std::uint64_t key0, std::uint64_t key1, std::string_view text);
