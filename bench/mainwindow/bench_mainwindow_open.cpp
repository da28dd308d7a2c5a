// From 确  定 on the login window to the main window painted. Target: under 300 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include "startup/login_window.h"
#include "startup/main_window.h"
#include "startup/start_program.h"
#include "tests/support/test_program.h"

namespace {

// Notes the first paint of the main window.
class PaintWatch : public QObject {
 public:
  // Set by the filter when a paint event reaches an object named "MainWindow". The polling loop in
  // main reads it.
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("MainWindow"))
      painted = true;
    // Returns false, so the paint is still delivered and the watcher only observes it.
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Uses offscreen unless the environment already names a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The first argument sets the run count, with a minimum of 1. An argument that is not a number
  // gives 0 from atoi and is raised to 1.
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
  QVector<double> ms;
  for (int i = 0; i < runs; ++i) {
    wbtest::TestProgram p;
    InstallProgramLook();
    p.addDepartment(QStringLiteral("外科"), QStringLiteral("√"));
    p.addUser(QStringLiteral("张三"), QStringLiteral("1"), QStringLiteral("外科"),
              {true, true, true, true, true, true, true, true});
    auto* login = new LoginWindow;
    login->show();
    if (!QTest::qWaitForWindowExposed(login)) {
      std::fprintf(stderr, "the login window was never shown\n");
      return 1;
    }
    login->passwordBox()->setText(QStringLiteral("1"));
    PaintWatch watch;
    application.installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    login->okButton()->click();
    // Polls in 5 ms slices. If the window never paints, the sample is capped near 5000 ms instead
    // of hanging.
    while (!watch.painted && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ms << t.nsecsElapsed() / 1e6;
    application.removeEventFilter(&watch);
    // Deletes the main window and flushes deferred deletes, so the next run starts from a fresh
    // login window.
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "login OK -> main window painted, %d runs: min %.1f ms, median %.1f ms, max %.1f ms (target "
      "< 300 ms)\n",
      runs, ms.first(), ms.at(ms.size() / 2), ms.last());
  // The exit status is the verdict: 0 only when the median is under 300 ms.
  return ms.at(ms.size() / 2) < 300 ? 0 : 1;
}
