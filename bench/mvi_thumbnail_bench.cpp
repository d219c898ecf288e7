// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi thumbnail against info on a large movie, each run as the
// program a file manager starts: the wall time of a run, and the peak
// resident memory of the process (peak_rss_MB). The movie is made once, in
// a temporary folder, by the movie writer: whole pictures of 96 by 80 until
// the movie is as large as asked (the reader's cap of 4 GiB if not told).
//
// The goal: thumbnail as fast and as small as info, which streams.
//
// usage: bench_mvi_thumbnail [--movie-mib=N] [--mvi=PATH] [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "moviefile/movie_format.h"
#include "moviefile/movie_writer.h"

extern char** environ;

namespace {

using namespace brisklet;

int64_t gMovieBytes = kMaxMovieFileSize;
std::string gTool = BRISKLET_MVI;
std::filesystem::path gFolder;

// One whole picture after another, each a little different from the last,
// until one more would pass the size asked for or a cap of the format.
bool MakeMovie(const std::string& path, int64_t bytes) {
  constexpr int kWidth = 96, kHeight = 80;
  constexpr int kSubframeBytes = kWidth / 8 * kHeight;
  constexpr int kRecordBytes = kRectPrefixSize + 4 * kSubframeBytes;
  auto writer = std::make_unique<MovieWriter>();
  if (CreateMovieFile(*writer, path.c_str()) != MovieStatus::Ok) return false;
  bool ok = WriteMovieHeader(*writer, kWidth, kHeight, kFrameDelayCode) == MovieStatus::Ok;
  uint8_t record[kRecordBytes];
  const uint8_t prefix[kRectPrefixSize] = {0, 0, kWidth, kHeight};
  std::memcpy(record, prefix, sizeof prefix);
  for (int64_t n = 0; ok && kMovieHeaderSize + writer->BytesWritten + kRecordBytes <= bytes; ++n) {
    for (int i = kRectPrefixSize; i < kRecordBytes; ++i) record[i] = uint8_t(i * 7 + n);
    const MovieStatus s = WriteCounted(*writer, true, record, kRecordBytes);
    if (s == MovieStatus::MovieFull) break;
    ok = s == MovieStatus::Ok && EndRecord(*writer) == MovieStatus::Ok;
  }
  CloseMovieFile(*writer);
  return ok;
}

struct ChildRun {
  int Status = -1;
  long PeakKilobytes = 0;
};

// Runs the tool with its output to /dev/null and waits for it.
ChildRun RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(gTool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ChildRun run;
  if (posix_spawn(&pid, gTool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
      run.Status = WEXITSTATUS(status);
      run.PeakKilobytes = usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

void TimeTool(benchmark::State& state, const std::vector<std::string>& args) {
  long peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunTool(args);
    if (run.Status != 0) {
      state.SkipWithError((gTool + " " + args[0] + " failed").c_str());
      return;
    }
    peak = std::max(peak, run.PeakKilobytes);
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024;
  state.counters["movie_MB"] = static_cast<double>(gMovieBytes) / (1 << 20);
}

void BM_Info(benchmark::State& state) { TimeTool(state, {"info", (gFolder / "big.mvi").string()}); }

void BM_Thumbnail(benchmark::State& state) {
  TimeTool(state, {"thumbnail", (gFolder / "big.mvi").string(), (gFolder / "big.png").string()});
}

BENCHMARK(BM_Info)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Takes this program's own flags out of argv, leaving the benchmark's.
void TakeOwnFlags(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--movie-mib=", 0) == 0) {
      gMovieBytes = std::min<int64_t>(kMaxMovieFileSize, std::atoll(a.c_str() + 12) << 20);
    } else if (a.rfind("--mvi=", 0) == 0) {
      gTool = a.substr(6);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  TakeOwnFlags(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char folder[] = "/tmp/bench-mvi-thumbnail.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  gFolder = folder;
  std::fprintf(stderr, "making a movie of %lld MiB in %s\n",
               static_cast<long long>(gMovieBytes >> 20), folder);
  const bool made = MakeMovie((gFolder / "big.mvi").string(), gMovieBytes);
  if (made) benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(gFolder);
  benchmark::Shutdown();
  return made ? 0 : 1;
}
