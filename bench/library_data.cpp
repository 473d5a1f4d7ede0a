/*
 * Builds the song lists in memory for the benchmarks. Two of the builders draw from a generator
 * they seed themselves and the third uses no randomness, so no state passes between calls. Numbers
 * are zero-padded to eight digits, so that up to that width byte order is numeric order.
 */
#include "bench/library_data.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <utility>

namespace {

std::string numbered(const char* prefix, std::size_t number) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s %08zu of the library", prefix, number);
  return buffer;
}

}  // namespace

std::vector<Song> zipfLibrary(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  // Fewer than ten songs still get one artist.
  const std::size_t artists = std::max<std::size_t>(1, count / 10);
  std::vector<double> weight(artists);
  // Artist 0 is drawn twice as often as artist 1 and three times as often as artist 2.
  for (std::size_t k = 0; k < artists; ++k) weight[k] = 1.0 / static_cast<double>(k + 1);
  std::discrete_distribution<std::size_t> artistOf(weight.begin(), weight.end());
  std::uniform_int_distribution<std::int32_t> seconds(120, 480);
  std::vector<std::size_t> titleOrder(count);
  std::iota(titleOrder.begin(), titleOrder.end(), 0);
  std::shuffle(titleOrder.begin(), titleOrder.end(), random);

  std::vector<Song> songs;
  songs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    songs.emplace_back(numbered("Song", titleOrder[i]), numbered("Artist", artistOf(random)),
                       Time(seconds(random)));
  }
  return songs;
}

std::vector<Song> descendingPairsLibrary(std::size_t count) {
  std::vector<Song> songs;
  songs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Rounding down pairs neighbours: six songs get artists 3, 3, 2, 2, 1, 1; with an odd count
    // the first artist has one song.
    songs.emplace_back(numbered("Song", i), numbered("Artist", (count - i + 1) / 2), Time(200));
  }
  return songs;
}

std::vector<Song> longKeyLibrary(std::size_t count, std::size_t length, bool shared,
                                 bool byArtist) {
  std::mt19937 random(static_cast<std::uint32_t>(length + count));
  const auto letters = [&random](std::size_t size) {
    std::string text(size, ' ');
    std::generate(text.begin(), text.end(),
                  [&random] { return static_cast<char>('a' + random() % 26); });
    return text;
  };
  // `length` must be at least 8, or the unsigned subtraction wraps.
  const std::string common = letters(length - 8);
  std::vector<Song> songs;
  songs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char last[9];
    // 7919 is prime, so numbers repeat only if `count` is a multiple of it; 20000 songs start 0,
    // 7919, 15838, 3757.
    std::snprintf(last, sizeof last, "%08zu", (i * 7919) % count);  // distinct, shuffled
    std::string key = (shared ? common : letters(length - 8)) + last;
    if (byArtist) {
      char title[16];
      std::snprintf(title, sizeof title, "Song %08zu", i);
      songs.emplace_back(title, std::move(key), Time(200));
    } else {
      songs.emplace_back(std::move(key), "Artist", Time(200));
    }
  }
  return songs;
}
