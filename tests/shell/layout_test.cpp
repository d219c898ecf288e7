// SPDX-License-Identifier: GPL-3.0-or-later
// The windows keep their layout whatever fonts the system has: no label's
// text runs into another control or label. Run with the usual fonts and
// again with only DejaVu, the fallback of a clean system.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <cstdlib>

#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/Prop.h"

namespace brisklet::test {
namespace {

// Where a label's text is drawn: its own place for wrapped or pictured
// labels, else the text's width from where the label starts.
QRect TextPlace(const QLabel& label) {
  if (label.text().isEmpty() || label.wordWrap()) return label.geometry();
  const QFontMetrics metrics(label.font());
  QRect place = label.geometry();
  place.setWidth(metrics.horizontalAdvance(label.text()));
  return place;
}

// Every label's text against every other visible child of the same parent.
void ExpectNoLabelRunsIntoAnother(const QWidget& form) {
  for (const QLabel* label : form.findChildren<QLabel*>()) {
    // Labels of the form itself, not of the dialogs it owns.
    if (label->window() != &form || label->isHidden() || label->text().isEmpty()) continue;
    const QRect text = TextPlace(*label);
    for (const QObject* object : label->parentWidget()->children()) {
      const auto* other = qobject_cast<const QWidget*>(object);
      if (!other || other == label || other->isHidden()) continue;
      // A panel drawn behind the fields frames them and holds no text.
      if (other->geometry().contains(label->geometry())) continue;
      const auto* otherLabel = qobject_cast<const QLabel*>(other);
      const QRect otherPlace = otherLabel ? TextPlace(*otherLabel) : other->geometry();
      EXPECT_FALSE(text.intersects(otherPlace))
          << form.objectName().toStdString() << ": \"" << label->text().toStdString() << "\" at "
          << text.x() << "," << text.y() << " " << text.width() << "x" << text.height()
          << " runs into " << other->objectName().toStdString() << " at " << otherPlace.x() << ","
          << otherPlace.y() << " in " << QFontInfo(label->font()).family().toStdString();
    }
  }
}

TEST(Layout, NoLabelRunsIntoAnotherControl) {
  for (const QWidget* form : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(PropForm),
                              static_cast<QWidget*>(FrameForm)}) {
    ASSERT_NE(form, nullptr);
    ExpectNoLabelRunsIntoAnother(*form);
  }
}

// The run with only DejaVu really has only DejaVu.
TEST(Layout, FallbackRunShowsDejaVu) {
  if (!std::getenv("BRISKLET_TEST_ONLY_DEJAVU")) GTEST_SKIP() << "run with the usual fonts";
  EXPECT_TRUE(QFontInfo(PropForm->font()).family().startsWith("DejaVu Sans"))
      << QFontInfo(PropForm->font()).family().toStdString();
}

}  // namespace
}  // namespace brisklet::test
