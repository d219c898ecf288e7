// SPDX-License-Identifier: GPL-3.0-or-later
// One input of the converter's command-line fuzz target, callable from an
// ordinary program: the libFuzzer entry and the replay test both come
// through here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brisklet {

// Splits the bytes at each 0 byte into arguments and parses them as
// brisklet-convert's command line. Returns null, or which promise of the
// parser the input broke.
const char* FuzzConvertOptions(const uint8_t* data, size_t size);

}  // namespace brisklet
