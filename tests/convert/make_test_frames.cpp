// SPDX-License-Identifier: GPL-3.0-or-later
// Writes raw frames (bgr24) to standard output for ffmpeg to encode into the
// test videos: make_test_frames numbered|bands|corner WIDTH HEIGHT FRAMES [FIRST]
// (FIRST: the number of the first numbered frame, 0 if not given)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "test_pictures.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: make_test_frames numbered|bands|corner WIDTH HEIGHT FRAMES [FIRST]\n");
    return 2;
  }
  const char* pattern = argv[1];
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const int frames = std::atoi(argv[4]);
  const int first = argc == 6 ? std::atoi(argv[5]) : 0;
  if (width <= 0 || height <= 0 || frames <= 0) {
    std::fprintf(stderr, "make_test_frames: bad size or count\n");
    return 2;
  }
  for (int n = 0; n < frames; ++n) {
    std::vector<uint8_t> picture;
    if (std::strcmp(pattern, "numbered") == 0) {
      picture = brisklet::test::NumberedPicture(first + n, width, height);
    } else if (std::strcmp(pattern, "bands") == 0) {
      picture = brisklet::test::BandsPicture(width, height);
    } else if (std::strcmp(pattern, "corner") == 0) {
      picture = brisklet::test::CornerPicture(width, height);
    } else {
      std::fprintf(stderr, "make_test_frames: unknown pattern %s\n", pattern);
      return 2;
    }
    if (std::fwrite(picture.data(), 1, picture.size(), stdout) != picture.size()) return 1;
  }
  return 0;
}
