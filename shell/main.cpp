// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet: records the video under the frame window as a movie for the SL45i,
// or converts the video file named on the command line.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "shell/Control.h"
#include "shell/startup.h"
#include "util/standard_descriptors.h"

int main(int argc, char** argv) {
  // Before anything is opened: a movie must never become standard error.
  if (!brisklet::OpenStandardDescriptors()) return 1;
  const brisklet::CommandLine line = brisklet::ParseCommandLine({argv + 1, argv + argc});
  if (line.Help) {
    std::fputs(brisklet::kUsage, stdout);
    return 0;
  }
  if (line.Version) {
    std::printf("brisklet %s\n", BRISKLET_VERSION);
    return 0;
  }
  if (!line.Problem.empty()) {
    std::fprintf(stderr, "brisklet: %s\n%s", line.Problem.c_str(), brisklet::kUsage);
    return 2;
  }
  const std::string problem = brisklet::PrepareWindowSystem(line);
  if (!problem.empty()) {
    std::fprintf(stderr, "brisklet: %s\n", problem.c_str());
    return 1;
  }
  QApplication application(argc, argv);
  brisklet::InitialiseApplication();
  brisklet::CreateForms();
  Form1->show();
  if (!line.VideoPath.empty()) brisklet::ConvertVideoOfCommandLine(line.VideoPath);
  // An error that ends the message loop is shown in the program's own box,
  // one of an unknown kind with no text; the program still ends normally.
  try {
    QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, brisklet::kApplicationTitle, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, brisklet::kApplicationTitle, QString());
  }
  brisklet::DestroyForms();
  return 0;
}
