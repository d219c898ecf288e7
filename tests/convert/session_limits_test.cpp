// The session at the limits of what a movie may be: past the phone's memory
// card it says so, as the command line warns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "convert/session.h"

namespace brisklet {
namespace {

// Any picture will do: at compression 0 every record is the whole picture.
class SamePicture final : public FrameInput {
 public:
  bool Probe() override { return true; }
  GrabResult Grab(const MovieParams&, uint8_t*) override { return GrabResult::Picture; }
  std::string Problem() const override { return ""; }
};

// The progress says that the movie has outgrown the memory card from the
// first record that takes it past 128 MB, and not before.
TEST(SessionLimits, SaysWhenTheMovieOutgrowsTheMemoryCard) {
  char folder[] = "/tmp/brisklet-limits-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  struct Remover {
    std::string path;
    ~Remover() { std::filesystem::remove_all(path); }
  } remover{folder};
  ConvertSettings settings;
  settings.Output = std::string(folder) + "/long.mvi";
  settings.Params = {96, 80, 1, kDitherNone, 18};
  SamePicture input;
  SessionControl control;
  NoPresentation view;
  constexpr int64_t kRecord = 4 + 4 * 12 * 80;
  int64_t told = -1, before = 0;
  const SessionResult result =
      RunSession(settings, input, control, view, [&](const SessionProgress& p) {
        if (told >= 0) return;
        if (p.OutgrowsMemoryCard) {
          told = p.BytesWritten;
          control.Stop();
        } else {
          before = p.BytesWritten;
        }
      });
  ASSERT_TRUE(result.Ok()) << result.Problem;
  EXPECT_GT(kMovieHeaderSize + told, kMemoryCardSize);
  EXPECT_EQ(told - before, kRecord) << "said at the first record past it";
  EXPECT_LE(kMovieHeaderSize + before, kMemoryCardSize);
}

}  // namespace
}  // namespace brisklet
