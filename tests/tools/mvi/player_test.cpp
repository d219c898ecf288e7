// SPDX-License-Identifier: GPL-3.0-or-later
// The player window without a screen (QT_QPA_PLATFORM=offscreen): which
// subframe is shown when, stepping, the counter, the blend and the zoom.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <cstdlib>

#include "tests/tools/mvi/mvi_test_support.h"
#include "tools/brisklet-mvi/player_window.h"

namespace brisklet {
namespace {

using namespace test;

struct PhaseCase {
  int64_t PhaseMs;
  SubframeWeights Weights;
  int Subframe;  // 0..3
};

class SubframeAtTest : public testing::TestWithParam<PhaseCase> {};

// A 63 ms tick shows its first subframe for 63 * A / (A + B) ms, then its
// second; the second tick of the record does the same with 3 and 4.
TEST_P(SubframeAtTest, FollowsTheWeights) {
  EXPECT_EQ(MoviePlayerWindow::SubframeAt(GetParam().PhaseMs, 63, GetParam().Weights),
            GetParam().Subframe);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubframeAtTest,
                         testing::Values(PhaseCase{0, {2, 1}, 0}, PhaseCase{41, {2, 1}, 0},
                                         PhaseCase{42, {2, 1}, 1}, PhaseCase{62, {2, 1}, 1},
                                         PhaseCase{63, {2, 1}, 2}, PhaseCase{104, {2, 1}, 2},
                                         PhaseCase{105, {2, 1}, 3}, PhaseCase{125, {2, 1}, 3},
                                         PhaseCase{30, {1, 1}, 0}, PhaseCase{31, {1, 1}, 1},
                                         PhaseCase{62, {1, 0}, 0}, PhaseCase{125, {1, 0}, 2},
                                         PhaseCase{0, {0, 1}, 1}, PhaseCase{63, {0, 1}, 3}),
                         [](const testing::TestParamInfo<PhaseCase>& p) {
                           const PhaseCase& c = p.param;
                           return "At" + std::to_string(c.PhaseMs) + "ms" +
                                  std::to_string(c.Weights.First) + "To" +
                                  std::to_string(c.Weights.Second);
                         });

class PlayerWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    movie.Bytes = BandsMovie().Bytes;
    ASSERT_TRUE(ParseMovie(movie).ok());
  }
  MovieContents movie;
};

TEST_F(PlayerWindowTest, StepsForwardAndBackWithTheCounter) {
  PlayerOptions options;
  MoviePlayerWindow window(movie, options);
  EXPECT_EQ(window.CurrentRecord(), 0);
  EXPECT_EQ(window.CounterText(), "record 0 (0 to 4), 0.000 s");
  window.Step();
  window.Step();
  EXPECT_EQ(window.CurrentRecord(), 2);
  EXPECT_EQ(window.CounterText(), "record 2 (0 to 4), 0.252 s");
  window.StepBack();
  EXPECT_EQ(window.CurrentRecord(), 1);
  window.StepBack();
  window.StepBack();  // back past the first is the last
  EXPECT_EQ(window.CurrentRecord(), 4);
  window.Step();
  EXPECT_EQ(window.CurrentRecord(), 0);
  window.TogglePlay();
  EXPECT_TRUE(window.Playing());
  window.Step();
  EXPECT_FALSE(window.Playing());
}

// Blended, the window shows the renderer's picture of the record; stepping
// back replays the records, so the picture after record 2 comes out the
// same either way.
TEST_F(PlayerWindowTest, BlendShowsTheRenderedPictureAtItsZoom) {
  PlayerOptions options;
  options.StartBlended = true;
  options.Render.Scale = 2;
  MoviePlayerWindow window(movie, options);
  window.Step();
  window.Step();
  window.Step();
  window.StepBack();
  EXPECT_EQ(window.ShownSubframe(), -1);
  const QImage shown = window.ShownImage();
  ASSERT_EQ(shown.width(), 128);
  ASSERT_EQ(shown.height(), 80);
  std::vector<IndexedImage> rendered;
  RenderRecords(movie, options.Render, [&](int64_t, const IndexedImage& image) {
    rendered.push_back(image);
    return true;
  });
  const Palette palette = MakePalette(options.Render.Weights);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 128; ++x) {
      const Rgb c = palette[rendered[2].Pixels[size_t(y) * 128 + x]];
      ASSERT_EQ(shown.pixel(x, y), qRgb(c.R, c.G, c.B)) << x << "," << y;
    }
  }
  window.SetZoom(5);
  EXPECT_EQ(window.ShownImage().width(), 320);
}

TEST_F(PlayerWindowTest, FlickerShowsOneSubframeInBlackAndWhite) {
  PlayerOptions options;
  options.Render.Scale = 1;
  MoviePlayerWindow window(movie, options);
  const int subframe = window.ShownSubframe();
  ASSERT_GE(subframe, 0);
  ASSERT_LE(subframe, 3);
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  ApplyFrameRecord(canvas, movie.Records[0]);
  const QImage shown = window.ShownImage();
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QRgb want =
          CanvasPixelDark(canvas, subframe, x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      ASSERT_EQ(shown.pixel(x, y), want) << x << "," << y;
    }
  }
  window.SetBlended(true);
  EXPECT_EQ(window.ShownSubframe(), -1);
}

// Space presses the button that has the focus; with the focus on no button
// it plays and pauses, and the arrows step, as they always did.
TEST_F(PlayerWindowTest, SpacePressesTheFocusedButtonElsePlays) {
  MoviePlayerWindow window(movie, PlayerOptions{});
  window.show();
  QPushButton* step = nullptr;
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text() == "Step") step = button;
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus) << button->text().toStdString();
    EXPECT_FALSE(button->accessibleDescription().isEmpty()) << button->text().toStdString();
  }
  ASSERT_NE(step, nullptr);
  step->setFocus(Qt::TabFocusReason);
  QTest::keyClick(step, Qt::Key_Space);
  EXPECT_EQ(window.CurrentRecord(), 1);
  EXPECT_FALSE(window.Playing());
  step->clearFocus();
  QTest::keyClick(&window, Qt::Key_Right);
  EXPECT_EQ(window.CurrentRecord(), 2);
  QTest::keyClick(&window, Qt::Key_Left);
  EXPECT_EQ(window.CurrentRecord(), 1);
  QTest::keyClick(&window, Qt::Key_Space);
  EXPECT_TRUE(window.Playing());
  QTest::keyClick(&window, Qt::Key_Space);
  EXPECT_FALSE(window.Playing());
}

// Opened from a file manager, the player plays at once, under the movie's
// name and with the program's icon rather than Qt's.
TEST_F(PlayerWindowTest, OpenedWithAFileItPlaysUnderItsName) {
  PlayerOptions options;
  options.StartPlaying = true;
  options.Title = "bands.mvi";
  MoviePlayerWindow window(movie, options);
  EXPECT_TRUE(window.Playing());
  EXPECT_EQ(window.windowTitle(), "bands.mvi");
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_FALSE(window.windowIcon().pixmap(32, 32).isNull());
}

struct LanguageCase {
  const char* Locale;
  const char* Play;
  const char* Pause;
  const char* Counter;  // at record 2
};

class PlayerLanguageTest : public PlayerWindowTest,
                           public testing::WithParamInterface<LanguageCase> {};

// The translations built into the player name its controls and say the
// counter in the user's language, with its decimal comma.
TEST_P(PlayerLanguageTest, SpeaksTheLocalesLanguage) {
  QTranslator translator;
  ASSERT_TRUE(
      translator.load(QLocale(GetParam().Locale), "brisklet-mvi", "_", ":/brisklet-mvi/i18n"));
  QCoreApplication::installTranslator(&translator);
  MoviePlayerWindow window(movie, PlayerOptions{});
  const auto* play = window.findChildren<QPushButton*>().value(0);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->text(), QString::fromUtf8(GetParam().Play));
  window.Step();
  window.Step();
  EXPECT_EQ(window.CounterText(), QString::fromUtf8(GetParam().Counter));
  window.TogglePlay();
  EXPECT_EQ(play->text(), QString::fromUtf8(GetParam().Pause));
  QCoreApplication::removeTranslator(&translator);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PlayerLanguageTest,
    testing::Values(LanguageCase{"de_DE", "Abspielen", "Pause", "Datensatz 2 (0 bis 4), 0,252 s"},
                    LanguageCase{"ru_RU", "Воспроизвести", "Пауза",
                                 "запись 2 (от 0 до 4), 0,252 с"}),
    [](const testing::TestParamInfo<LanguageCase>& p) { return std::string(p.param.Locale); });

TEST(PlayerWindowEmpty, HasNothingToPlay) {
  MovieContents movie;
  movie.Bytes = MovieBytes(40, 40).Bytes;
  ASSERT_TRUE(ParseMovie(movie).ok());
  MoviePlayerWindow window(movie, PlayerOptions{});
  window.TogglePlay();
  window.Step();
  EXPECT_FALSE(window.Playing());
  EXPECT_EQ(window.CounterText(), "no records");
}

}  // namespace
}  // namespace brisklet

// The window needs no screen here; the Xvfb test covers a real one.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
