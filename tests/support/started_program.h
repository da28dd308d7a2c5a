#pragma once
// The program as a user starts it, for the tests of the start: the test binary
// started again, from a link placed in a program folder, runs StartProgram
// (the program's own entry, as main does) and finds its database files beside
// itself. Every dialog it asks is answered as a user who presses 确定 (or OK)
// would, and reported with the time since the process began. Once its login
// window is shown it runs the test's steps, in order:
//   "login"              presses 确  定 on the login window;
//   "department NAME"    in the main window, adds the department NAME through
//                        the settings page (30 beds) and saves it;
//   "wait MS"            lets the program run for MS milliseconds;
// then it ends as the user would end it. Reported events: "asked" (a dialog:
// its kind, title and text), "login" (the login window first shown), "main"
// (the main window opened by a step), "upgrade" (a text the upgrade window
// painted), "end".

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

namespace wbtest {

class StartedProgram {
 public:
  struct Event {
    QString what;   // "asked", "login", "main", "upgrade", "end"
    qint64 ms = 0;  // since the process began
    QString kind;   // of a dialog: "message", "modal", ...
    QString title;
    QString text;
  };

  // Starts the program in `folder` and runs `steps` once its login window is up.
  StartedProgram(const QString& folder, const QStringList& steps);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Waits until the program has ended, at most `ms`; false when it had to be
  // killed (it hung).
  bool finish(int ms = 60000);
  const QVector<Event>& events() const { return events_; }
  // The first event of the kind `what`, or null.
  const Event* first(const QString& what) const;
  // The texts of every dialog asked, in order.
  QStringList asked() const;

 private:
  void readEvents();
  QString link_;
  QProcess process_;
  QVector<Event> events_;
};

// Called first in the test's main(): when this process was started as the
// program, runs it and returns its exit code; otherwise returns -1.
int runAsStartedProgram(int argc, char** argv);

}  // namespace wbtest
