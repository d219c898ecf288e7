// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion in the window tells the user besides the status line:
// the share done in the window's title, and a desktop notification at its
// end when the user is looking elsewhere.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace brisklet {

struct SessionResult;

// The share done of a conversion, shown as "N% - caption"; nothing for -1.
void ShowConversionShare(QWidget& window, int percent);

// At the end: the title as before, and when the window is not the active
// one, a notification with the movie's name and length, or the failure.
void ReportConversionEnd(QWidget& window, const std::string& moviePath,
                         const SessionResult& result);

// The notification's words for the end of a conversion into moviePath.
struct ConversionEndText {
  QString Summary, Body;
  bool Failure;
};
ConversionEndText DescribeConversionEnd(const QString& moviePath, const SessionResult& result);

}  // namespace brisklet
