// Every saved fuzz input goes through the fuzz target's entry again, so a
// fault the fuzzer once found stays found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/movie_reader_fuzz.h"

namespace brisklet {
namespace {

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(BRISKLET_READER_CORPUS)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ReaderCorpus : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(ReaderCorpus, KeepsItsWord) {
  std::ifstream in(GetParam(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  const char* broken = FuzzMovieReader(bytes.data(), bytes.size());
  EXPECT_EQ(broken, nullptr) << (broken != nullptr ? broken : "");
}

INSTANTIATE_TEST_SUITE_P(Saved, ReaderCorpus, testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::filesystem::path>& p) {
                           std::string name = p.param.filename().string();
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

TEST(ReaderCorpusFolder, IsNotEmpty) { EXPECT_FALSE(CorpusFiles().empty()); }

}  // namespace
}  // namespace brisklet
