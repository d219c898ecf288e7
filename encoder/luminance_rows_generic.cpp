// SPDX-License-Identifier: GPL-3.0-or-later
// Processors without a vector form of the 50% row take the portable one.
#include "encoder/stages.h"

namespace brisklet {

void SampleHalfSizeRowFast(const uint8_t* top, int32_t W, int32_t* out) {
  SampleHalfSizeRowPortable(top, W, out);
}

}  // namespace brisklet
