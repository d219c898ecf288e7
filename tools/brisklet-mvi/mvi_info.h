// SPDX-License-Identifier: GPL-3.0-or-later
// What `brisklet-mvi info` tells about a movie, as text or as one JSON object.
#pragma once

#include <cstdint>
#include <string>

#include "moviefile/movie_reader.h"

namespace brisklet {

struct MovieSummary {
  int Width = 0;                    // movie pixels
  int Height = 0;                   // movie pixels
  int FrameDelayCode = 0;           // 18
  int TickMs = 0;                   // FrameDelayCode * 7 / 2: 63
  int RecordMs = 0;                 // two ticks a record: 126
  int64_t Records = 0;              // including a cut last one
  int64_t WholePictureRecords = 0;  // records of the rectangle 0, 0, Width, Height
  RecordRect Smallest;              // the first of the smallest area
  RecordRect Largest;               // the first of the largest area
  double MeanWidth = 0;             // over all records
  double MeanHeight = 0;
  double MeanArea = 0;               // pixels
  int64_t Bytes = 0;                 // the whole file
  int64_t PlayMs = 0;                // Records * RecordMs
  bool LastCut = false;              // the last record ends after subframe 2
  int64_t EndsInsideARecordAt = -1;  // where the file ends inside a record after the good ones
  bool BeingWritten = false;         // the movie's writer is still recording it
  int64_t WidthSum = 0;              // over all records, for the means
  int64_t HeightSum = 0;
  int64_t AreaSum = 0;
};

// A summary built record by record, as a stream reads them: no more memory
// for an hour of movie than for a second.
MovieSummary StartSummary(const MovieHeaderInfo& header);
void AddToSummary(MovieSummary& summary, const FrameRecordView& record);

// The same over a movie in memory.
MovieSummary SummarizeMovie(const MovieContents& movie);

// A JSON string of text: quotes, backslashes and control characters escaped,
// and bytes that are not good UTF-8 (a file name is bytes) each replaced by
// U+FFFD, so that the JSON text is valid whatever the name.
std::string JsonString(const std::string& text);

std::string FormatInfoText(const std::string& path, const MovieSummary& summary);
std::string FormatInfoJson(const std::string& path, const MovieSummary& summary);

}  // namespace brisklet
