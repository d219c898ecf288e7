// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/dither_methods.h"

namespace brisklet {

namespace {

// Gives null for a value outside the table, such as one made by a cast, so both callers test it.
const DitherMethodName* Find(DitherMethodId method) {
  for (const DitherMethodName& m : kDitherMethods)
    if (m.Id == method) return &m;
  return nullptr;
}

}  // namespace

std::optional<DitherMethodId> ParseDitherMethod(std::string_view name) {
  // Compares the whole word, case included: "Ordered", a caption, gives nullopt.
  for (const DitherMethodName& m : kDitherMethods)
    if (name == m.Name) return m.Id;
  return std::nullopt;
}

const char* to_string(DitherMethodId method) {
  const DitherMethodName* m = Find(method);
  return m ? m->Name : "?";
}

const char* DitherMethodCaption(DitherMethodId method) {
  const DitherMethodName* m = Find(method);
  // Either way a string literal, valid for the whole run.
  return m ? m->Caption : "?";
}

}  // namespace brisklet
