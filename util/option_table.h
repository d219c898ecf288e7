// SPDX-License-Identifier: GPL-3.0-or-later
// A command line's options as one table, which both parses the words and
// writes the options' lines of the usage text, so that the two cannot drift
// apart. Each program keeps its own wording of a refusal (OptionDialect);
// "--" ends the options, as in getopt's tools: what follows is a positional
// word even when it starts with "-".
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/parse_int.h"
#include "util/result.h"

namespace brisklet {

enum class OptionKind {
  Flag,  // takes no value
  Text,  // takes one word, which Take checks
  Int,   // takes a whole number in Range, which TakeNumber receives
};

struct OptionRange {
  int32_t Low = 0;
  int32_t High = 0;
  int32_t Step = 1;  // the numbers taken are Low, Low + Step, ... up to High
};

struct CommandOption {
  std::string_view Name;  // "--width"
  OptionKind Kind = OptionKind::Flag;
  std::string_view Value;    // the value's name in the usage: "N", "pad|crop|stretch"
  std::string_view Help;     // its lines in the usage, '\n' between them; empty: not listed
  OptionRange Range;         // Int only
  std::string_view Missing;  // the refusal when no value follows; empty: the dialect's
  std::string_view Wrong;    // Int: the refusal of a bad number; empty: the dialect's
  std::function<Result<>(const std::string& text)> Take;  // Flag (with "") and Text
  std::function<void(int32_t number)> TakeNumber;         // Int
  std::string_view Alias;    // another spelling of Name ("-h" for "--help"), or empty
  std::string_view Heading;  // a line of the usage before this option's, or empty

  CommandOption WithAlias(std::string_view alias) const {
    return With(&CommandOption::Alias, alias);
  }
  CommandOption WithHeading(std::string_view heading) const {
    return With(&CommandOption::Heading, heading);
  }
  CommandOption WithMissing(std::string_view refusal) const {
    return With(&CommandOption::Missing, refusal);
  }
  CommandOption WithWrong(std::string_view refusal) const {
    return With(&CommandOption::Wrong, refusal);
  }

 private:
  // A copy with one of the words set, for the table's rows to read as one line.
  CommandOption With(std::string_view CommandOption::*word, std::string_view value) const {
    CommandOption option = *this;
    option.*word = value;
    return option;
  }
};

using TakeText = std::function<Result<>(const std::string& text)>;

inline CommandOption FlagOption(std::string_view name, std::string_view help, TakeText take) {
  CommandOption option;
  option.Name = name;
  option.Help = help;
  option.Take = std::move(take);
  return option;
}

inline CommandOption TextOption(std::string_view name, std::string_view value,
                                std::string_view help, TakeText take) {
  CommandOption option = FlagOption(name, help, std::move(take));
  option.Kind = OptionKind::Text;
  option.Value = value;
  return option;
}

inline CommandOption IntOption(std::string_view name, std::string_view value, std::string_view help,
                               OptionRange range, std::function<void(int32_t number)> take) {
  CommandOption option;
  option.Name = name;
  option.Kind = OptionKind::Int;
  option.Value = value;
  option.Help = help;
  option.Range = range;
  option.TakeNumber = std::move(take);
  return option;
}

// A flag's Take that sets flag.
inline TakeText Sets(bool& flag) {
  return [&flag](const std::string&) -> Result<> {
    flag = true;
    return {};
  };
}

// How a program words its command line and its refusals.
struct OptionDialect {
  bool ValueAfterEquals = false;  // "--name=value" as well as "--name value"
  std::function<std::string(std::string_view word)> Unknown;
  std::function<std::string(std::string_view name)> Twice;
  // No value after the option; without it the value is taken as "" and refused as such.
  std::function<std::string(std::string_view name)> NoValue;
  std::function<std::string(const CommandOption& option, const std::string& text)> NotInRange;
};

// Whether a word of the command line names an option (and is not, say, "-").
inline bool LooksLikeAnOption(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

namespace option_table_detail {

inline const CommandOption* Find(const std::vector<CommandOption>& table, std::string_view name) {
  for (const CommandOption& option : table) {
    if (option.Name == name || (!option.Alias.empty() && option.Alias == name)) return &option;
  }
  return nullptr;
}

inline Result<> TakeInt(const CommandOption& option, const OptionDialect& dialect,
                        const std::string& text) {
  const OptionRange& r = option.Range;
  int32_t v = 0;
  if (!ParseInt(text, v) || v < r.Low || v > r.High || (v - r.Low) % r.Step != 0) {
    if (!option.Wrong.empty()) return Failure{std::string(option.Wrong)};
    return Failure{dialect.NotInRange(option, text)};
  }
  option.TakeNumber(v);
  return {};
}

}  // namespace option_table_detail

// Parses words: every option of table at most once, and every other word
// (and each after "--") handed to positional, which may refuse it.
inline Result<> ParseOptions(const std::vector<std::string>& words,
                             const std::vector<CommandOption>& table, const OptionDialect& dialect,
                             const std::function<Result<>(const std::string& word)>& positional) {
  std::set<std::string_view> given;  // each option once: a second value is a slip, not a choice
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !LooksLikeAnOption(word)) {
      if (Result<> taken = positional(word); !taken) return taken;
      continue;
    }
    const size_t equals = dialect.ValueAfterEquals ? word.find('=') : std::string::npos;
    const std::string_view name = std::string_view(word).substr(0, equals);
    const CommandOption* option = option_table_detail::Find(table, name);
    if (!given.insert(option ? option->Name : name).second) return Failure{dialect.Twice(name)};
    if (!option || (option->Kind == OptionKind::Flag && equals != std::string::npos))
      return Failure{dialect.Unknown(word)};
    if (option->Kind == OptionKind::Flag) {
      if (Result<> taken = option->Take(""); !taken) return taken;
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      value = words[++i];
    } else if (!option->Missing.empty()) {
      return Failure{std::string(option->Missing)};
    } else if (dialect.NoValue) {
      return Failure{dialect.NoValue(name)};
    }
    const Result<> taken = option->Kind == OptionKind::Int
                               ? option_table_detail::TakeInt(*option, dialect, value)
                               : option->Take(value);
    if (!taken) return taken;
  }
  return {};
}

// The usage lines of the listed options: each indented, its text starting
// at column (or three spaces after a name and value too long for it), and
// its further lines under its first.
inline std::string OptionUsage(const std::vector<CommandOption>& table, size_t indent,
                               size_t column) {
  std::string text;
  for (const CommandOption& option : table) {
    if (!option.Heading.empty()) text.append(option.Heading).append("\n");
    if (option.Help.empty()) continue;
    std::string head = std::string(indent, ' ') + std::string(option.Name);
    if (!option.Value.empty()) head.append(" ").append(option.Value);
    head.append(head.size() < column ? column - head.size() : 3, ' ');
    std::string_view help = option.Help;
    for (size_t end; (end = help.find('\n')) != std::string_view::npos;
         help.remove_prefix(end + 1)) {
      text.append(head).append(help.substr(0, end)).append("\n");
      head.assign(column, ' ');
    }
    text.append(head).append(help).append("\n");
  }
  return text;
}

}  // namespace brisklet
