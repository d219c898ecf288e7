// SPDX-License-Identifier: GPL-3.0-or-later
// The dithering methods by name: the command line's word and the properties
// dialog's caption for each, listed in the order the dialog shows them.
#pragma once

#include <optional>
#include <string_view>

#include "encoder/encoder_state.h"

namespace brisklet {

struct DitherMethodName {
  DitherMethodId Id;
  const char* Name;     // on the command line: "floyd-steinberg"
  const char* Caption;  // in the window: "Floyd-Steinberg"
};

inline constexpr DitherMethodName kDitherMethods[] = {
    {kDitherNone, "none", "None"},
    {kDitherOrdered, "ordered", "Ordered"},
    {kDitherFloydSteinberg, "floyd-steinberg", "Floyd-Steinberg"},
};

// "none", "ordered", "floyd-steinberg".
std::optional<DitherMethodId> ParseDitherMethod(std::string_view name);
const char* to_string(DitherMethodId method);
const char* DitherMethodCaption(DitherMethodId method);

}  // namespace brisklet
