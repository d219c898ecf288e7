// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's file operations on real files.
#include "moviefile/movie_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/write_calls.h"

// The lock step of CreateMovieFile comes here first (the test is linked with
// --wrap=flock): gBeforeLock, set by a test, plays another program that
// takes the new file by its name between its creation and its lock.
std::function<void()> gBeforeLock;
extern "C" int __real_flock(int handle, int operation);
extern "C" int __wrap_flock(int handle, int operation) {
  if (const std::function<void()> other = std::exchange(gBeforeLock, nullptr)) other();
  return __real_flock(handle, operation);
}

namespace brisklet {
namespace {

using test::FileSizeLimit;
using test::WriteCalls;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 40 by 40 movie's whole record: the prefix and four subframes of 200 bytes.
std::vector<uint8_t> WholeRecord(uint8_t fill) {
  std::vector<uint8_t> record(804, fill);
  record[0] = 0, record[1] = 0, record[2] = 40, record[3] = 40;
  return record;
}

// Hands a record to the writer as a pair's two ticks do, and ends it.
MovieStatus WritePairRecord(MovieWriter& w, const std::vector<uint8_t>& record) {
  const int32_t half = static_cast<int32_t>(record.size() / 2);
  MovieStatus status = WriteCounted(w, true, record.data(), half);
  if (status == MovieStatus::Ok) status = WriteCounted(w, true, record.data() + half, half);
  if (status == MovieStatus::Ok) status = EndRecord(w);
  return status;
}

class MovieWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/brisklet-writer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    path = folder + "/movie.mvi";
  }
  void TearDown() override {
    CloseMovieFile(w);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // A movie with its header written, ready for records.
  void StartMovie() {
    ASSERT_EQ(CreateMovieFile(w, path.c_str()), MovieStatus::Ok);
    ASSERT_EQ(WriteMovieHeader(w, 40, 40, 18), MovieStatus::Ok);
  }
  std::string folder, path;
  MovieWriter w;
};

TEST_F(MovieWriterTest, HeaderOfTheDefaultSize) {
  ASSERT_EQ(CreateMovieFile(w, path.c_str()), MovieStatus::Ok);
  ASSERT_EQ(WriteMovieHeader(w, 96, 72, 18), MovieStatus::Ok);
  EXPECT_EQ(w.BytesWritten, 0) << "the header is not counted";
  CloseMovieFile(w);
  EXPECT_EQ(w.Handle, -1);
  CloseMovieFile(w);  // with no file open: nothing
  EXPECT_EQ(ReadBytes(path),
            (std::vector<uint8_t>{'B', 'R', 'K', 1, 96, 72, 18, 0, 0, 16, 0, 0, 0, 0, 0, 0}));
}

// Replace empties a file that is there; Exclusive refuses it and leaves it
// as it was, and makes a file that is not.
TEST_F(MovieWriterTest, ExistingFileIsEmptiedOrRefusedByMode) {
  const struct {
    const char* name;
    CreateMode mode;
    bool existing;
    MovieStatus want;
    int error;
    size_t sizeAfter;
  } cases[] = {
      {"replace over a file", CreateMode::Replace, true, MovieStatus::Ok, 0, 0},
      {"replace, no file", CreateMode::Replace, false, MovieStatus::Ok, 0, 0},
      {"exclusive over a file", CreateMode::Exclusive, true, MovieStatus::CannotCreateFile, EEXIST,
       5000},
      {"exclusive, no file", CreateMode::Exclusive, false, MovieStatus::Ok, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.existing) std::ofstream(path) << std::string(5000, 'x');
    EXPECT_EQ(CreateMovieFile(w, path.c_str(), c.mode), c.want);
    EXPECT_EQ(w.LastError, c.error);
    EXPECT_EQ(w.Handle >= 0, c.want == MovieStatus::Ok);
    EXPECT_EQ(ReadBytes(path).size(), c.sizeAfter);
    if (c.existing && c.want != MovieStatus::Ok) {
      EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(5000, 'x'));
      EXPECT_EQ(DescribeMovieStatus(w, c.want, path),
                "Cannot create file " + path + ": File exists");
    }
    CloseMovieFile(w);
  }
}

// Without -y, a run creates the file and then locks it. Another run (with
// -y) or another program may take the file by its name in between; the
// first run then refuses it and leaves it as the other left it.
TEST_F(MovieWriterTest, ExclusiveLeavesWhatAnotherRunTookBeforeTheLock) {
  const std::vector<uint8_t> otherMovie = [] {
    std::vector<uint8_t> bytes{'B', 'R', 'K', 1, 40, 40, 18, 0, 0, 16, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> record = WholeRecord(7);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
  }();
  MovieWriter other;
  auto recordOtherMovie = [&] {
    ASSERT_EQ(CreateMovieFile(other, path.c_str(), CreateMode::Replace), MovieStatus::Ok);
    ASSERT_EQ(WriteMovieHeader(other, 40, 40, 18), MovieStatus::Ok);
    ASSERT_EQ(WritePairRecord(other, WholeRecord(7)), MovieStatus::Ok);
  };
  const struct {
    const char* name;
    std::function<void()> takeFile;
    int error;
    std::vector<uint8_t> left;
  } cases[] = {
      {"another run is recording into it", recordOtherMovie, EWOULDBLOCK, otherMovie},
      {"another run has recorded into it and closed it",
       [&] {
         recordOtherMovie();
         CloseMovieFile(other);
       },
       EEXIST, otherMovie},
      {"another program wrote into it without a lock",
       [&] { std::ofstream(path, std::ios::app) << "abc"; },
       EEXIST,
       {'a', 'b', 'c'}},
      {"another file took its name",
       [&] {
         std::ofstream(folder + "/other") << "xyz";
         std::filesystem::rename(folder + "/other", path);
       },
       EEXIST,
       {'x', 'y', 'z'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    gBeforeLock = c.takeFile;
    EXPECT_EQ(CreateMovieFile(w, path.c_str(), CreateMode::Exclusive),
              MovieStatus::CannotCreateFile);
    EXPECT_EQ(w.LastError, c.error);
    EXPECT_EQ(w.Handle, -1);
    CloseMovieFile(other);
    EXPECT_EQ(ReadBytes(path), c.left);
  }
  gBeforeLock = nullptr;
}

// A file another movie is being written to is refused, and loses nothing.
TEST_F(MovieWriterTest, FileOfAnotherMovieIsRefused) {
  MovieWriter second;
  StartMovie();
  EXPECT_EQ(CreateMovieFile(second, path.c_str()), MovieStatus::CannotCreateFile);
  EXPECT_EQ(second.Handle, -1);
  EXPECT_EQ(DescribeMovieStatus(second, MovieStatus::CannotCreateFile, path),
            "Cannot create file " + path + ": another movie is being written to it");
  EXPECT_EQ(ReadBytes(path).size(), 16u);
  CloseMovieFile(w);
  EXPECT_EQ(CreateMovieFile(second, path.c_str()), MovieStatus::Ok) << "free again after Stop";
  CloseMovieFile(second);
}

// Two movies may go to /dev/null at once: a device is not locked.
TEST_F(MovieWriterTest, DeviceIsNotLocked) {
  MovieWriter second;
  ASSERT_EQ(CreateMovieFile(w, "/dev/null"), MovieStatus::Ok);
  EXPECT_EQ(CreateMovieFile(second, "/dev/null"), MovieStatus::Ok);
  CloseMovieFile(second);
}

TEST_F(MovieWriterTest, CannotCreateSaysWhy) {
  const struct {
    std::string path;
    int error;
    const char* reason;
  } cases[] = {
      {"/nonexistent-folder/movie.mvi", ENOENT, "No such file or directory"},
      {folder, EISDIR, "Is a directory"},
      {path + "/movie.mvi", ENOTDIR, "Not a directory"},  // under a file
  };
  std::ofstream(path) << "x";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CreateMovieFile(w, c.path.c_str()), MovieStatus::CannotCreateFile);
    EXPECT_EQ(w.Handle, -1);
    EXPECT_EQ(w.LastError, c.error);
    EXPECT_EQ(DescribeMovieStatus(w, MovieStatus::CannotCreateFile, c.path),
              "Cannot create file " + c.path + ": " + c.reason);
  }
  EXPECT_STREQ(to_string(MovieStatus::CannotCreateFile), "Cannot create file");
  EXPECT_STREQ(to_string(MovieStatus::CannotWriteFile), "Cannot write file");
  EXPECT_STREQ(to_string(MovieStatus::MovieFull), "Movie is full");
}

// Nothing reaches the file before the record is whole; a record begun and
// not finished is dropped.
TEST_F(MovieWriterTest, RecordsReachTheFileOnlyWhole) {
  StartMovie();
  const std::vector<uint8_t> record = WholeRecord(0x5A);
  EXPECT_EQ(WriteCounted(w, false, record.data(), 804), MovieStatus::Ok);
  EXPECT_EQ(w.PendingBytes, 0) << "without the latch nothing is taken";
  EXPECT_EQ(WriteCounted(w, true, record.data(), 404), MovieStatus::Ok);
  EXPECT_EQ(ReadBytes(path).size(), 16u);
  EXPECT_EQ(w.BytesWritten, 0);
  EXPECT_EQ(RecordBytesMade(w), 404);
  EXPECT_EQ(WriteCounted(w, true, record.data() + 404, 400), MovieStatus::Ok);
  EXPECT_EQ(EndRecord(w), MovieStatus::Ok);
  EXPECT_EQ(w.BytesWritten, 804);
  EXPECT_EQ(w.RecordCount, 1);
  EXPECT_EQ(WriteCounted(w, true, record.data(), 404), MovieStatus::Ok);  // half of the next
  EXPECT_TRUE(CutUnfinishedRecord(w));
  EXPECT_FALSE(CutUnfinishedRecord(w));
  EXPECT_EQ(w.BytesWritten, 804);
  CloseMovieFile(w);
  std::vector<uint8_t> want = {'B', 'R', 'K', 1, 40, 40, 18, 0, 0, 16, 0, 0, 0, 0, 0, 0};
  want.insert(want.end(), record.begin(), record.end());
  EXPECT_EQ(ReadBytes(path), want);
}

// A kill can fall between any two system calls; one write a record leaves
// at most the record being written cut.
TEST_F(MovieWriterTest, RecordIsOneWrite) {
  if (WriteCalls() < 0) GTEST_SKIP() << "the kernel keeps no count of write calls";
  StartMovie();
  const std::vector<uint8_t> record = WholeRecord(1);
  const int64_t before = WriteCalls();
  for (int part = 0; part < 5; ++part) {
    const int32_t size = part == 0 ? 4 : 200;
    ASSERT_EQ(WriteCounted(w, true, record.data() + (part == 0 ? 0 : 4 + 200 * (part - 1)), size),
              MovieStatus::Ok);
  }
  EXPECT_EQ(WriteCalls() - before, 0);
  EXPECT_EQ(EndRecord(w), MovieStatus::Ok);
  EXPECT_EQ(WriteCalls() - before, 1);
  EXPECT_EQ(ReadBytes(path).size(), 16u + 804u);
}

// The counts go past 2 GiB without overflow, and a failed write cuts a file
// that large back to its last whole record. The file is sparse: only its
// last bytes are on disk.
TEST_F(MovieWriterTest, CountsPassTwoGigabytes) {
  StartMovie();
  const int64_t far = (int64_t{3} << 30) - 16;  // 3 GiB of records, as if written
  ASSERT_EQ(::ftruncate(w.Handle, 16 + far), 0);
  ASSERT_EQ(::lseek(w.Handle, 0, SEEK_END), 16 + far);
  w.BytesWritten = far;
  w.RecordCount = 1000;
  ASSERT_EQ(WritePairRecord(w, WholeRecord(7)), MovieStatus::Ok);
  EXPECT_EQ(w.BytesWritten, far + 804);
  EXPECT_EQ(w.RecordCount, 1001);
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(16 + far + 804));
  {
    FileSizeLimit limit(static_cast<rlim_t>(16 + far + 804 + 300));  // the next one breaks off
    EXPECT_EQ(WritePairRecord(w, WholeRecord(8)), MovieStatus::CannotWriteFile);
  }
  EXPECT_EQ(w.LastError, EFBIG);
  EXPECT_EQ(w.BytesWritten, far + 804);
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(16 + far + 804));
}

// The writer stops before the reader's caps: a record that would take the
// movie past one is refused, the file keeps its whole records, and nothing
// more is written.
TEST_F(MovieWriterTest, RefusesARecordPastTheCaps) {
  const struct {
    const char* name;
    int64_t bytesBefore, recordsBefore;
    MovieStatus want;
    const char* why;
  } cases[] = {
      {"ends at 4 GiB", kMaxMovieFileSize - 16 - 804, 100, MovieStatus::Ok, ""},
      {"one byte past 4 GiB", kMaxMovieFileSize - 16 - 803, 100, MovieStatus::MovieFull,
       ": one more record would take it past 4 GiB, the most that a movie may have"},
      {"the last record", 80400, kMaxMovieRecords - 1, MovieStatus::Ok, ""},
      {"one record too many", 80400, kMaxMovieRecords, MovieStatus::MovieFull,
       ": it holds 2097152 records, the most that a movie may have"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartMovie();
    ASSERT_EQ(::ftruncate(w.Handle, 16 + c.bytesBefore), 0);
    ASSERT_EQ(::lseek(w.Handle, 0, SEEK_END), 16 + c.bytesBefore);
    w.BytesWritten = c.bytesBefore;
    w.RecordCount = c.recordsBefore;
    EXPECT_EQ(WritePairRecord(w, WholeRecord(3)), c.want);
    const int64_t kept = c.bytesBefore + (c.want == MovieStatus::Ok ? 804 : 0);
    EXPECT_EQ(w.BytesWritten, kept);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), 16 + kept);
    EXPECT_LE(16 + kept, kMaxMovieFileSize);
    if (c.want == MovieStatus::MovieFull) {
      EXPECT_EQ(w.Fault, MovieStatus::MovieFull);
      EXPECT_EQ(DescribeMovieStatus(w, c.want, path), "Movie is full " + path + c.why);
      const uint8_t small[12] = {32, 38, 8, 2};
      EXPECT_EQ(WriteCounted(w, true, small, 12), MovieStatus::MovieFull) << "nothing more";
    }
    CloseMovieFile(w);
  }
}

TEST_F(MovieWriterTest, MemoryCardWarningComesPastTheCard) {
  const struct {
    int64_t bytes;
    bool past;
  } cases[] = {
      {0, false},
      {kMemoryCardSize - 16, false},
      {kMemoryCardSize - 15, true},
      {kMaxMovieFileSize - 16, true},
  };
  for (const auto& c : cases) {
    w.BytesWritten = c.bytes;
    EXPECT_EQ(OutgrowsMemoryCard(w), c.past) << c.bytes;
  }
  EXPECT_EQ(kMemoryCardSize, 128000000);
}

// The system's reason comes with the failure, taken when it happened.
TEST_F(MovieWriterTest, FailedWritesCarryTheSystemsReason) {
  {
    ASSERT_EQ(CreateMovieFile(w, "/dev/full"), MovieStatus::Ok);
    EXPECT_EQ(WriteMovieHeader(w, 40, 40, 18), MovieStatus::CannotWriteFile);
    errno = 0;  // what a later call leaves in errno does not matter
    EXPECT_EQ(w.LastError, ENOSPC);
    EXPECT_EQ(DescribeMovieStatus(w, MovieStatus::CannotWriteFile, "/dev/full"),
              "Cannot write file /dev/full: No space left on device");
    CloseMovieFile(w);
  }
  {
    ASSERT_EQ(CreateMovieFile(w, "/dev/full"), MovieStatus::Ok);
    EXPECT_EQ(WritePairRecord(w, WholeRecord(1)), MovieStatus::CannotWriteFile);
    EXPECT_EQ(w.LastError, ENOSPC);
    EXPECT_EQ(w.Fault, MovieStatus::CannotWriteFile);
    CloseMovieFile(w);
  }
  {
    StartMovie();
    FileSizeLimit limit(16 + 804 + 10);
    EXPECT_EQ(WritePairRecord(w, WholeRecord(1)), MovieStatus::Ok);
    EXPECT_EQ(WritePairRecord(w, WholeRecord(2)), MovieStatus::CannotWriteFile);
    EXPECT_EQ(w.LastError, EFBIG);
    EXPECT_EQ(DescribeMovieStatus(w, MovieStatus::CannotWriteFile, path),
              "Cannot write file " + path + ": File too large");
    EXPECT_EQ(ReadBytes(path).size(), 16u + 804u) << "cut back to the whole record";
  }
}

// A start whose header could not be written, or a movie without a whole
// record, leaves no file behind; a device, a file that has taken the name
// since, or one that another program has written into is not removed.
TEST_F(MovieWriterTest, DiscardRemovesOnlyTheFileThatFailedToStart) {
  {
    ASSERT_EQ(CreateMovieFile(w, path.c_str()), MovieStatus::Ok);
    {
      FileSizeLimit limit(8);
      EXPECT_EQ(WriteMovieHeader(w, 40, 40, 18), MovieStatus::CannotWriteFile);
    }
    DiscardMovieFile(w, path.c_str());
    EXPECT_EQ(w.Handle, -1);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    StartMovie();
    DiscardMovieFile(w, path.c_str());
    EXPECT_FALSE(std::filesystem::exists(path)) << "the header alone";
  }
  {
    ASSERT_EQ(CreateMovieFile(w, "/dev/full"), MovieStatus::Ok);
    DiscardMovieFile(w, "/dev/full");
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
  {
    const std::string other = folder + "/other.mvi";
    ASSERT_EQ(CreateMovieFile(w, path.c_str()), MovieStatus::Ok);
    std::ofstream(other) << "someone else's";
    std::filesystem::rename(other, path);
    DiscardMovieFile(w, path.c_str());
    EXPECT_EQ(ReadBytes(path).size(), 14u);
  }
  {
    StartMovie();
    std::ofstream(path, std::ios::app) << "someone else's";
    DiscardMovieFile(w, path.c_str());
    EXPECT_EQ(ReadBytes(path).size(), 16u + 14u) << "written into by another program";
  }
}

}  // namespace
}  // namespace brisklet
