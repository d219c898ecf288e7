// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi play: the whole movie read, then shown in a window.
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "tools/brisklet-mvi/mvi_commands.h"
#include "tools/brisklet-mvi/mvi_player.h"

namespace brisklet {
namespace {

// Reads the whole file, for play; on a fault prints it and returns false.
bool ReadMovie(const CommandLine& cl, MovieContents& movie) {
  const ReadResult fault = ReadMovieFile(MoviePath(cl), movie);
  if (movie.BeingWritten) Warn(cl, kBeingWritten);
  if (fault.ok()) return true;
  const ByteWindow bytes{movie.Bytes.data(), movie.Bytes.size(), 0};
  std::error_code ec;
  const auto size = std::filesystem::file_size(MoviePath(cl), ec);
  const int64_t fileSize = ec ? -1 : static_cast<int64_t>(size);
  return ReportReadFault(cl, fault, movie.Header, bytes, fileSize,
                         static_cast<int64_t>(movie.Records.size()), true);
}

}  // namespace

int RunPlay(const CommandLine& cl, int argc, char** argv) {
  MovieContents movie;
  if (!ReadMovie(cl, movie)) return kBadMovie;
  PlayerOptions options;
  options.Render = cl.Render;
  options.StartBlended = cl.Blend;
  options.QuitAfterMs = cl.QuitAfterMs;
  // Opened from a file manager: it just plays, under the movie's name.
  options.StartPlaying = true;
  options.Title = std::filesystem::path(cl.File).filename().string();
  return RunPlayer(argc, argv, movie, options);
}

}  // namespace brisklet
