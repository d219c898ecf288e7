// SPDX-License-Identifier: GPL-3.0-or-later
// Every saved input of the events-file and command-line fuzz targets goes
// through the target's entry again, so a fault the fuzzer once found stays
// found. One test a set, so that the hundreds of inputs cost one process.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/events_fuzz.h"
#include "fuzz/options_fuzz.h"
#include "tests/support/saved_inputs.h"

namespace brisklet {
namespace {

using FuzzEntry = const char* (*)(const uint8_t*, size_t);

void ExpectEveryInputKeepsItsWord(const char* folder, FuzzEntry entry) {
  const auto files = test::SavedInputs(std::filesystem::path(BRISKLET_TEST_DATA) / folder);
  ASSERT_FALSE(files.empty()) << folder;
  for (const std::filesystem::path& file : files) {
    const std::vector<uint8_t> bytes = test::FileBytes(file);
    const char* broken = entry(bytes.data(), bytes.size());
    EXPECT_EQ(broken, nullptr) << file << ": " << (broken != nullptr ? broken : "");
  }
}

TEST(ParserCorpus, EverySavedEventsFileKeepsItsWord) {
  ExpectEveryInputKeepsItsWord("events-corpus", FuzzEvents);
}

TEST(ParserCorpus, EverySavedCommandLineKeepsItsWord) {
  ExpectEveryInputKeepsItsWord("options-corpus", FuzzConvertOptions);
}

}  // namespace
}  // namespace brisklet
