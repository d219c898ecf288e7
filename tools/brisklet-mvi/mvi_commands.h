// SPDX-License-Identifier: GPL-3.0-or-later
// What the movie commands of brisklet-mvi share: their exit statuses, the
// movie's path, and how a fault of reading it is told.
#pragma once

#include <cstdint>
#include <string>

#include "moviefile/movie_reader.h"
#include "tools/brisklet-mvi/mvi_command_line.h"

namespace brisklet {

constexpr int kDone = 0;
constexpr int kBadMovie = 1;
constexpr int kUsage = 2;
static_assert(kDone == 0 && kBadMovie == 1, "as FinishStandardOutput turns a run into a failure");

// Where the movie is read from: FILE, or the standard input for -.
std::string MoviePath(const CommandLine& cl);

// Prints a warning about the movie.
void Warn(const CommandLine& cl, const std::string& warning);

inline constexpr const char* kBeingWritten =
    "the movie is still being written; this is what it holds so far";

// Prints a fault of reading the movie. One that only says that the file
// ends inside a record is a warning where the records before it are shown
// (info, render, play); then it returns true.
bool ReportReadFault(const CommandLine& cl, const ReadResult& fault, const MovieHeaderInfo& header,
                     const ByteWindow& bytes, int64_t fileSize, int64_t goodRecords,
                     bool showsGoodRecords);

// Walks the records one at a time, holding one piece of the file, and calls
// see for each one; see returns false to stop. Returns the read's outcome.
template <typename See>
ReadResult WalkMovie(MovieStream& stream, See see) {
  for (;;) {
    FrameRecordView record;
    bool more = false;
    const ReadResult r = NextMovieRecord(stream, record, more);
    if (!r.ok() || !more || !see(record)) return r;
  }
}

// The commands; each returns the exit status.
int RunInfo(const CommandLine& cl);
int RunCheck(const CommandLine& cl);
int RunRender(const CommandLine& cl);
int RunPlay(const CommandLine& cl, int argc, char** argv);

}  // namespace brisklet
