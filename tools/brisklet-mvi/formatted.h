// SPDX-License-Identifier: GPL-3.0-or-later
// printf-style formatting into a std::string, for the inspector's lines.
#pragma once

#include <cstdio>
#include <string>

namespace brisklet {

// A line of at most 255 characters: numbers and short words, never a file name.
template <typename... Values>
std::string Printf(const char* format, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace brisklet
