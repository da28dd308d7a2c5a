#include "startup/main_window.h"

#include <QPointer>

#include "startup/app_state.h"

namespace {
QPointer<MainWindow> theMainWindow;
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(app().hospitalName + QStringLiteral("  ") + app().currentDepartment);
  resize(1000, 700);
  theMainWindow = this;
}

MainWindow::~MainWindow() = default;

MainWindow* mainWindow() { return theMainWindow.data(); }

MainWindow* OpenMainWindow(QWidget* loginWindow) {
  auto* w = new MainWindow;
  w->show();
  if (loginWindow) {
    // Called from the login window's own button: hide it now, delete it once
    // its click has returned.
    loginWindow->hide();
    loginWindow->deleteLater();
  }
  return w;
}
