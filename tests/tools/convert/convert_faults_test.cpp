// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-convert when things happen around it: a file that appears while
// it starts, a signal or a kill at any moment, a last picture that makes
// only half a record. Whatever happens, what is left is a movie that the
// reader takes, or no movie at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert_cli.h"
#include "moviefile/movie_reader.h"
#include "tests/support/quiet_pipe_writer.h"

namespace brisklet {
namespace {

using test::Convert;
using test::ReadBytes;
using test::RunResult;
using test::TestFile;

constexpr size_t kFrameBytes = 40 * 40 * 3;
constexpr size_t kRecordBytes = 4 + 4 * 5 * 40;  // a whole 40 by 40 picture
const std::string kRaw40 = "--raw --width 40 --height 40 --dither none ";

// Frames of a gray that changes from one to the next.
std::vector<uint8_t> Frames(int count) {
  std::vector<uint8_t> bytes;
  for (int k = 0; k < count; ++k) bytes.insert(bytes.end(), kFrameBytes, uint8_t(40 + 13 * k));
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// The converter on a pipe that the test feeds: its standard input is the
// pipe, its standard error a file. Killed and reaped if the test ends early.
class FedConverter {
 public:
  explicit FedConverter(const std::string& args) : errFile_(TestFile(".stderr")) {
    std::vector<std::string> words{BRISKLET_CONVERT};
    std::istringstream split(args);
    for (std::string word; split >> word;) words.push_back(word);
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(ends[0], STDIN_FILENO);
      const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, STDERR_FILENO);
      ::close(ends[0]);
      ::close(ends[1]);
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(ends[0]);
    feed_ = ends[1];
    // A converter that has ended makes a write fail with EPIPE, not end the test.
    oldPipe_ = std::signal(SIGPIPE, SIG_IGN);
  }
  ~FedConverter() {
    CloseFeed();
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::signal(SIGPIPE, oldPipe_);
    std::remove(errFile_.c_str());
  }
  bool Started() const { return pid_ > 0 && feed_ >= 0; }

  // Writes what the pipe takes; a converter that has ended takes nothing.
  void Feed(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      const ssize_t n = ::write(feed_, bytes, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes += n;
      count -= size_t(n);
    }
  }
  // Until the converter has read everything fed so far.
  void WaitUntilRead() {
    int left = 0;
    while (!Ended() && ::ioctl(feed_, FIONREAD, &left) == 0 && left > 0) ::usleep(200);
  }
  // Until path holds at least size bytes; false if the converter ended first.
  bool WaitUntilFileHolds(const std::string& path, int64_t size) {
    while (FileSize(path) < size) {
      if (Ended()) return false;
      ::usleep(200);
    }
    return true;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  void CloseFeed() {
    if (feed_ >= 0) ::close(feed_);
    feed_ = -1;
  }
  // The wait status once it has ended.
  int Wait() {
    if (!reaped_) ::waitpid(pid_, &status_, 0);
    reaped_ = true;
    return status_;
  }
  std::string Err() const {
    std::ifstream in(errFile_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  bool Ended() {
    if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  std::string errFile_;
  pid_t pid_ = -1;
  int feed_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  void (*oldPipe_)(int) = SIG_DFL;
};

// Removes the test's movie at the end, also when the test fails.
struct MovieFile {
  MovieFile() { std::remove(path.c_str()); }
  ~MovieFile() { std::remove(path.c_str()); }
  std::string path = TestFile(".mvi");
};

// Whether the reader takes the movie as a whole: every record read, the
// first one whole; a message saying why not otherwise.
std::string ReaderVerdict(const std::string& path, MovieContents& movie) {
  const ReadResult read = ReadMovieFile(path, movie);
  if (!read.ok())
    return std::string(to_string(read.Error)) + " at byte " + std::to_string(read.Offset);
  const ReadResult valid = ValidateMovie(movie);
  if (!valid.ok()) return to_string(valid.Error);
  return "";
}

// Without -y the movie is created only where no file is: one that appears
// after the converter has looked (here while it waits for its first
// picture) is refused and left as it was.
TEST(ConvertFaults, AFileThatAppearsWhileItStartsIsLeftAlone) {
  MovieFile out;
  FedConverter converter(kRaw40 + "- " + out.path);
  ASSERT_TRUE(converter.Started());
  const std::vector<uint8_t> frames = Frames(4);
  converter.Feed(frames.data(), 1000);  // part of the first picture: the checks are done
  converter.WaitUntilRead();
  WriteBytes(out.path, {1, 2, 3});
  converter.Feed(frames.data() + 1000, frames.size() - 1000);
  converter.CloseFeed();
  const int status = converter.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(converter.Err(), "brisklet-convert: " + out.path + " exists; -y overwrites it\n");
  EXPECT_EQ(ReadBytes(out.path), (std::vector<uint8_t>{1, 2, 3}));
}

// SIGINT, SIGTERM and SIGHUP at random moments of a conversion (while it
// encodes, while it waits for a picture, inside one): it stops at its next
// tick, prints its status line, exits with 128 + the signal, and leaves a
// movie of whole records that agrees with the status line.
TEST(ConvertFaults, ASignalStopsOnAWholeRecordWithTheStatusLine) {
  std::mt19937 random(20261222);  // the same moments on every run
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  const std::regex statusLine("^(\\d+) frames, (\\d+) kbytes\n");
  const std::vector<uint8_t> frames = Frames(12);
  constexpr int kRuns = 40;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int signal = signals[run % 3];
    MovieFile out;
    FedConverter converter(kRaw40 + "- " + out.path);
    ASSERT_TRUE(converter.Started());
    size_t fed = kFrameBytes * (2 + random() % 4);
    converter.Feed(frames.data(), fed);
    ASSERT_TRUE(converter.WaitUntilFileHolds(out.path, 16 + kRecordBytes)) << converter.Err();
    size_t more = random() % (3 * kFrameBytes);
    converter.Feed(frames.data() + fed, more);
    fed += more;
    if (random() % 2) converter.WaitUntilRead();
    converter.Signal(signal);
    more = random() % (2 * kFrameBytes);
    converter.Feed(frames.data() + fed, more);
    converter.CloseFeed();
    const int status = converter.Wait();
    const std::string err = converter.Err();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << err;
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(err, counts, statusLine)) << err;
    MovieContents movie;
    const std::string verdict = ReaderVerdict(out.path, movie);
    EXPECT_EQ(verdict, "");
    const int64_t frameCount = std::stoll(counts[1]);
    EXPECT_EQ(int64_t(movie.Records.size()), frameCount / 2) << err;
    EXPECT_TRUE(movie.Records.empty() || !movie.Records.back().Cut);
    EXPECT_EQ(std::stoll(counts[2]), (FileSize(out.path) - 16) >> 10) << err;
  }
}

// A second signal ends a converter at once that waits for a picture which
// does not come; the movie still holds whole records only.
TEST(ConvertFaults, ASecondSignalEndsItAtOnce) {
  MovieFile out;
  FedConverter converter(kRaw40 + "- " + out.path);
  ASSERT_TRUE(converter.Started());
  const std::vector<uint8_t> frames = Frames(5);
  converter.Feed(frames.data(), frames.size() - 100);  // waits inside the fifth picture
  ASSERT_TRUE(converter.WaitUntilFileHolds(out.path, 16 + 2 * kRecordBytes));
  converter.WaitUntilRead();
  converter.Signal(SIGINT);
  converter.Signal(SIGTERM);
  const int status = converter.Wait();  // the feed is still open
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
  MovieContents movie;
  EXPECT_EQ(ReaderVerdict(out.path, movie), "");
  EXPECT_EQ(movie.Records.size(), 2u);
}

// A video through a named pipe whose writer goes quiet, before the video's
// first bytes or within them, keeps the converter waiting in FFmpeg's read:
// SIGINT ends it all the same, with 130, and what it has made keeps its whole
// records. Should it wait on, the writer closes the pipe after 15 s, so that
// the test fails instead of hanging.
TEST(ConvertFaults, ASignalEndsItWhileThePipesWriterIsQuiet) {
  const std::vector<uint8_t> video = ReadBytes(BRISKLET_TEST_VIDEOS "/n25.ts");  // 100 frames
  ASSERT_GT(video.size(), 50000u);
  const struct {
    const char* name;
    size_t bytes;  // written before the writer goes quiet
  } cases[] = {{"nothing written", 0}, {"the first half written", video.size() / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieFile out;
    const std::string pipe = TestFile(".pipe");
    std::remove(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    test::QuietPipeWriter writer(pipe, {video.begin(), video.begin() + c.bytes});
    FedConverter converter(pipe + " " + out.path);
    ASSERT_TRUE(converter.Started());
    for (int waited = 0; !writer.Written() && waited < 10000; ++waited) ::usleep(1000);
    ASSERT_TRUE(writer.Written()) << converter.Err();
    // Half the video is some 32 ticks: whole records are in the file long
    // before the converter comes to wait.
    if (c.bytes) {
      ASSERT_TRUE(converter.WaitUntilFileHolds(out.path, 16 + 4 * 1000));
    }
    ::usleep(300000);
    converter.Signal(SIGINT);
    std::atomic<bool> ended{false}, released{false};
    std::thread release([&] {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (!ended && std::chrono::steady_clock::now() < giveUp) ::usleep(20000);
      if (ended) return;
      released = true;
      writer.Close();
    });
    const int status = converter.Wait();
    ended = true;
    release.join();
    const std::string err = converter.Err();
    EXPECT_FALSE(released) << "SIGINT waited for the pipe";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;
    if (!c.bytes) {
      EXPECT_EQ(err, "");
      EXPECT_NE(::access(out.path.c_str(), F_OK), 0) << "no movie is begun";
    } else {
      std::smatch counts;
      ASSERT_TRUE(std::regex_match(err, counts, std::regex("(\\d+) frames, (\\d+) kbytes\n")))
          << err;
      MovieContents movie;
      EXPECT_EQ(ReaderVerdict(out.path, movie), "");
      EXPECT_GE(movie.Records.size(), 5u);
      EXPECT_EQ(int64_t(movie.Records.size()), std::stoll(counts[1]) / 2) << err;
      EXPECT_FALSE(movie.Records.empty() || movie.Records.back().Cut);
    }
    std::remove(pipe.c_str());
  }
}

// SIGKILL cannot be caught: each record reaches the file in one write, so a
// kill at any moment leaves a movie that the reader takes.
TEST(ConvertFaults, AKillLeavesAMovieTheReaderTakes) {
  std::mt19937 random(45);
  const std::vector<uint8_t> frames = Frames(12);
  constexpr int kRuns = 20;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    MovieFile out;
    FedConverter converter(kRaw40 + "- " + out.path);
    ASSERT_TRUE(converter.Started());
    size_t fed = kFrameBytes * (2 + random() % 3);
    converter.Feed(frames.data(), fed);
    ASSERT_TRUE(converter.WaitUntilFileHolds(out.path, 16 + kRecordBytes)) << converter.Err();
    const size_t more = random() % (6 * kFrameBytes);
    converter.Feed(frames.data() + fed, more);
    if (random() % 2) converter.WaitUntilRead();
    converter.Signal(SIGKILL);
    const int status = converter.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    MovieContents movie;
    const std::string verdict = ReaderVerdict(out.path, movie);
    EXPECT_EQ(verdict, "");
    EXPECT_GE(movie.Records.size(), 1u);
  }
}

struct HalfRecordCase {
  const char* name;
  int pictures;
  size_t extraBytes;  // of a picture cut short after them
  const char* options;
  int status;
  const char* err;     // OUT stands for the movie's name
  int64_t movieBytes;  // -1: no movie is left
};

std::ostream& operator<<(std::ostream& out, const HalfRecordCase& c) { return out << c.name; }

class HalfRecordTest : public testing::TestWithParam<HalfRecordCase> {};

// Raw frames keep a tick each: a last picture that makes half a record is
// cut and said to be; pictures that make no whole record make no movie.
TEST_P(HalfRecordTest, SaysWhatTheLastPictureMade) {
  const HalfRecordCase& c = GetParam();
  MovieFile out;
  const std::string raw = TestFile(".raw");
  std::vector<uint8_t> frames = Frames(c.pictures + 1);
  frames.resize(c.pictures * kFrameBytes + c.extraBytes);
  WriteBytes(raw, frames);
  const RunResult r = Convert(kRaw40 + c.options + " " + raw + " " + out.path);
  std::remove(raw.c_str());
  EXPECT_EQ(r.status, c.status) << r.err;
  std::string err = c.err;
  if (const size_t at = err.find("RAW"); at != std::string::npos) err.replace(at, 3, raw);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(FileSize(out.path), c.movieBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HalfRecordTest,
    testing::Values(
        HalfRecordCase{"OnePicture", 1, 0, "", 1,
                       "1 frames, 0 kbytes\nbrisklet-convert: the movie holds no whole record: a "
                       "record takes two pictures, and only one was recorded; no movie was "
                       "written\n",
                       -1},
        HalfRecordCase{"TwoPictures", 2, 0, "", 0, "2 frames, 0 kbytes\n", 16 + kRecordBytes},
        HalfRecordCase{"ThreePictures", 3, 0, "", 0,
                       "3 frames, 0 kbytes\nbrisklet-convert: picture 3 made only half a record (a "
                       "record takes two pictures): the movie ends before it\n",
                       16 + kRecordBytes},
        // The input's fault, and no movie left of the one picture before it.
        HalfRecordCase{"OnePictureAndAPiece", 1, 1000, "", 1,
                       "1 frames, 0 kbytes\nbrisklet-convert: RAW ends inside frame 2: 1000 bytes "
                       "left over (a frame is 4800 bytes); the 1 whole frames before it were "
                       "converted\nbrisklet-convert: the movie holds no whole record; no movie "
                       "was written\n",
                       -1},
        // Paused throughout, nothing was recorded: the header alone, as New and Stop make.
        HalfRecordCase{"OnePicturePaused", 1, 0, "--paused", 0, "0 frames, 0 kbytes\n", 16}),
    [](const testing::TestParamInfo<HalfRecordCase>& param) { return param.param.name; });

// A failed start removes what it made: past a file size limit of 0 the
// header cannot be written, and no empty file is left.
TEST(ConvertFaults, AFailedHeaderLeavesNoFile) {
  MovieFile out;
  const std::string raw = TestFile(".raw");
  WriteBytes(raw, Frames(2));
  // Standard error through a pipe, which the limit does not reach.
  const std::string command = "(ulimit -f 0 && exec " + std::string(BRISKLET_CONVERT) + " " +
                              kRaw40 + raw + " " + out.path + ") 2>&1";
  FILE* const said = ::popen(command.c_str(), "r");
  ASSERT_NE(said, nullptr);
  std::string err;
  for (int c; (c = std::fgetc(said)) != EOF;) err += char(c);
  const int status = ::pclose(said);
  std::remove(raw.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(err, "brisklet-convert: Cannot write file " + out.path + ": File too large\n");
  EXPECT_EQ(FileSize(out.path), -1);
}

}  // namespace
}  // namespace brisklet
