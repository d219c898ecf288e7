// The writer's file operations on real files.
#include "moviefile/movie_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brisklet {
namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class MovieWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/brisklet-writer-XXXXXX";
    close(mkstemp(name));
    path = name;
  }
  void TearDown() override { unlink(path.c_str()); }
  std::string path;
};

TEST_F(MovieWriterTest, HeaderOfTheDefaultSize) {
  MovieWriter w;
  ASSERT_EQ(CreateMovieFile(w, path.c_str()), MovieStatus::Ok);
  ASSERT_EQ(WriteMovieHeader(w, 96, 72, 18), MovieStatus::Ok);
  EXPECT_EQ(w.BytesWritten, 0) << "the header is not counted";
  CloseMovieFile(w);
  EXPECT_EQ(w.Handle, -1);
  CloseMovieFile(w);  // with no file open: nothing
  EXPECT_EQ(ReadBytes(path),
            (std::vector<uint8_t>{'B', 'R', 'K', 1, 96, 72, 18, 0, 0, 16, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MovieWriterTest, ExistingFileIsEmptiedFirst) {
  std::ofstream(path) << std::string(5000, 'x');
  MovieWriter w;
  ASSERT_EQ(CreateMovieFile(w, path.c_str()), MovieStatus::Ok);
  EXPECT_EQ(ReadBytes(path).size(), 0u);
  CloseMovieFile(w);
}

// A file another movie is being written to is refused, and loses nothing.
TEST_F(MovieWriterTest, FileOfAnotherMovieIsRefused) {
  MovieWriter first, second;
  ASSERT_EQ(CreateMovieFile(first, path.c_str()), MovieStatus::Ok);
  ASSERT_EQ(WriteMovieHeader(first, 40, 40, 18), MovieStatus::Ok);
  EXPECT_EQ(CreateMovieFile(second, path.c_str()), MovieStatus::CannotCreateFile);
  EXPECT_EQ(second.Handle, -1);
  EXPECT_EQ(ReadBytes(path).size(), 16u);
  CloseMovieFile(first);
  EXPECT_EQ(CreateMovieFile(second, path.c_str()), MovieStatus::Ok) << "free again after Stop";
  CloseMovieFile(second);
}

TEST_F(MovieWriterTest, CannotCreateInAMissingFolderOrUnderAFile) {
  MovieWriter w;
  EXPECT_EQ(CreateMovieFile(w, "/nonexistent-folder/movie.mvi"), MovieStatus::CannotCreateFile);
  EXPECT_EQ(CreateMovieFile(w, (path + "/movie.mvi").c_str()), MovieStatus::CannotCreateFile);
  EXPECT_EQ(w.Handle, -1);
  EXPECT_STREQ(to_string(MovieStatus::CannotCreateFile), "Cannot create file");
  EXPECT_STREQ(to_string(MovieStatus::CannotWriteFile), "Cannot write file");
}

TEST_F(MovieWriterTest, CountedWritesFollowTheLatchAndUnfinishedRecordsAreCut) {
  MovieWriter w;
  ASSERT_EQ(CreateMovieFile(w, path.c_str()), MovieStatus::Ok);
  ASSERT_EQ(WriteMovieHeader(w, 40, 40, 18), MovieStatus::Ok);
  const uint8_t bytes[12] = {32, 38, 8, 2, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(WriteCounted(w, false, bytes, 12), MovieStatus::Ok);
  EXPECT_EQ(w.BytesWritten, 0);
  EXPECT_EQ(WriteCounted(w, true, bytes, 12), MovieStatus::Ok);
  EndRecord(w);
  EXPECT_EQ(WriteCounted(w, true, bytes, 8), MovieStatus::Ok);  // half of the next record
  EXPECT_EQ(w.BytesWritten, 20);
  CutUnfinishedRecord(w);
  EXPECT_EQ(w.BytesWritten, 12);
  CloseMovieFile(w);
  EXPECT_EQ(ReadBytes(path).size(), 16u + 12u);
}

}  // namespace
}  // namespace brisklet
