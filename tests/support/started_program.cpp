/*
 * Lets the test binary play both sides of a start-up test. When started with the marker argument,
 * runAsStartedProgram keeps the remaining arguments as steps, registers a pre-routine that
 * installs a dialog seam answering every dialog plus an application-wide event filter, and runs
 * StartProgram. The filter sees the login window's first show and queues runSteps. Every
 * observation goes to stdout as one tab-separated line: name, elapsed milliseconds, then
 * percent-encoded kind, title and text. On the test side, StartedProgram starts a link or copy of
 * the binary in a folder and parses those lines back into Events.
 */
#include "tests/support/started_program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

#include "admin/system_settings_window.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_unit.h"
#include "startup/hooks.h"
#include "startup/login_window.h"
#include "startup/main_window.h"
#include "startup/start_program.h"

namespace wbtest {

namespace {

// runAsStartedProgram acts only when argv[1] equals this marker, and StartedProgram passes it
// ahead of the steps.
const char* const kArgument = "--started-program";

// ---- inside the started program ---------------------------------------------

QElapsedTimer& sinceStart() {
  // Started in runAsStartedProgram before StartProgram runs, so every reported time counts from
  // that point.
  static QElapsedTimer timer;
  return timer;
}

QStringList& steps() {
  static QStringList list;
  return list;
}

// Percent-encoding keeps a tab or newline inside a title or text from splitting the line that
// readEvents reads line by line and splits on tabs.
QByteArray encoded(const QString& text) { return QUrl::toPercentEncoding(text); }

void report(const QString& what, const QString& kind = {}, const QString& title = {},
            const QString& text = {}) {
  // When kind, title and text are empty the trailing tabs are later trimmed away by readEvents,
  // which then sees only two parts and fills the rest with empty strings.
  std::printf("%s\t%lld\t%s\t%s\t%s\n", qPrintable(what),
              static_cast<long long>(sinceStart().elapsed()), encoded(kind).constData(),
              encoded(title).constData(), encoded(text).constData());
  // Each line is flushed at once, so everything printed before a kill can still be read by the
  // test.
  std::fflush(stdout);
}

// Answers every dialog as a user who presses 确定 or OK, and reports it.
class AnsweringDialogs : public wb::DialogSeam {
 public:
  // The label is looked up as a plain QWidget and read through its "text" property; if there is no
  // "确定按钮" the dialog is rejected, and the result left by the click or the reject is returned.
  int runModal(QDialog* dialog, const QString& name) override {
    QString text;
    if (auto* label = dialog->findChild<QWidget*>(QStringLiteral("透明标签")))
      text = label->property("text").toString();
    report(QStringLiteral("asked"), QStringLiteral("modal"), name, text);
    if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("确定按钮"))) ok->click();
    else dialog->reject();
    return dialog->result();
  }
  int messageBox(QWidget*, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QMessageBox::Icon,
                 QMessageBox::StandardButton) override {
    report(QStringLiteral("asked"), QStringLiteral("message"), title, text);
    // Ok when it is offered, otherwise Yes, whether or not Yes is among the buttons.
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
  }
  // The choosers report their caption and return an empty path, as a cancelled chooser would.
  QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
    report(QStringLiteral("asked"), QStringLiteral("open"), caption);
    return {};
  }
  QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
    report(QStringLiteral("asked"), QStringLiteral("save"), caption);
    return {};
  }
  QString existingDirectory(QWidget*, const QString& caption, const QString&) override {
    report(QStringLiteral("asked"), QStringLiteral("folder"), caption);
    return {};
  }
  // Printing and urls are refused without a report, so they never show up as "asked" events.
  bool printDialog(QWidget*, QPrinter*) override { return false; }
  void beep() override {}
  bool openUrl(const QString&) override { return false; }
};

// Silently does nothing when no settings window is loaded after the hook runs.
void addDepartment(const QString& name) {
  callHook(hooks().onMaintenanceMenuSettingsSelected);
  SystemSettingsWindow* settings = loadedSystemSettingsWindow();
  if (!settings) return;
  // Selects the second top-level item of the tree before adding.
  settings->itemTree()->setCurrentItem(settings->itemTree()->topLevelItem(1));
  settings->OnAddItemButtonClicked();
  // The row the add button made is taken to be the last row; columns 1 and 2 get the name and the
  // bed count.
  const int row = settings->grid()->rowCount() - 1;
  settings->grid()->SetGridCell(row, 1, name);
  settings->grid()->SetGridCell(row, 2, QStringLiteral("30"));
  settings->OnSaveItemButtonClicked();
}

void runSteps() {
  for (const QString& step : std::as_const(steps())) {
    // Everything after the first space, so a name containing spaces stays whole; empty for
    // "login".
    const QString argument = step.section(QLatin1Char(' '), 1);
    if (step == QLatin1String("login")) {
      // Only a visible LoginWindow is pressed; "main" is reported only if a main window exists
      // after the press.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<LoginWindow*>(w); login && login->isVisible()) {
          login->okButton()->click();
          break;
        }
      if (mainWindow()) report(QStringLiteral("main"));
    } else if (step.startsWith(QLatin1String("department ")) && mainWindow()) {
      addDepartment(argument);
    } else if (step.startsWith(QLatin1String("wait "))) {
      QElapsedTimer waited;
      waited.start();
      // Keeps handling events while waiting; a non-numeric MS gives 0, so no wait.
      while (waited.elapsed() < argument.toInt())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
  // Ended as the user ends it: its windows closed (the program's message
  // loop then ends by itself).
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->close();
  // If closing the windows does not end the event loop, the program exits with 0 five seconds
  // later.
  QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(0); });
}

// Reports the login window when it is first shown, then runs the steps; and
// each text that the upgrade window paints.
class LoginWatch : public QObject {
 protected:
  // Installed on qApp, so it sees every object's events; seen_ makes the steps run only once.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Show &&
        object->objectName() == QLatin1String("LoginWindow")) {
      seen_ = true;
      report(QStringLiteral("login"));
      // Deferred to the event loop, so the steps start after the show event has been handled.
      QTimer::singleShot(0, qApp, runSteps);
    }
    auto* label = qobject_cast<QLabel*>(object);
    if (label && event->type() == QEvent::Paint &&
        label->window()->objectName() == QLatin1String("DatabaseUpgradeWindow") &&
        label->text() != upgradeText_) {
      upgradeText_ = label->text();
      report(QStringLiteral("upgrade"), {}, {}, upgradeText_);
    }
    // Returning false lets every event reach its target unchanged.
    return false;
  }

 private:
  bool seen_ = false;
  QString upgradeText_;
};

// Runs inside the QApplication that StartProgram makes, before anything else
// of the program.
void onApplicationMade() {
  // Static, so the seam lives for the whole process.
  static AnsweringDialogs answering;
  wb::setDialogSeam(&answering);
  qApp->installEventFilter(new LoginWatch);
  // A start that never shows its login window ends all the same.
  QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(3); });
}

}  // namespace

int runAsStartedProgram(int argc, char** argv) {
  // -1 tells the caller to run as the test binary.
  if (argc < 2 || qstrcmp(argv[1], kArgument) != 0) return -1;
  sinceStart().start();
  for (int i = 2; i < argc; ++i) steps() << QString::fromUtf8(argv[i]);
  // onApplicationMade then runs when StartProgram constructs its application object.
  qAddPreRoutine(onApplicationMade);
  // StartProgram sees only argv[0]; the marker and steps stay hidden from it.
  int programArgc = 1;
  const int result = StartProgram(programArgc, argv);
  // No "end" event means the process was killed before StartProgram returned.
  report(QStringLiteral("end"));
  return result;
}

// ---- the test's side --------------------------------------------------------

StartedProgram::StartedProgram(const QString& folder, const QStringList& steps) {
  // The program reads its files beside itself.
  link_ = folder + QStringLiteral("/wardbook-started");
  // A leftover file is removed first, since link() fails when the target exists.
  QFile::remove(link_);
  const QString self = QCoreApplication::applicationFilePath();
  // When hard-linking fails, a copy is made instead.
  if (::link(QFile::encodeName(self).constData(), QFile::encodeName(link_).constData()) != 0)
    QFile::copy(self, link_);
  // Stderr is passed through to the test's stderr; only stdout is read back as events.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(link_, QStringList{QString::fromLatin1(kArgument)} + steps);
  process_.waitForStarted();
}

StartedProgram::~StartedProgram() {
  // A program still running is killed and waited for, so the link can be removed.
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished();
  }
  QFile::remove(link_);
}

// Events are parsed even after a kill, so a hung program's output before the hang is still
// available.
bool StartedProgram::finish(int ms) {
  const bool ended = process_.waitForFinished(ms);
  if (!ended) {
    process_.kill();
    process_.waitForFinished();
  }
  readEvents();
  return ended;
}

void StartedProgram::readEvents() {
  // Only whole lines are read; a final line without a newline is left unread.
  while (process_.canReadLine()) {
    const QList<QByteArray> parts = process_.readLine().trimmed().split('\t');
    // Other stdout lines with fewer than two fields are ignored.
    if (parts.size() < 2) continue;
    Event e;
    e.what = QString::fromUtf8(parts.at(0));
    e.ms = parts.at(1).toLongLong();
    const auto field = [&](int i) {
      // Missing fields become empty strings.
      return i < parts.size() ? QUrl::fromPercentEncoding(parts.at(i)) : QString();
    };
    e.kind = field(2);
    e.title = field(3);
    e.text = field(4);
    events_ << e;
  }
}

// The pointer is into events_, valid until the events change.
const StartedProgram::Event* StartedProgram::first(const QString& what) const {
  for (const Event& e : events_)
    if (e.what == what) return &e;
  return nullptr;
}

QStringList StartedProgram::asked() const {
  QStringList texts;
  for (const Event& e : events_)
    if (e.what == QLatin1String("asked")) texts << e.title + QStringLiteral(": ") + e.text;
  return texts;
}

}  // namespace wbtest
