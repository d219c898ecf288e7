#include "moviefile/movie_format.h"

namespace brisklet {

void BuildMovieHeader(int width, int height, int frameDelayCode, uint8_t (&out)[kMovieHeaderSize]) {
  out[0] = kMovieSignature[0];
  out[1] = kMovieSignature[1];
  out[2] = kMovieSignature[2];
  out[3] = 1;
  out[4] = static_cast<uint8_t>(width);  // every allowed size fits a byte
  out[5] = static_cast<uint8_t>(height);
  out[6] = static_cast<uint8_t>(frameDelayCode);
  out[7] = 0;
  out[8] = 0;
  out[9] = 16;
  for (int i = 10; i < kMovieHeaderSize; ++i) out[i] = 0;
}

}  // namespace brisklet
