// Writes a composed picture as a palette PNG through libpng.
#pragma once

#include <string>

#include "tools/brisklet-mvi/mvi_render.h"

namespace brisklet {

// Returns an empty string on success, else what went wrong.
std::string WritePalettePng(const std::string& path, const IndexedImage& image,
                            const Palette& palette);

}  // namespace brisklet
