// SPDX-License-Identifier: GPL-3.0-or-later
// Raw frames as the session's input: the first frame waited for before the
// movie is made, then one frame a tick, and what a cut or empty file says.
#include "convert/raw_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace brisklet {
namespace {

constexpr MovieParams kParams = {40, 40, 1, kDitherNone, 18};
constexpr size_t kFrame = CaptureBytes(kParams);

class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    char name[] = "/tmp/brisklet-raw-XXXXXX";
    const int fd = ::mkstemp(name);
    path = name;
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    }
  }
  ~TempFile() { ::unlink(path.c_str()); }
  std::string path;
};

// Frame n is all bytes n + 1.
std::vector<uint8_t> Frames(int count, size_t extra = 0) {
  std::vector<uint8_t> bytes;
  for (int n = 0; n < count; ++n) bytes.insert(bytes.end(), kFrame, static_cast<uint8_t>(n + 1));
  bytes.insert(bytes.end(), extra, 0xEE);
  return bytes;
}

TEST(RawFrameInput, GivesEachFrameOnceAfterTheProbe) {
  const struct {
    const char* name;
    int frames;
    size_t extra;  // bytes after the whole frames
    bool probe;    // whether the session probes first
    GrabResult last;
    const char* problem;  // what Problem() ends with, after the last grab
  } cases[] = {
      {"three", 3, 0, true, GrabResult::End, ""},
      {"unprobed", 3, 0, false, GrabResult::End, ""},
      {"one", 1, 0, true, GrabResult::End, ""},
      {"cut", 2, 1000, true, GrabResult::Failed,
       "ends inside frame 3: 1000 bytes left over (a frame is 4800 bytes); the 2 whole frames "
       "before it were converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(Frames(c.frames, c.extra));
    const Result<std::unique_ptr<RawFrameInput>> opened = RawFrameInput::Open(file.path, kFrame);
    ASSERT_TRUE(opened) << opened.Error();
    RawFrameInput* const input = opened->get();
    EXPECT_EQ(input->ExpectedTicks(), c.frames);
    if (c.probe) {
      EXPECT_TRUE(input->Probe());
    }
    std::vector<uint8_t> grab(kFrame);
    std::vector<int> seen;
    GrabResult result;
    while ((result = input->Grab(kParams, grab.data())) == GrabResult::Picture) {
      seen.push_back(grab[0]);
      EXPECT_EQ(std::vector<uint8_t>(kFrame, grab[0]), grab);
      if (seen.size() > 10) break;
    }
    std::vector<int> expected;
    for (int n = 1; n <= c.frames; ++n) expected.push_back(n);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(result, c.last);
    const std::string problem = input->Problem();
    EXPECT_EQ(problem.substr(problem.size() - std::string(c.problem).size()), c.problem);
  }
}

TEST(RawFrameInput, OpeningSaysWhatIsWrong) {
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {"/nonexistent/in.raw", "cannot open /nonexistent/in.raw: No such file or directory"},
      {"/tmp", "cannot read /tmp: it is a folder"},
  };
  for (const auto& c : cases) {
    const Result<std::unique_ptr<RawFrameInput>> opened = RawFrameInput::Open(c.path, kFrame);
    EXPECT_FALSE(opened) << c.path;
    EXPECT_EQ(opened.Error(), c.error);
  }
}

TEST(RawFrameInput, EmptyFileFailsTheProbe) {
  const TempFile file({});
  const Result<std::unique_ptr<RawFrameInput>> opened = RawFrameInput::Open(file.path, kFrame);
  ASSERT_TRUE(opened) << opened.Error();
  RawFrameInput* const input = opened->get();
  EXPECT_FALSE(input->Probe());
  EXPECT_EQ(input->Problem(), file.path + " holds no frames");
  std::vector<uint8_t> grab(kFrame);
  EXPECT_EQ(input->Grab(kParams, grab.data()), GrabResult::Failed);
}

TEST(RawFrameInput, RefusesAGrabOfAnotherSize) {
  const TempFile file(Frames(2));
  const Result<std::unique_ptr<RawFrameInput>> opened = RawFrameInput::Open(file.path, kFrame);
  ASSERT_TRUE(opened) << opened.Error();
  RawFrameInput* const input = opened->get();
  std::vector<uint8_t> grab(kFrame * 4);
  EXPECT_EQ(input->Grab({80, 40, 1, kDitherNone, 18}, grab.data()), GrabResult::Failed);
  EXPECT_NE(input->Problem().find("bytes was asked for"), std::string::npos) << input->Problem();
}

}  // namespace
}  // namespace brisklet
