// SPDX-License-Identifier: GPL-3.0-or-later
// Whole numbers from a command line or a file, read strictly: the whole text
// is one number, with no space, no '+' and nothing after it.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace brisklet {

// Whether text is one number of T; value takes it only then.
template <typename T>
bool ParseInt(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  T parsed{};
  const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  value = parsed;
  return true;
}

// The same, and the number lies within low..high.
template <typename T>
bool ParseInt(std::string_view text, long long low, long long high, T& value) {
  T parsed{};
  if (!ParseInt(text, parsed) || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

}  // namespace brisklet
