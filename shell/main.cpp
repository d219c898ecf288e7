// brisklet: records the video under the frame window as a movie for the SL45i.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "shell/Control.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  const std::string problem = brisklet::PrepareWindowSystem();
  if (!problem.empty()) {
    std::fprintf(stderr, "brisklet: %s\n", problem.c_str());
    return 1;
  }
  QApplication application(argc, argv);
  brisklet::InitialiseApplication();
  brisklet::CreateForms();
  Form1->show();
  int result = 0;
  try {
    result = QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, brisklet::kApplicationTitle, e.what());
    result = 1;
  }
  brisklet::DestroyForms();
  return result;
}
