// The playlist operations at library scale: 1,000 to 1,000,000 songs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/library_data.h"
#include "model/playlist.h"
#include "platform/memory_reuse.h"

namespace {

std::unique_ptr<Playlist> filled(const std::vector<Song>& songs) {
  auto list = std::make_unique<Playlist>("Library");
  for (const Song& song : songs)
    list->addSong(song.titleText(), song.artistText(), song.getRuntime());
  return list;
}

// Runs each benchmark at 1,000, 10,000, 100,000 and 1,000,000 songs. Complexity() fits a growth
// curve to the times, against the n that each benchmark hands to SetComplexityN.
void applyRange(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
  benchmark->Complexity();
}

// Each measures one pass over all n songs, so time per pass over n shows the cost per song.
void BM_AddSong(benchmark::State& state) {
  const auto songs = zipfLibrary(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto list = std::make_unique<Playlist>("Library");
    for (const Song& song : songs) {
      benchmark::DoNotOptimize(
          list->addSong(song.titleText(), song.artistText(), song.getRuntime()));
    }
    state.PauseTiming();  // the playlist's destruction is not adding
    list.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddSong)->Apply(applyRange);

void BM_HasSong(benchmark::State& state) {
  const auto songs = zipfLibrary(static_cast<std::size_t>(state.range(0)));
  // Lookups leave the list as it is, so one list, filled before timing starts, serves every
  // iteration. Every title asked for is in it: only hits are measured.
  const auto list = filled(songs);
  for (auto _ : state) {
    for (const Song& song : songs) benchmark::DoNotOptimize(list->hasSong(song.titleText()));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HasSong)->Apply(applyRange);

void BM_RemoveSong(benchmark::State& state) {
  const auto songs = zipfLibrary(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // A pass uses its list up, so each iteration needs a full one, built with the clock stopped.
    // Songs are then removed in the order they were added.
    state.PauseTiming();
    auto list = filled(songs);
    state.ResumeTiming();
    for (const Song& song : songs) benchmark::DoNotOptimize(list->removeSong(song.getTitle()));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RemoveSong)->Apply(applyRange);

void BM_CopySongsTo(benchmark::State& state) {
  const auto list = filled(zipfLibrary(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    auto destination = std::make_unique<Playlist>("Copy");
    state.ResumeTiming();
    // The destination starts empty, so this pass adds every song. The time reported covers both
    // passes together, 2n songs for a complexity n of n.
    list->copySongsTo(*destination);
    list->copySongsTo(*destination);  // the second pass finds every title there
    state.PauseTiming();
    destination.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopySongsTo)->Apply(applyRange);

// Times `sort` of a playlist of `songs`, filled afresh for each pass, its lay-out included.
template <void (Playlist::*sort)()>
void timeSorts(benchmark::State& state, const std::vector<Song>& songs) {
  for (auto _ : state) {
    state.PauseTiming();
    auto list = filled(songs);
    state.ResumeTiming();
    ((*list).*sort)();
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
}

template <void (Playlist::*sort)()>
void sortBenchmark(benchmark::State& state, const std::vector<Song>& songs) {
  timeSorts<sort>(state, songs);
  state.SetComplexityN(state.range(0));
}

void BM_SortByTitle(benchmark::State& state) {
  sortBenchmark<&Playlist::sortByTitle>(state,
                                        zipfLibrary(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SortByTitle)->Apply(applyRange);

void BM_SortByArtistZipf(benchmark::State& state) {
  sortBenchmark<&Playlist::sortByArtist>(state,
                                         zipfLibrary(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SortByArtistZipf)->Apply(applyRange);

// For 1,000 songs the artists run from 500 down to 1, two songs each, so every pair has to move to
// the opposite end of the list.
void BM_SortByArtistDescendingPairs(benchmark::State& state) {
  sortBenchmark<&Playlist::sortByArtist>(
      state, descendingPairsLibrary(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SortByArtistDescendingPairs)->Apply(applyRange);

// A sort of songs whose titles (or artists) are long keys (longKeyLibrary): length, count and
// whether they share their beginnings are the arguments; bytes processed are the keys' bytes.
template <void (Playlist::*sort)(), bool byArtist>
void BM_SortLongKeys(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const auto count = static_cast<std::size_t>(state.range(1));
  timeSorts<sort>(state, longKeyLibrary(count, length, state.range(2) != 0, byArtist));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * length));
}

void longKeyArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"length", "songs", "shared"})->Unit(benchmark::kMillisecond);
  for (const int length : {1000, 4000}) {
    for (const int songs : {20000, 80000}) {
      for (const int shared : {0, 1}) benchmark->Args({length, songs, shared});
    }
  }
}
BENCHMARK_TEMPLATE(BM_SortLongKeys, &Playlist::sortByTitle, false)
    ->Name("BM_SortByTitleLongKeys")
    ->Apply(longKeyArguments);
BENCHMARK_TEMPLATE(BM_SortLongKeys, &Playlist::sortByArtist, true)
    ->Name("BM_SortByArtistLongKeys")
    ->Apply(longKeyArguments);

}  // namespace

// The playlists live under the program's own memory policy, as in a session.
int main(int argc, char** argv) {
  // Comes before any benchmark builds a list, so that all of them run under the same policy.
  keepFreedMemoryForReuse();
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows; anything left over, such as a misspelt flag, ends
  // the run with status 1 before a benchmark starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
