// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/Help.h"

#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>

#include "shell/fonts.h"
#include "shell/window_hints.h"

// Builds a window around one read-only text chosen by language. The constructor hands the default
// QLocale to HelpTextFor, which takes the text from the line table, from UTF-8 resource files or
// from both, and the memo is filled just that once. After that resizeEvent keeps the memo fitted
// to the window. The window deletes itself on closing, so it must be made with new and its pointer
// not used afterwards.
THelpForm* HelpForm = nullptr;

// Trailing blanks are part of the text.
const char* const kHelpTextLines[28] = {
    "Brisklet Converter позволяет сконвертировать любой ",
    "видеофрагмент для просмотра его на телефоне Siemens ",
    "SL45i с помощью мидлета Brisklet. Конвертация делается ",
    "методом Screen Capture, изображение снимается с ",
    "работающего видеопроигрывателя, формат исходного ",
    "файла неважен. Для снятия изображения с большинства ",
    "видеопроигрывателей необходимо отключить \"перекрытия\" ",
    "(overlays) в конфигурации проигрывателя. Если это не ",
    "помогает (как в случае Windows media player 8), можно ",
    "снизить уровень аппаратного ускорения в свойствах ",
    "видеоадаптера.",
    "",
    "Порядок конвертации:",
    "- Создайте новый видеофайл (кнопка \"New Movie\"). ",
    "Установите желаемый размер кадра (максимум 96х80), ",
    "масштаб (100% или 50%) и метод дизеринга (имитации ",
    "промежуточных оттенков серого).",
    "- Запустите видеопроигрыватель, подгоните изображение ",
    "под \"рамку\" конвертера. Подберите уровни яркости и ",
    "контрастности, а также уровень сжатия. Сжатие делается ",
    "простейшим методом - конвертер определяет, какой ",
    "фрагмент кадра изменился, и записывает только этот ",
    "фрагмент (он выделяется синей рамкой). Чем больше ",
    "уровень сжатия, тем больше изменений останется \"за ",
    "кадром\".",
    "- Начните запись кнопкой \"Record\".",
    "",
    "Удачи!",
};

namespace {

// One final line feed is dropped, so that the memo shows no empty last line: "a\nb\n" becomes
// "a\nb". A resource that cannot be opened gives an empty string and no message.
QString HelpFile(const char* name) {
  QFile file(QStringLiteral(":/brisklet/help/%1").arg(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  if (text.endsWith('\n')) text.chop(1);
  return text;
}

// Line feeds go between the entries and not after the last, so 28 entries give 27 breaks; an empty
// entry becomes a blank line.
QString OriginalHelpText() {
  QStringList lines;
  for (const char* line : kHelpTextLines) lines << QString::fromUtf8(line);
  return lines.join('\n');
}
constexpr int kClientWidth = 335;
constexpr int kClientHeight = 249;

}  // namespace

// Only the language counts, not the country: de_AT and de_DE get the same text. The joined table
// ends without a line feed, so "\n\n" makes exactly one blank line before the added part.
QString HelpTextFor(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Russian:
      // The original author's text to the original users comes first, as written.
      return OriginalHelpText() + "\n\n" + HelpFile("help_ru_added.txt");
    case QLocale::German:
      return HelpFile("help_de.txt");
    default:
      return HelpFile("help_en.txt");
  }
}

THelpForm::THelpForm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("HelpForm");
  setWindowTitle(tr("Brisklet - Help"));
  setAttribute(Qt::WA_DeleteOnClose);  // nothing refers to a closed help window
  setFont(brisklet::SansSerifFont());
  // Qt holds back the resize event of a hidden window until it is shown, so resizeEvent does not
  // run here, before Memo1 exists.
  resize(kClientWidth, kClientHeight);
  brisklet::AskForFrame(*this, brisklet::WindowFrameKind::ResizableWindow);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setAccessibleName(tr("Help"));
  Memo1->setReadOnly(true);
  // Selectable and copyable, with no text caret: nothing can be typed here.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A word wider than the memo is broken inside, as there is no horizontal bar to reach its end.
  Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setPlainText(HelpTextFor(QLocale()));
  Memo1->setGeometry(0, 0, kClientWidth, kClientHeight - 1);
}

void THelpForm::resizeEvent(QResizeEvent* event) {
  // Anchored on all four sides: the memo fills the client area but its bottom row.
  Memo1->setGeometry(0, 0, event->size().width(), event->size().height() - 1);
  QWidget::resizeEvent(event);
}
