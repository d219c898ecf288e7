// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/fonts.h"

#include <QFontMetrics>
#include <QStringList>

namespace brisklet {

namespace {

constexpr char kSansSerifFamily[] = "MS Sans Serif";
constexpr int kSansSerifPixels = 11;
// The windows are laid out for the width of MS Sans Serif, which its first
// stand-ins share: the lowercase alphabet 140 pixels wide at 11 pixels in
// Liberation Sans. A wider face standing in where they are missing (DejaVu
// Sans: 161) is narrowed to that width, so that each label keeps to its place.
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz";
constexpr int kLayoutAlphabetWidth = 140;
constexpr char kTerminalFamily[] = "Terminal";
constexpr int kTerminalPixels = 8;

}  // namespace

void InstallFontSubstitutes() {
  // Linux desktops rarely have the Windows bitmap fonts; these have the same
  // build at these sizes, and DejaVu also carries the Cyrillic of the help text.
  QFont::insertSubstitutions(kSansSerifFamily,
                             {"Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions(kTerminalFamily, {"Terminus", "Fixed", "DejaVu Sans Mono"});
}

QFont SansSerifFont() {
  QFont font(kSansSerifFamily);
  font.setPixelSize(kSansSerifPixels);
  font.setStyleHint(QFont::SansSerif);
  const int width = QFontMetrics(font).horizontalAdvance(kAlphabet);
  if (width > kLayoutAlphabetWidth) font.setStretch(100 * kLayoutAlphabetWidth / width);
  return font;
}

QFont TerminalFont() {
  QFont font(kTerminalFamily);
  font.setPixelSize(kTerminalPixels);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

}  // namespace brisklet
