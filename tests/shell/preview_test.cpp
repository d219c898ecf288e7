// SPDX-License-Identifier: GPL-3.0-or-later
// The preview panel and the status label, as the frame tick and Stop show them.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <cstring>
#include <memory>

#include "shell/Control.h"

namespace brisklet::test {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kOutline = qRgb(128, 128, 255);

struct PreviewCase {
  int W, H;
  Rect Change;
  int X0, Y0;  // where the picture lands in the panel's client area
};

class PreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// The gray of picture pixel (c, r): the eight levels' bytes, in a pattern.
uint8_t GrayAt(int c, int r) {
  static const uint8_t kLevels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  return kLevels[(c * 3 + r) % 8];
}

TEST_P(PreviewTest, PictureLandsInThePanelWithTheOutline) {
  const PreviewCase& p = GetParam();
  auto state = std::make_unique<EncoderState>();
  state->Params.W = p.W;
  state->Params.H = p.H;
  state->ChangeRect = p.Change;
  for (int r = 0; r < p.H; ++r) {
    for (int c = 0; c < p.W; ++c)
      std::memset(state->PreviewImage + (r * p.W + c) * 3, GrayAt(c, r), 3);
  }
  Form1->ClearPreview();  // as New leaves the panel
  Form1->DrawPreview(*state);
  const QImage shown = Form1->Pv->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(105, 89));

  const Rect& ch = p.Change;
  const QPoint client = Form1->Pv->contentsRect().topLeft();  // inside the sunken border
  for (int y = 0; y < 89; ++y) {
    for (int x = 0; x < 105; ++x) {
      const int c = x - client.x() - p.X0, r = y - client.y() - p.Y0;
      const bool inPicture = c >= 0 && c < p.W && r >= 0 && r < p.H;
      const bool inRect =
          c >= ch.Left && c < ch.Left + ch.Width && r >= ch.Top && r < ch.Top + ch.Height;
      const bool onOutline = inRect && (c == ch.Left || c == ch.Left + ch.Width - 1 ||
                                        r == ch.Top || r == ch.Top + ch.Height - 1);
      const QRgb got = shown.pixel(x, y);
      if (onOutline) {
        ASSERT_EQ(got, kOutline) << x << "," << y;
      } else if (inPicture) {
        const uint8_t g = GrayAt(c, r);
        ASSERT_EQ(got, qRgb(g, g, g)) << x << "," << y;
      } else if (x > 0 && y > 0 && x < 104 && y < 88) {
        ASSERT_EQ(got, kWhite) << x << "," << y;  // inside the border, around the picture
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, PreviewTest,
                         ::testing::Values(PreviewCase{96, 80, {0, 0, 96, 80}, 4, 4},
                                           PreviewCase{40, 40, {0, 0, 40, 40}, 32, 24},
                                           PreviewCase{96, 80, {8, 10, 16, 4}, 4, 4},
                                           PreviewCase{64, 52, {16, 20, 8, 2}, 20, 18},
                                           PreviewCase{88, 44, {80, 42, 8, 2}, 8, 22}));

}  // namespace
}  // namespace brisklet::test
