// What `brisklet-mvi check` says about a movie: the first fault, told with
// the bytes that make it, or the warning of a killed recording.
#pragma once

#include <string>

#include "moviefile/movie_reader.h"

namespace brisklet {

// "at byte 1234 (record 5): the rectangle reaches past the picture (left 88
// + width 16 > 96)". fileSize is the size of the whole file, which a movie
// cut short by a fault may not hold.
std::string DescribeFault(const MovieContents& movie, const ReadResult& fault, int64_t fileSize);

// The warning for a last record cut after subframe 2, or empty.
std::string DescribeCutWarning(const MovieContents& movie);

}  // namespace brisklet
