// SPDX-License-Identifier: GPL-3.0-or-later
// A word from the command line or a file, quoted for a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace brisklet {

// 'text' in quotes, cut after 40 characters and with anything unprintable
// (a line break, a NUL) shown as '?', so that a message stays one short line.
inline std::string Quoted(std::string_view text) {
  constexpr size_t kLongest = 40;
  std::string quoted = "'";
  for (size_t i = 0; i < text.size() && i < kLongest; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    quoted += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  }
  return quoted + (text.size() > kLongest ? "...'" : "'");
}

}  // namespace brisklet
