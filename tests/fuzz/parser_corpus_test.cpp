// Every saved input of the events-file and command-line fuzz targets goes
// through the target's entry again, so a fault the fuzzer once found stays
// found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/events_fuzz.h"
#include "fuzz/options_fuzz.h"

namespace brisklet {
namespace {

using FuzzEntry = const char* (*)(const uint8_t*, size_t);

struct SavedInput {
  std::filesystem::path File;
  FuzzEntry Entry;
};

std::vector<SavedInput> SavedInputs() {
  std::vector<SavedInput> inputs;
  const std::pair<const char*, FuzzEntry> sets[] = {{"events-corpus", FuzzEvents},
                                                    {"options-corpus", FuzzConvertOptions}};
  for (const auto& [folder, entry] : sets) {
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(BRISKLET_TEST_DATA) / folder)) {
      if (file.is_regular_file() && file.path().filename() != "README.md") {
        inputs.push_back({file.path(), entry});
      }
    }
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const SavedInput& a, const SavedInput& b) { return a.File < b.File; });
  return inputs;
}

class ParserCorpus : public testing::TestWithParam<SavedInput> {};

TEST_P(ParserCorpus, KeepsItsWord) {
  std::ifstream in(GetParam().File, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  const char* broken = GetParam().Entry(bytes.data(), bytes.size());
  EXPECT_EQ(broken, nullptr) << (broken != nullptr ? broken : "");
}

INSTANTIATE_TEST_SUITE_P(Saved, ParserCorpus, testing::ValuesIn(SavedInputs()),
                         [](const testing::TestParamInfo<SavedInput>& p) {
                           std::string name = p.param.File.parent_path().filename().string() + "_" +
                                              p.param.File.filename().string();
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

}  // namespace
}  // namespace brisklet
