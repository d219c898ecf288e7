// SPDX-License-Identifier: GPL-3.0-or-later
// What `brisklet-mvi check` says about a movie: the first fault, told with
// the bytes that make it, or the warning of a killed recording.
#pragma once

#include <string>

#include "moviefile/movie_reader.h"

namespace brisklet {

// "at byte 1234 (record 5): the rectangle reaches past the picture (left 88
// + width 16 > 96)". bytes holds the header or the record at fault, up to
// the last byte read; fileSize is the size of the whole file, which the
// bytes read may not reach, or -1 for a pipe.
std::string DescribeFault(const ReadResult& fault, const MovieHeaderInfo& header,
                          const ByteWindow& bytes, int64_t fileSize);
// The same for a fault in a movie in memory, whose bytes hold the fault.
std::string DescribeFault(const MovieContents& movie, const ReadResult& fault, int64_t fileSize);

// The warning for a last record cut after subframe 2 that starts at offset,
// or (for a movie) empty when its last record is whole.
std::string DescribeCutWarning(int64_t offset, int64_t record);
std::string DescribeCutWarning(const MovieContents& movie);

// The warning of info, render and play for a file that ends inside a
// record: the fault as DescribeFault tells it, and that the good records
// before it are shown.
std::string DescribeEndInsideARecord(const std::string& fault, int64_t goodRecords);

}  // namespace brisklet
