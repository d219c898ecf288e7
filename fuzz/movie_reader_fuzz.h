// SPDX-License-Identifier: GPL-3.0-or-later
// One input of the reader's fuzz target, callable from an ordinary program:
// the libFuzzer entry and the corpus replay test both come through here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brisklet {

// Feeds the bytes through the reader and all that brisklet-mvi builds on it.
// Returns null, or which promise of the reader the input broke.
const char* FuzzMovieReader(const uint8_t* data, size_t size);

}  // namespace brisklet
