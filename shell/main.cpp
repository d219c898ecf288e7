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
