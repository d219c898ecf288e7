// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's command-line fuzz target: whatever the arguments, the
// parser either gives settings inside their ranges or a message of one line.
#include "fuzz/options_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/brisklet-convert/options.h"

namespace brisklet {

// Builds an argument list as main would receive it, with the program's name first, then checks
// either the refusal's text or the ranges of the settings.
const char* FuzzConvertOptions(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"brisklet-convert"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    // Two 0 bytes in a row give an empty argument, but a last word is added only if it has text,
    // so "a" with and without a closing 0 byte parse alike.
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  // Taken only once the list is complete, as a later push_back could move the strings and leave
  // these pointers dangling.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const Result<ConvertOptions> parsed =
      ParseConvertOptions(static_cast<int>(words.size()), argv.data());
  // Refusing is a valid outcome; only the form of the message is checked, and even a newline at
  // its end counts as a second line.
  if (!parsed) {
    const std::string& error = parsed.Error();
    if (error.empty()) return "a refusal without words";
    if (error.find('\n') != std::string::npos) return "a message of more than one line";
    return nullptr;
  }
  if (parsed->Help || parsed->Version) return nullptr;
  const ConvertSettings& options = parsed->Settings;
  const MovieParams& p = options.Params;
  // These limits repeat those in moviefile/movie_format.h as plain numbers, so a change there has
  // to be made here too. A width of 48 passes, 44 does not.
  if (p.W < 40 || p.W > 96 || p.W % 8 != 0 || p.H < 40 || p.H > 80 || p.H % 4 != 0) {
    return "a movie size outside the allowed ones";
  }
  if (p.ZoomFactor != 1 && p.ZoomFactor != 2) return "a zoom other than 100 or 50";
  if (options.Compression < 0 || options.Compression > 128) return "compression out of range";
  for (const auto& bar : {options.Brightness, options.Contrast}) {
    // A bar that was not given is skipped; 0 and 1024 are both allowed.
    if (bar && (*bar < 0 || *bar > 1024)) return "a bar out of range";
  }
  if (options.Output == "-") return "standard output taken as the movie file";
  // -1 is the one negative value accepted.
  if (options.DurationMicroseconds == 0 || options.DurationMicroseconds < -1) {
    return "a duration of no time";
  }
  return nullptr;
}

}  // namespace brisklet

// The replay test links both targets, so it leaves out their entries.
#ifndef BRISKLET_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const char* broken = brisklet::FuzzConvertOptions(data, size)) {
    std::fprintf(stderr, "the option parser broke its word: %s\n", broken);
    std::abort();
  }
  return 0;
}
#endif
