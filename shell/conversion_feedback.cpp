// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/conversion_feedback.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>

#include "convert/session.h"
#include "moviefile/movie_format.h"
#include "moviefile/movie_writer.h"
#include "shell/desktop_notification.h"

namespace brisklet {

namespace {

// The title the window had before the first share was shown in it.
constexpr char kCaptionProperty[] = "briskletCaption";

// Going by the kept title stops the shares from piling up: while "5% - Video" is shown, this still
// gives "Video".
QString Caption(QWidget& window) {
  const QVariant kept = window.property(kCaptionProperty);
  return kept.isValid() ? kept.toString() : window.windowTitle();
}

// Rounded to whole seconds before the form is chosen: 59,499 ms gives "59 s", but 59,500 ms gives
// "1:00". Minutes do not turn into hours, so an hour is "60:00".
QString PlayTime(int64_t milliseconds) {
  const int64_t seconds = (milliseconds + 500) / 1000;
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

}  // namespace

void ShowConversionShare(QWidget& window, int percent) {
  // A negative share leaves the title as it stands.
  if (percent < 0) return;
  const QString caption = Caption(window);
  window.setProperty(kCaptionProperty, caption);
  window.setWindowTitle(QStringLiteral("%1% - %2").arg(percent).arg(caption));
}

ConversionEndText DescribeConversionEnd(const QString& moviePath, const SessionResult& result) {
  const QString name = QFileInfo(moviePath).fileName();
  if (result.Ok()) {
    const int64_t playMs = result.Records * RecordMilliseconds(kFrameDelayCode);
    const QString body = QStringLiteral("%1, %2").arg(name, PlayTime(playMs));
    return {QCoreApplication::translate("Brisklet", "Movie made"), body, false};
  }
  // As the window's error box says it.
  QString problem;
  if (result.Fault == SessionFault::CannotWriteFile) {
    problem = to_string(MovieStatus::CannotWriteFile);
  } else if (result.Fault == SessionFault::MovieFull) {
    problem = to_string(MovieStatus::MovieFull);
  } else {
    // Only the first line of the problem, to keep the notification's body to one line.
    problem = QString::fromStdString(result.Problem).section('\n', 0, 0);
  }
  return {QCoreApplication::translate("Brisklet", "Movie not made"),
          QStringLiteral("%1: %2").arg(name, problem), true};
}

void ReportConversionEnd(QWidget& window, const std::string& moviePath,
                         const SessionResult& result) {
  // The title goes back before the property is cleared, since Caption reads it there. An invalid
  // QVariant removes the property, so the next conversion takes the title afresh. Both happen
  // before the return below, so an active window gets its title back too.
  window.setWindowTitle(Caption(window));
  window.setProperty(kCaptionProperty, QVariant());
  if (window.isActiveWindow()) return;  // the user sees the window say it
  const ConversionEndText text =
      DescribeConversionEnd(QFile::decodeName(moviePath.c_str()), result);
  SendDesktopNotification({text.Summary, text.Body, text.Failure});
}

}  // namespace brisklet
