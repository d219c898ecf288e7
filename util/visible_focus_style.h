// SPDX-License-Identifier: GPL-3.0-or-later
// A style that shows the keyboard focus however a control came by it.
// Qt's styles draw the focus only after a Tab: a window that gives its first
// control the focus when it opens would otherwise let Space press a button
// the user cannot see is chosen. Header only: the window programs link Qt.
#pragma once

#include <QPainter>
#include <QPen>
#include <QProxyStyle>
#include <QStyleOption>

namespace brisklet {

class VisibleFocusStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    QProxyStyle::drawPrimitive(element, ShowingFocus(option), painter, widget);
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, ShowingFocus(option), painter, widget);
    // A dialog's default button looks the same with the focus and without:
    // a dotted line inside its border tells them apart.
    if (element == CE_PushButton && option && (option->state & State_HasFocus)) {
      painter->save();
      painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1, Qt::DotLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option->rect.adjusted(3, 3, -4, -4));
      painter->restore();
    }
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, ShowingFocus(option), painter, widget);
  }

 private:
  // The option is the painting widget's own local object, of a subclass only
  // it knows: marking it in place keeps every field the style reads.
  template <typename Option>
  static const Option* ShowingFocus(const Option* option) {
    if (option && (option->state & State_HasFocus)) {
      const_cast<Option*>(option)->state |= State_KeyboardFocusChange;
    }
    return option;
  }
};

}  // namespace brisklet
