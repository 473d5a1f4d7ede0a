#include "model/keyed_hash.h"

#include <cstring>

#include "platform/random.h"

namespace {

constexpr std::uint64_t rotate(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotate(v1, 13);
    v1 ^= v0;
    v0 = rotate(v0, 32);
    v2 += v3;
    v3 = rotate(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate(v1, 17);
    v1 ^= v2;
    v2 = rotate(v2, 32);
  }
};

// Eight bytes as a little-endian number, whatever the machine's own order.
std::uint64_t wordAt(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The bytes of `text` after its last whole word, fewer than eight, as a little-endian number.
std::uint64_t tailOf(const unsigned char* text, std::size_t size) {
  const std::size_t rest = size % 8;
  if (rest == 0) return 0;
  // A text of a word or more: its last eight bytes in one read, those before the tail shifted
  // out.
  if (size >= 8) return wordAt(text + size - 8) >> (8 * (8 - rest));
  std::uint64_t word = 0;
  for (std::size_t i = rest; i-- > 0;) word = word << 8 | text[i];
  return word;
}

struct HashKey {
  std::uint64_t word0;
  std::uint64_t word1;
};

// A key of this run's own, so that no input can be crafted to make titles collide.
HashKey randomKey() { return HashKey{unpredictableNumber(), unpredictableNumber()}; }
const HashKey kKey = randomKey();

}  // namespace

template <int kWordRounds, int kFinalRounds>
std::uint64_t sipHash(std::uint64_t key0, std::uint64_t key1, std::string_view text) {
  State s{0x736f6d6570736575ULL ^ key0, 0x646f72616e646f6dULL ^ key1, 0x6c7967656e657261ULL ^ key0,
          0x7465646279746573ULL ^ key1};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t whole = text.size() & ~std::size_t{7};
  for (std::size_t at = 0; at < whole; at += 8) {
    const std::uint64_t word = wordAt(bytes + at);
    s.v3 ^= word;
    for (int i = 0; i < kWordRounds; ++i) s.round();
    s.v0 ^= word;
  }
  const std::uint64_t last =
      static_cast<std::uint64_t>(text.size()) << 56 | tailOf(bytes, text.size());
  s.v3 ^= last;
  for (int i = 0; i < kWordRounds; ++i) s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  for (int i = 0; i < kFinalRounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

template std::uint64_t sipHash<1, 3>(std::uint64_t, std::uint64_t, std::string_view);
template std::uint64_t sipHash<2, 4>(std::uint64_t, std::uint64_t, std::string_view);

std::uint64_t keyedHash(std::string_view text) {
  return sipHash<1, 3>(kKey.word0, kKey.word1, text);
}
