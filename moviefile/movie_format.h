// SPDX-License-Identifier: GPL-3.0-or-later
// The ".mvi" movie format, as the phone's player reads it.
//
// A file is a 16-byte header followed by frame records, one for each recorded
// pair of grabs, back to back, with no count, index or trailer:
//
//   MovieHeader (16 bytes)
//   +-----+-----+-----+---+---+---+-----+---+---+----+---------------+
//   | 'B' | 'R' | 'K' | 1 | W | H | 18  | 0 | 0 | 16 | 0 0 0 0 0 0   |
//   +-----+-----+-----+---+---+---+-----+---+---+----+---------------+
//    0     1     2     3   4   5   6     7   8   9    10..15
//   W: 40..96 in steps of 8, H: 40..80 in steps of 4 (one byte each, so
//   byte order never arises). 18 is the frame delay code: a tick lasts
//   18 * 7 / 2 = 63 ms and a record spans two ticks, 126 ms.
//
//   FrameRecord (4 + 4n bytes, n = width / 8 * height)
//   +------+-----+-------+--------+------------+------------+------------+------------+
//   | left | top | width | height | subframe 1 | subframe 2 | subframe 3 | subframe 4 |
//   +------+-----+-------+--------+------------+------------+------------+------------+
//    0      1     2       3        4            4+n          4+2n         4+3n
//   left, width: multiples of 8, width >= 8; top, height: even, height >= 2;
//   the rectangle lies inside the picture. A subframe is a 1-bit picture of
//   the rectangle, rows from the top, width / 8 bytes a row, the leftmost
//   pixel in bit 7, a set bit a dark pixel. Subframes 1 and 2 come from the
//   pair's first grab, 3 and 4 from its second.
//
// The first record carries the whole picture. The writer hands each record to
// the system in one write, so a killed recording leaves at most its last
// record cut. Readers also take a last record that ends after subframe 2
// (4 + 2n bytes): a recording stopped inside a pair.
#pragma once

#include <cstdint>

namespace brisklet {

constexpr int kMovieHeaderSize = 16;
constexpr int kRectPrefixSize = 4;
constexpr int kFrameDelayCode = 18;

// The header bytes that are the same in every movie. -1 marks the width,
// height and frame delay bytes (4, 5 and 6), which carry the movie's own values.
constexpr int kHeaderWidthByte = 4;
constexpr int kHeaderHeightByte = 5;
constexpr int kHeaderFrameDelayByte = 6;
constexpr int kFixedHeaderBytes[kMovieHeaderSize] = {'B', 'R', 'K', 1, -1, -1, -1, 0,
                                                     0,   16,  0,   0, 0,  0,  0,  0};

// Movie geometry, the one home of these facts: the widths and heights the
// player takes (W and H each fill one header byte), and the zooms, screen
// pixels per movie pixel along each axis, at which a movie is grabbed.
constexpr int kMinMovieWidth = 40;
constexpr int kMaxMovieWidth = 96;
constexpr int kMovieWidthStep = 8;  // a row of a subframe is whole bytes
constexpr int kMinMovieHeight = 40;
constexpr int kMaxMovieHeight = 80;
constexpr int kMovieHeightStep = 4;
constexpr bool IsAllowedMovieWidth(int w) {
  return w >= kMinMovieWidth && w <= kMaxMovieWidth && (w - kMinMovieWidth) % kMovieWidthStep == 0;
}
constexpr bool IsAllowedMovieHeight(int h) {
  return h >= kMinMovieHeight && h <= kMaxMovieHeight &&
         (h - kMinMovieHeight) % kMovieHeightStep == 0;
}
struct MovieZoom {
  int Factor;           // screen pixels per movie pixel along each axis
  const char* Percent;  // as the window and the command line name it
};
// In the order the properties dialog lists them.
constexpr MovieZoom kMovieZooms[] = {{2, "50%"}, {1, "100%"}};
constexpr int kMaxZoomFactor = 2;
// The largest grab: a 96 by 80 movie at 50%, 192 by 160 screen pixels.
constexpr int kMaxGrabWidth = kMaxMovieWidth * kMaxZoomFactor;
constexpr int kMaxGrabHeight = kMaxMovieHeight * kMaxZoomFactor;

// The largest record: the whole 96 by 80 picture, 4 + 4 * 12 * 80 bytes.
constexpr int kMaxRecordSize = kRectPrefixSize + 4 * (kMaxMovieWidth / 8) * kMaxMovieHeight;

// What a movie may hold, header included; readers refuse a file past either
// cap, so the writer stops before it. 4 GiB holds 39 hours of whole 96 by 80
// pictures at one record per 126 ms.
constexpr int64_t kMaxMovieFileSize = int64_t{1} << 32;
// 2^21 records play for 73 hours. The cap keeps the reader's record views of a
// file of tiny records (12 bytes each) from outgrowing the file many times over.
constexpr int64_t kMaxMovieRecords = int64_t{1} << 21;

// The largest MultiMediaCard that SL45i owners report the phone reading:
// 128 MB, as the card is labelled (forum.gsmhosting.com, "128 MB & 64 MB MMCs
// destroyed after writing eeprom", 2004: an SL45i used with both sizes; in
// forums.anandtech.com, "MMC+SL45 Problems driving me insane!!", 2003, a
// 128 MB card of one make is not recognised by an SL45, whose 64 MB cards
// work). The card's file system takes a little of it, so a movie larger than
// this cannot go onto the phone at all.
constexpr int64_t kMemoryCardSize = int64_t{128} * 1000 * 1000;

// How long one tick lasts, and one record (a pair of ticks), for a frame delay code.
constexpr int TickMilliseconds(int frameDelayCode) { return frameDelayCode * 7 / 2; }
constexpr int RecordMilliseconds(int frameDelayCode) {
  return 2 * TickMilliseconds(frameDelayCode);
}
static_assert(TickMilliseconds(kFrameDelayCode) == 63 &&
              RecordMilliseconds(kFrameDelayCode) == 126);

// The 16 header bytes of a movie of width by height pixels.
void BuildMovieHeader(int width, int height, int frameDelayCode, uint8_t (&out)[kMovieHeaderSize]);

}  // namespace brisklet
