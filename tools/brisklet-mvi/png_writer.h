// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a composed picture as a palette PNG through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/brisklet-mvi/mvi_render.h"
#include "util/result.h"

namespace brisklet {

// The whole PNG file in memory; fails with "path: what went wrong", path
// naming the file it is for.
Result<std::vector<uint8_t>> EncodePalettePng(const std::string& path, const IndexedImage& image,
                                              const Palette& palette);

// Fails with "path: what went wrong".
Result<> WritePalettePng(const std::string& path, const IndexedImage& image,
                         const Palette& palette);

}  // namespace brisklet
