// Writes a composed picture as a palette PNG through libpng.
#pragma once

#include <string>

#include "tools/brisklet-mvi/mvi_render.h"
#include "util/result.h"

namespace brisklet {

// Fails with "path: what went wrong".
Result<> WritePalettePng(const std::string& path, const IndexedImage& image,
                         const Palette& palette);

}  // namespace brisklet
