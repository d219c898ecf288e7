// SPDX-License-Identifier: GPL-3.0-or-later
// The movie properties dialog: its fields, their lists and first choices,
// and the MovieParams that New reads from them.
#include "shell/Prop.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace brisklet::test {
namespace {

// Checks the one PropForm that the whole test process shares, without ever opening it: first its
// layout and fixed settings, then the contents and first choices of its lists, then what
// ChosenMovieParams makes of a choice. The second test reads the lists as they stand, so it passes
// only while whoever used PropForm before has put the defaults back. The third test changes all
// four lists and therefore selects the defaults again at its end.
TEST(PropertiesDialog, FieldsSitWhereTheDialogPutsThem) {
  EXPECT_EQ(PropForm->windowTitle(), "Movie properties");
  EXPECT_EQ(PropForm->size(), QSize(233, 182));
  EXPECT_EQ(PropForm->minimumSize(), PropForm->maximumSize());
  EXPECT_TRUE(PropForm->isModal());
  EXPECT_FALSE(PropForm->isVisible());  // until New
  struct Placed {
    const char* Name;
    QRect Place;
  };
  const Placed cases[] = {
      {"W", {104, 16, 113, 21}},       {"Button1", {40, 152, 75, 25}},
      {"Button2", {120, 152, 75, 25}}, {"Bevel1", {8, 8, 217, 137}},
      {"H", {104, 40, 113, 21}},       {"FR", {104, 88, 97, 21}},
      {"UpDown1", {201, 88, 15, 21}},  {"D", {104, 112, 113, 21}},
      {"Z", {104, 64, 113, 21}},
  };
  for (const Placed& c : cases) {
    auto* w = PropForm->findChild<QWidget*>(c.Name);
    // The lookup goes by object name; ASSERT leaves the test when a widget is missing, because the
    // next line would dereference null.
    ASSERT_NE(w, nullptr) << c.Name;
    EXPECT_EQ(w->geometry(), c.Place) << c.Name;
  }
  struct Label {
    const char* Name;
    QPoint Place;
    const char* Text;
  };
  const Label labels[] = {{"Label1", {16, 20}, "Width"},
                          {"Label2", {16, 44}, "Height"},
                          {"Label3", {16, 92}, "Frame rate"},
                          {"Label4", {16, 116}, "Dithering method"},
                          {"Label5", {16, 68}, "Zoom"}};
  for (const Label& l : labels) {
    auto* label = PropForm->findChild<QLabel*>(l.Name);
    ASSERT_NE(label, nullptr) << l.Name;
    EXPECT_EQ(label->pos(), l.Place) << l.Name;
    EXPECT_EQ(label->text(), l.Text) << l.Name;
    // QRect::right() is left + width - 1 and the fields start at x = 104, so 103 is the last free
    // column. A label at x = 16 may be at most 88 pixels wide: 16 + 88 - 1 = 103.
    EXPECT_LE(label->geometry().right(), 103) << l.Name << " runs into its field";
  }
  EXPECT_EQ(PropForm->Button1->text(), "OK");
  EXPECT_TRUE(PropForm->Button1->isDefault());
  EXPECT_EQ(PropForm->Button2->text(), "Cancel");
  EXPECT_TRUE(PropForm->FR->isReadOnly());
  EXPECT_EQ(PropForm->FR->text(), "15");
  EXPECT_FALSE(PropForm->UpDown1->isEnabled());
  EXPECT_EQ(PropForm->UpDown1->minimum(), 4);
  EXPECT_EQ(PropForm->UpDown1->maximum(), 15);
  EXPECT_EQ(PropForm->UpDown1->value(), 15);
}

// Keeps the list's own order, so comparing the result checks the order of the entries as well as
// their texts.
QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

TEST(PropertiesDialog, ListsHoldTheirChoicesAndStartOnTheDefaults) {
  struct List {
    QComboBox* Box;
    QStringList Items;
    QString First;
  };
  const List cases[] = {
      {PropForm->W, {"40", "48", "56", "64", "72", "80", "88", "96"}, "96"},
      {PropForm->H, {"40", "44", "48", "52", "56", "60", "64", "68", "72", "76", "80"}, "72"},
      {PropForm->D, {"None", "Ordered", "Floyd-Steinberg"}, "Floyd-Steinberg"},
      {PropForm->Z, {"50%", "100%"}, "100%"},
  };
  for (const List& c : cases) {
    SCOPED_TRACE(c.Box->objectName().toStdString());
    EXPECT_FALSE(c.Box->isEditable());  // no typing
    EXPECT_EQ(Items(c.Box), c.Items);
    EXPECT_EQ(c.Box->currentText(), c.First);
  }
  const MovieParams params = PropForm->ChosenMovieParams();
  EXPECT_EQ(params.W, 96);
  EXPECT_EQ(params.H, 72);
  // The factor multiplies the movie's size into that of the grabbed area: 96 wide at 100% takes 96
  // pixels, at 50% (factor 2) 192.
  EXPECT_EQ(params.ZoomFactor, 1);
  EXPECT_EQ(params.DitherMethod, kDitherFloydSteinberg);
  EXPECT_EQ(params.FrameDelayCode, 18);
}

TEST(PropertiesDialog, ChoicesBecomeTheMovieParams) {
  struct Case {
    const char *W, *H, *Z, *D;
    MovieParams Want;
  };
  const Case cases[] = {
      {"96", "80", "50%", "None", {96, 80, 2, kDitherNone, 18}},
      {"40", "40", "100%", "Ordered", {40, 40, 1, kDitherOrdered, 18}},
      {"64", "52", "50%", "Floyd-Steinberg", {64, 52, 2, kDitherFloydSteinberg, 18}},
      {"88", "76", "100%", "None", {88, 76, 1, kDitherNone, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.W) + "x" + c.H + " " + c.Z + " " + c.D);
    // On a list that is not editable, setCurrentText selects the matching entry and does nothing
    // when there is none. A text misspelt in the table would therefore leave the previous case's
    // choice standing.
    PropForm->W->setCurrentText(c.W);
    PropForm->H->setCurrentText(c.H);
    PropForm->Z->setCurrentText(c.Z);
    PropForm->D->setCurrentText(c.D);
    const MovieParams got = PropForm->ChosenMovieParams();
    EXPECT_EQ(got.W, c.Want.W);
    EXPECT_EQ(got.H, c.Want.H);
    EXPECT_EQ(got.ZoomFactor, c.Want.ZoomFactor);
    EXPECT_EQ(got.DitherMethod, c.Want.DitherMethod);
    EXPECT_EQ(got.FrameDelayCode, c.Want.FrameDelayCode);
  }
  PropForm->W->setCurrentText("96");
  PropForm->H->setCurrentText("72");
  PropForm->Z->setCurrentText("100%");
  PropForm->D->setCurrentText("Floyd-Steinberg");
}

}  // namespace
}  // namespace brisklet::test
