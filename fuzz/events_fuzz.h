// SPDX-License-Identifier: GPL-3.0-or-later
// One input of the events-file fuzz target, callable from an ordinary
// program: the libFuzzer entry and the replay test both come through here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brisklet {

// Parses the bytes as an events file. Returns null, or which promise of the
// parser the input broke.
const char* FuzzEvents(const uint8_t* data, size_t size);

}  // namespace brisklet
