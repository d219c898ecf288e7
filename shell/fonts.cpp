#include "shell/fonts.h"

#include <QStringList>

namespace brisklet {

namespace {

constexpr char kSansSerifFamily[] = "MS Sans Serif";
constexpr int kSansSerifPixels = 11;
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
