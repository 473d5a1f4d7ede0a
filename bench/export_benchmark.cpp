// Option 9 at library scale: the export of 1,000,000 songs written in place through a file
// stream, as a plain program would, against the program's two ways: replacing the file only
// once the new one is whole and synced, and rewriting a file with a second name in place, its
// old content held and room reserved first. All write into the working directory, over a file
// that is already there.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/library_data.h"
#include "files/export_format.h"
#include "files/posix_file_system.h"
#include "files/running_process.h"

namespace {

constexpr const char* kFile = "export-benchmark.txt";

struct Library {
  std::vector<std::unique_ptr<Playlist>> lists;
  Playlists playlists;

  explicit Library(std::size_t songs) {
    lists.push_back(std::make_unique<Playlist>("Library"));
    for (const Song& song : zipfLibrary(songs)) {
      lists.back()->addSong(song.titleText(), song.artistText(), song.getRuntime());
    }
    playlists.push_back(lists.back().get());
  }
};

void BM_ExportInPlace(benchmark::State& state) {
  const Library library(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::ofstream out(kFile, std::ios::trunc);
    PlaylistsExport(library.playlists).writeTo(out);
    out.close();
    benchmark::DoNotOptimize(out.fail());
  }
}
BENCHMARK(BM_ExportInPlace)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportReplacing(benchmark::State& state) {
  const Library library(static_cast<std::size_t>(state.range(0)));
  PosixFileSystem files;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Exporter(files, runningProcess()).write(PlaylistsExport(library.playlists), kFile).outcome);
}
BENCHMARK(BM_ExportReplacing)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportRewritingInPlace(benchmark::State& state) {
  const Library library(static_cast<std::size_t>(state.range(0)));
  PosixFileSystem files;
  std::ofstream(kFile, std::ios::trunc).close();
  const std::string secondName = std::string(kFile) + ".second-name";
  std::remove(secondName.c_str());
  // A file with two names is rewritten in place.
  if (::link(kFile, secondName.c_str()) != 0) {
    state.SkipWithError("no second name for the file");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Exporter(files, runningProcess()).write(PlaylistsExport(library.playlists), kFile).outcome);
  std::remove(secondName.c_str());
}
BENCHMARK(BM_ExportRewritingInPlace)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
