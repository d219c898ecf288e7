// Every saved fuzz input goes through the fuzz target's entry again, so a
// fault the fuzzer once found stays found; the hand-made edge inputs must
// also get their own verdicts, from the parse in memory and from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/movie_reader_fuzz.h"
#include "moviefile/movie_reader.h"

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

// The fixture movie bands-64x40.mvi cut near the places where the rules
// change; its record 4, the whole 64 by 40 picture, starts at byte 1424.
struct EdgeCase {
  const char* File;
  ReadError Error;
  int64_t Offset;  // of the fault
  size_t Records;  // read, before the fault if there is one
  bool LastCut;    // the last record read ends after subframe 2
};

class ReaderEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(ReaderEdge, GetsItsVerdict) {
  const EdgeCase& c = GetParam();
  const std::string path = std::string(BRISKLET_READER_CORPUS) + "/" + c.File;
  MovieContents fromFile;
  const ReadResult read = ReadMovieFile(path, fromFile);
  MovieContents inMemory;
  std::ifstream in(path, std::ios::binary);
  inMemory.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const ReadResult parsed = ParseMovie(inMemory);
  for (const auto& [r, movie] : {std::pair{read, &fromFile}, std::pair{parsed, &inMemory}}) {
    EXPECT_EQ(r.Error, c.Error) << to_string(r.Error);
    if (!r.ok()) {
      EXPECT_EQ(r.Offset, c.Offset);
    }
    ASSERT_EQ(movie->Records.size(), c.Records);
    if (!movie->Records.empty()) {
      EXPECT_EQ(movie->Records.back().Cut, c.LastCut);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ReaderEdge,
    testing::Values(
        EdgeCase{"edge-ends-on-a-whole-record", ReadError::None, 0, 4, false},
        EdgeCase{"edge-cut-after-subframe-2", ReadError::None, 0, 5, true},
        EdgeCase{"edge-cut-one-byte-short-of-subframe-2", ReadError::RecordCut, 1424, 4, false},
        EdgeCase{"edge-cut-one-byte-past-subframe-2", ReadError::RecordCut, 1424, 4, false},
        EdgeCase{"edge-cut-one-byte-short-of-the-end", ReadError::RecordCut, 1424, 4, false},
        EdgeCase{"edge-cut-inside-a-prefix", ReadError::RectPrefixCut, 1424, 4, false},
        EdgeCase{"edge-cut-inside-the-header", ReadError::HeaderCut, 0, 0, false}),
    [](const testing::TestParamInfo<EdgeCase>& p) {
      std::string name = p.param.File;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace brisklet
