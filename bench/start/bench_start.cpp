// The program as it starts, in fresh processes, on a generated ward:
//
//   bench_start first PATIENTS|FOLDER [runs] [--statements]
//     The first information save and the first admission after the start,
//     each beside the second one of the same process, and beside raw SQLite
//     running the same statements in a fresh process of its own (first, then
//     second). Goal: every first action within 50 ms, as the later ones.
//
//   bench_start older PATIENTS|FOLDER [runs] [--statements]
//     The first start on a file that an earlier build left (without the
//     indexes the program's upgrade adds, at schema version 0), beside a start
//     on the file as it is: the time from the start of the process to the
//     first window of any kind painted, to the login window painted and to
//     the file upgraded, the longest the window's thread handled no event
//     while a window was on show before the login, and the longest the
//     upgrade's bar stood at one percent. Raw SQLite runs every statement the
//     program ran until then. Goals: a window within 1 s of the start; the
//     upgrade of 100,000 patients under 10 s.
//
//   bench_start older-dates PATIENTS|FOLDER [runs] [--statements]
//     The same start on an earlier build's file whose every stored date is
//     in another form that the program reads (the upgrade writes each back).
//
//   bench_start login PATIENTS|FOLDER [runs] [--statements]
//     The first login of a process: from the start to the login window
//     painted, then (after a user's pause) from 确  定 until the window's
//     thread is idle with the main window shown, beside raw SQLite running the
//     login's statements in a fresh process of its own. Goal: the login
//     within 100 ms; its busy time, its wall time and the main window's first
//     paint are all given.
//
// Each start is a process of its own started the way the program starts
// (StartProgram, the program's own entry), from a link to this program placed
// in the ward's folder: the program reads the files beside itself. What each
// start waits for is watched from inside: the first paint of any top-level
// window (whatever it is, it is named in the note) and the first paint of the
// LoginWindow; nothing else of the program's windows is keyed on. The first
// actions are driven through the login window and the main window as a user
// does, with a second's pause before each click, the dialogs answered by a
// script. A first run of each kind takes the
// statements down for raw SQLite and is not counted (--statements prints them).
//
// PATIENTS: the ward of bench_ward, made once under the system's temporary
// folder (TMPDIR) and kept; FOLDER: a ward made by wbfixture. "older" makes
// the file older before each start and leaves it upgraded by the program; the
// admissions made are removed again. Run on a release build with
// QT_QPA_PLATFORM=offscreen. Prints a Markdown table; always exits 0.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "bench/fixture/statements.h"
#include "bench/fixture/timing.h"
#include "bench/fixture/ward_fixture.h"
#include "schema/schema.h"
#include "startup/database_upgrade_window.h"
#include "startup/login_window.h"
#include "startup/main_window.h"
#include "startup/patient_registration_window.h"
#include "startup/start_program.h"
#include "tests/support/scripted_dialogs.h"

namespace {

[[noreturn]] void fail(const QString& what) {
  std::fprintf(stderr, "bench_start: %s\n", qPrintable(what));
  std::exit(1);
}

// Admissions made by the benchmark carry numbers from here on (the ward's own
// begin with their year), so that they can be removed again.
const QString kAdmittedFrom = QStringLiteral("88");
const QString kAdmittedTo = QStringLiteral("89");

// ---- inside a started program ----------------------------------------------------

struct Child {
  QString mode;  // "start", "info", "admit" or "login"
  QString captureFile;
  QString doctor, department;
  QString file;  // dzbl.mdb
} child;

void say(const char* key, double ms) {
  std::printf("result %s %.3f\n", key, ms);
  std::fflush(stdout);
}

// Watches the start: the first paint of any window, the first of the login
// window, and how long the window's thread went without an event in between.
class StartWatch : public QObject {
 public:
  qint64 started = 0;
  qint64 firstWindow = 0, login = 0, lastEvent = 0, longestStall = 0;
  QString firstWhat;
  QTimer tick;
  // The upgrade's bar: its value, since when it shows it, its longest stand
  // (and where, in percent).
  int barValue = -1;
  qint64 barSince = 0, barLongest = 0;
  double barLongestAt = -1;

  void watchBar(qint64 now) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* upgrade = qobject_cast<DatabaseUpgradeWindow*>(w);
      if (!upgrade || !upgrade->isVisible()) continue;
      const QProgressBar* bar = upgrade->bar();
      if (bar->value() != barValue) {
        barValue = bar->value();
        barSince = now;
      } else if (now - barSince > barLongest) {
        barLongest = now - barSince;
        barLongestAt =
            100.0 * (barValue - bar->minimum()) / std::max(1, bar->maximum() - bar->minimum());
      }
    }
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    const qint64 now = wbbench::monotonicNs();
    if (firstWindow && !login) {
      longestStall = std::max(longestStall, now - lastEvent);
      lastEvent = now;
      if (o == &tick && e->type() == QEvent::Timer) watchBar(now);
    }
    if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
    QWidget* w = static_cast<QWidget*>(o)->window();
    if (!firstWindow) {
      firstWindow = lastEvent = now;
      firstWhat = QStringLiteral("%1 \"%2\"")
                      .arg(QString::fromLatin1(w->metaObject()->className()),
                           w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle());
      // Something for the thread to do while it is free: its stalls show.
      tick.start(10);
    }
    if (!login && qobject_cast<LoginWindow*>(w)) {
      login = now;
      tick.stop();
      QTimer::singleShot(0, this, [this] { awaitUpgrade(); });
    }
    return false;
  }

  // The login window is up; the file may still be upgrading (in another thread).
  void awaitUpgrade() {
    const int version = wbbench::schemaVersionOf(child.file);
    if (version < wb::schema::kSchemaVersion && wbbench::monotonicNs() - login < 600'000'000'000) {
      QTimer::singleShot(20, this, [this] { awaitUpgrade(); });
      return;
    }
    const qint64 upgraded = wbbench::monotonicNs();
    if (!child.captureFile.isEmpty())
      wbbench::saveCaptures(child.captureFile, {wbbench::stopRecording()});
    std::printf("first-window-is %s\n", qPrintable(firstWhat));
    say("first-window", (firstWindow - started) / 1e6);
    say("login", (login - started) / 1e6);
    say("upgraded", (upgraded - started) / 1e6);
    say("stall", longestStall / 1e6);
    say("bar-stand", barLongest / 1e6);
    say("bar-stand-at", barLongestAt);
    say("version", version);
    QCoreApplication::exit(0);
  }
};

StartWatch* startWatch = nullptr;

// A user's pause before a click (reading, typing): a second with the event
// loop running, so that what the program leaves to its idle time is done.
void userPause() {
  QEventLoop loop;
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);
  loop.exec();
}

// The login window of the start, its account chosen and its password typed.
LoginWindow* loginFilledIn() {
  LoginWindow* login = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* l = qobject_cast<LoginWindow*>(w)) login = l;
  if (!login) fail(QStringLiteral("no login window after the start"));
  login->departmentBox()->setCurrentIndex(login->departmentBox()->findText(child.department));
  login->userBox()->setCurrentIndex(login->userBox()->findText(child.doctor));
  login->passwordBox()->setText(wbfixture::kPassword);
  return login;
}

// Logs in as the doctor, chooses the doctor's first patient, then saves the
// information (or admits a patient) twice, each timed from its click.
void drive() {
  LoginWindow* login = loginFilledIn();
  auto* dialogs = new wbtest::ScriptedDialogs;  // lives as long as the process
  login->okButton()->click();
  wbbench::settleUntilIdle();
  MainWindow* w = mainWindow();
  if (!w) fail(QStringLiteral("the login did not open the main window"));
  QAbstractItemView* list = w->patientTree();
  if (list->model()->rowCount() == 0) fail(QStringLiteral("the doctor has no patient in hospital"));
  list->setCurrentIndex(list->model()->index(0, 0));
  wbbench::settleUntilIdle();

  QVector<wbbench::Capture> captures;
  const bool capturing = !child.captureFile.isEmpty();
  for (const char* nth : {"first", "second"}) {
    const QByteArray key = QByteArray(nth) + '-' + child.mode.toLatin1();
    wbbench::Timed t;
    if (child.mode == QLatin1String("info")) {
      // A changed address: the save writes something.
      w->unitAs<QLineEdit>(QStringLiteral("家庭住址框"))
          ->setText(QStringLiteral("城关镇%1路%2号").arg(nth).arg(::getpid()));
      dialogs->confirmOk();
      userPause();
      if (capturing) wbbench::startRecording();
      t = wbbench::timeUntilIdle(
          [&] { w->unitAs<QAbstractButton>(QStringLiteral("修改按钮"))->click(); });
      if (!dialogs->lastText().contains(QStringLiteral("修改成功")))
        fail(QStringLiteral("the information save did not succeed: ") + dialogs->lastText());
    } else {
      qint64 clickStart = 0;
      const QString number =
          kAdmittedFrom + QStringLiteral("%1%2").arg(::getpid()).arg(nth[0] == 'f' ? 1 : 2);
      dialogs->modal(QStringLiteral("PatientRegistrationWindow"), [&](QDialog* d) {
        auto* sheet = static_cast<PatientRegistrationWindow*>(d);
        for (const auto& [field, text] :
             {std::pair{"编辑框1", QStringLiteral("欧阳明华")},
              std::pair{"编辑框2", QStringLiteral("45")}, std::pair{"编辑框3", number},
              std::pair{"编辑框5", QStringLiteral("12")},
              std::pair{"编辑框8", QStringLiteral("36.5")},
              std::pair{"编辑框9", QStringLiteral("80")},
              std::pair{"编辑框10", QStringLiteral("20")},
              std::pair{"编辑框11", QStringLiteral("120")},
              std::pair{"编辑框12", QStringLiteral("80")}})
          sheet->edit(field)->setText(text);
        userPause();
        // The admission is the sheet's 登记 click; opening the sheet is another action.
        if (capturing) wbbench::startRecording();
        clickStart = wbbench::monotonicNs();
        sheet->registerButton()->click();
      });
      dialogs->confirmOk();  // 病人登记成功
      t = wbbench::timeUntilIdle(
          [&] { w->unitAs<QAbstractButton>(QStringLiteral("登记按钮"))->click(); }, nullptr,
          &clickStart);
      if (!dialogs->texts().contains(QStringLiteral("病人登记成功")))
        fail(QStringLiteral("the admission did not succeed: ") + dialogs->lastText());
    }
    if (capturing) captures << wbbench::stopRecording();
    say(key.constData(), t.ms);
  }
  if (!dialogs->failures().isEmpty())
    fail(QStringLiteral("dialog script: ") + dialogs->failures().join(QStringLiteral("; ")));
  if (capturing && !wbbench::saveCaptures(child.captureFile, captures))
    fail(QStringLiteral("cannot save the statements"));
  QCoreApplication::exit(0);
}

// When the process was started: by the benchmark that spawned it, else now.
qint64 spawnedAt() {
  const QByteArray spawned = qgetenv("WB_BENCH_SPAWNED");
  return spawned.isEmpty() ? wbbench::monotonicNs() : spawned.toLongLong();
}

// Notes the first paint of the login window and of the main window.
class LoginWatch : public QObject {
 public:
  qint64 started = 0, login = 0, mainWindow = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
    QWidget* w = static_cast<QWidget*>(o)->window();
    if (!login && qobject_cast<LoginWindow*>(w)) login = wbbench::monotonicNs();
    if (!mainWindow && qobject_cast<MainWindow*>(w)) mainWindow = wbbench::monotonicNs();
    return false;
  }
};

LoginWatch* loginWatch = nullptr;

// Pauses as a user typing the password (the login window is painted
// meanwhile), then logs in as the doctor, timed from the click.
void driveLogin() {
  LoginWindow* login = loginFilledIn();
  auto* dialogs = new wbtest::ScriptedDialogs;  // lives as long as the process
  userPause();
  if (!loginWatch->login) fail(QStringLiteral("the login window was never painted"));
  const bool capturing = !child.captureFile.isEmpty();
  if (capturing) wbbench::startRecording();
  const qint64 clickStart = wbbench::monotonicNs();
  const wbbench::Timed t = wbbench::timeUntilIdle([&] { login->okButton()->click(); });
  if (capturing && !wbbench::saveCaptures(child.captureFile, {wbbench::stopRecording()}))
    fail(QStringLiteral("cannot save the statements"));
  if (!mainWindow() || !loginWatch->mainWindow)
    fail(QStringLiteral("the login did not show the main window"));
  if (!dialogs->failures().isEmpty() || !dialogs->asked().isEmpty())
    fail(QStringLiteral("the login asked: ") + dialogs->texts().join(QStringLiteral("; ")));
  say("login-window", (loginWatch->login - loginWatch->started) / 1e6);
  say("first-login", t.ms);
  say("first-login-wall", t.wallMs);
  say("main-window", (loginWatch->mainWindow - clickStart) / 1e6);
  QCoreApplication::exit(0);
}

// Runs inside the QApplication that StartProgram makes, before anything else of the program.
void onApplicationMade() {
  if (child.mode == QLatin1String("login")) {
    loginWatch = new LoginWatch;
    loginWatch->started = spawnedAt();
    qApp->installEventFilter(loginWatch);
    QTimer::singleShot(0, [] { driveLogin(); });
  } else if (child.mode == QLatin1String("start")) {
    startWatch = new StartWatch;
    startWatch->started = spawnedAt();
    qApp->installEventFilter(startWatch);
    if (!child.captureFile.isEmpty()) wbbench::startRecording();
  } else {
    // Once the event loop runs: the login window is up.
    QTimer::singleShot(0, [] { drive(); });
  }
}

int childMain(int argc, char** argv, const QStringList& args) {
  // bench_start --child MODE FILE CAPTUREFILE|- [DOCTOR DEPARTMENT]
  child.mode = args.value(0);
  child.file = args.value(1);
  child.captureFile = args.value(2) == QLatin1String("-") ? QString() : args.value(2);
  child.doctor = args.value(3);
  child.department = args.value(4);
  wbbench::installRecorder();
  qAddPreRoutine(onApplicationMade);
  return StartProgram(argc, argv);
}

// bench_start --raw CAPTUREFILE: raw SQLite in a fresh process, each capture in turn.
int rawMain(const QString& captureFile) {
  const QVector<wbbench::Capture> captures = wbbench::loadCaptures(captureFile);
  if (captures.isEmpty()) fail(QStringLiteral("no statements in ") + captureFile);
  int k = 0;
  for (const wbbench::Capture& c : captures) {
    const wbbench::Replay r = wbbench::replayPerOpen(c);
    say(QByteArray::number(k++).prepend("raw-").constData(), r.ms);
    if (r.failed) std::printf("raw-failed %s\n", qPrintable(r.firstFailure));
  }
  return 0;
}

// ---- the benchmark -----------------------------------------------------------------

struct Results {
  QHash<QString, double> ms;
  QString firstWindow, failure;
};

QString probe;  // the link to this program in the ward's folder
bool printStatements = false;

Results runChild(const QStringList& args, bool viaProbe) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const qint64 spawned = wbbench::monotonicNs();
  env.insert(QStringLiteral("WB_BENCH_SPAWNED"), QString::number(spawned));
  p.setProcessEnvironment(env);
  p.start(viaProbe ? probe : QCoreApplication::applicationFilePath(), args);
  Results r;
  if (!p.waitForFinished(900'000) || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished();
    r.failure = QString::fromLocal8Bit(p.readAllStandardError()).trimmed().split('\n').last();
    if (r.failure.isEmpty()) r.failure = QStringLiteral("the process did not finish");
    return r;
  }
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 3 && parts.at(0) == "result")
      r.ms.insert(QString::fromLatin1(parts.at(1)), parts.at(2).toDouble());
    else if (line.startsWith("first-window-is ")) r.firstWindow = QString::fromUtf8(line.mid(16));
    else if (line.startsWith("raw-failed ")) r.failure = QString::fromUtf8(line.mid(11));
  }
  return r;
}

// Removes what the admissions of a run wrote.
void removeAdmissions(const QString& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK)
    fail(QStringLiteral("cannot open ") + file);
  sqlite3_busy_timeout(db, 5000);
  const QByteArray sql = QStringLiteral(
                             "BEGIN; DELETE FROM 在院病人 WHERE 住院号>='%1' AND 住院号<'%2'; "
                             "DELETE FROM 操作日志 WHERE ZYH>='%1' AND ZYH<'%2'; COMMIT; "
                             "PRAGMA wal_checkpoint(TRUNCATE);")
                             .arg(kAdmittedFrom, kAdmittedTo)
                             .toUtf8();
  char* error = nullptr;
  if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
    fail(QStringLiteral("cannot remove the admissions: ") + QString::fromUtf8(error));
  sqlite3_close(db);
}

void note(QStringList* notes, const QString& what, const wbbench::Figures& f) {
  if (!f.isEmpty())
    *notes << QStringLiteral("%1 %2 ms (worst %3)")
                  .arg(what)
                  .arg(f.median(), 0, 'f', 1)
                  .arg(f.worst(), 0, 'f', 1);
}

void benchFirst(const QString& file, const QString& size, int runs, const QString& scratch) {
  // Whom bench_ward works as.
  QString doctor, department;
  if (!wbfixture::busiestDoctor(file, &department, &doctor))
    fail(QStringLiteral("the ward has nobody in hospital"));
  removeAdmissions(file);
  for (const char* kind : {"info", "admit"}) {
    const QString mode = QString::fromLatin1(kind);
    const QString captures = scratch + QStringLiteral("/") + mode + QStringLiteral(".statements");
    wbbench::Figures program[2], raw[2];
    QString failure;
    for (int run = 0; run <= runs; ++run) {
      const Results p = runChild({QStringLiteral("--child"), mode, file,
                                  run == 0 ? captures : QStringLiteral("-"), doctor, department},
                                 true);
      if (mode == QLatin1String("admit")) removeAdmissions(file);
      if (!p.failure.isEmpty()) fail(p.failure);
      if (run == 0) continue;
      program[0].add(p.ms.value(QStringLiteral("first-") + mode));
      program[1].add(p.ms.value(QStringLiteral("second-") + mode));
      const Results r = runChild({QStringLiteral("--raw"), captures}, false);
      if (mode == QLatin1String("admit")) removeAdmissions(file);
      raw[0].add(r.ms.value(QStringLiteral("raw-0")));
      raw[1].add(r.ms.value(QStringLiteral("raw-1")));
      if (failure.isEmpty()) failure = r.failure;
    }
    if (printStatements)
      for (const wbbench::Capture& c : wbbench::loadCaptures(captures))
        std::printf("\nstatements of a %s:\n%s\n\n", kind, qPrintable(wbbench::describe(c)));
    for (int k = 0; k < 2; ++k) {
      wbbench::Row row;
      row.size = size;
      row.action = QStringLiteral("%1 %2 after the start")
                       .arg(k == 0 ? QStringLiteral("first") : QStringLiteral("second"),
                            mode == QLatin1String("info") ? QStringLiteral("information save")
                                                          : QStringLiteral("admission"));
      row.program = program[k];
      row.raw = raw[k];
      row.goalMs = 50;
      QStringList notes{QStringLiteral("a fresh process each run; raw SQLite too")};
      if (!failure.isEmpty()) notes << QStringLiteral("raw: refused %1").arg(failure.left(120));
      row.note = notes.join(QStringLiteral("; "));
      wbbench::printRow(row);
    }
  }
}

void benchLogin(const QString& file, const QString& size, int runs, const QString& scratch) {
  // Whom bench_ward works as.
  QString doctor, department;
  if (!wbfixture::busiestDoctor(file, &department, &doctor))
    fail(QStringLiteral("the ward has nobody in hospital"));
  const QString captures = scratch + QStringLiteral("/login.statements");
  wbbench::Figures program, wall, mainWindowPainted, loginWindowPainted, raw;
  QString failure;
  for (int run = 0; run <= runs; ++run) {
    const Results p = runChild({QStringLiteral("--child"), QStringLiteral("login"), file,
                                run == 0 ? captures : QStringLiteral("-"), doctor, department},
                               true);
    if (!p.failure.isEmpty()) fail(p.failure);
    if (run == 0) continue;
    program.add(p.ms.value(QStringLiteral("first-login")));
    wall.add(p.ms.value(QStringLiteral("first-login-wall")));
    mainWindowPainted.add(p.ms.value(QStringLiteral("main-window")));
    loginWindowPainted.add(p.ms.value(QStringLiteral("login-window")));
    const Results r = runChild({QStringLiteral("--raw"), captures}, false);
    raw.add(r.ms.value(QStringLiteral("raw-0")));
    if (failure.isEmpty()) failure = r.failure;
  }
  if (printStatements)
    for (const wbbench::Capture& c : wbbench::loadCaptures(captures))
      std::printf("\nstatements of the login:\n%s\n\n", qPrintable(wbbench::describe(c)));
  wbbench::Row row;
  row.size = size;
  row.action = QStringLiteral("first login of a process (确  定 until idle)");
  row.program = program;
  row.raw = raw;
  row.goalMs = 100;
  QStringList notes{QStringLiteral("a fresh process each run; raw SQLite too")};
  note(&notes, QStringLiteral("main window first painted at"), mainWindowPainted);
  note(&notes, QStringLiteral("wall time until idle"), wall);
  note(&notes, QStringLiteral("the login window was painted after the start at"),
       loginWindowPainted);
  if (!failure.isEmpty()) notes << QStringLiteral("raw: refused %1").arg(failure.left(120));
  row.note = notes.join(QStringLiteral("; "));
  wbbench::printRow(row);
}

void benchOlder(const QString& file, const QString& size, int runs, const QString& scratch,
                bool otherDateForms) {
  QString error;
  const QStringList indexes = wbfixture::indexesTheUpgradeAdds(&error);
  if (indexes.isEmpty()) fail(error);
  const auto older = [&] {
    if (!wbfixture::makeOlder(file, indexes, &error, otherDateForms)) fail(error);
  };
  const auto start = [&](const QString& captures) {
    const Results r = runChild({QStringLiteral("--child"), QStringLiteral("start"), file,
                                captures.isEmpty() ? QStringLiteral("-") : captures},
                               true);
    if (!r.failure.isEmpty()) fail(r.failure);
    return r;
  };
  struct Starts {
    wbbench::Figures window, login, upgraded, stall, raw, barStand;
    QString firstWindow;
    double barStandAt = -1;
  };
  const auto rows = [&](const QString& what, const Starts& s, bool olderFile) {
    wbbench::Row row;
    row.size = size;
    row.action = QStringLiteral("start on %1: first window painted").arg(what);
    row.program = s.window;
    row.goalMs = 1000;
    QStringList notes{QStringLiteral("the window: ") + s.firstWindow};
    if (s.window.median() < s.login.median())
      note(&notes, QStringLiteral("longest the thread then went without an event:"), s.stall);
    row.note = notes.join(QStringLiteral("; "));
    wbbench::printRow(row);
    row = {};
    row.size = size;
    row.action = QStringLiteral("start on %1: login window painted").arg(what);
    row.program = s.login;
    row.raw = s.raw;
    if (olderFile) row.goalMs = 10000;
    notes.clear();
    if (olderFile) {
      note(&notes, QStringLiteral("the file upgraded by"), s.upgraded);
      note(&notes,
           QStringLiteral("the bar stood longest (at %1 %) for").arg(s.barStandAt, 0, 'f', 1),
           s.barStand);
      notes << QStringLiteral("raw: every statement the program ran from its start until then");
    }
    row.note = notes.join(QStringLiteral("; "));
    wbbench::printRow(row);
  };

  // The start on the file as it is, for comparison (the first run warms up).
  Starts current;
  for (int run = 0; run <= (otherDateForms ? -1 : runs); ++run) {
    const Results r = start(QString());
    if (run == 0) continue;
    current.window.add(r.ms.value(QStringLiteral("first-window")));
    current.login.add(r.ms.value(QStringLiteral("login")));
    current.stall.add(r.ms.value(QStringLiteral("stall")));
    current.firstWindow = r.firstWindow;
  }
  // The older file: a first start takes the statements down for raw SQLite.
  const QString captures = scratch + QStringLiteral("/start.statements");
  older();
  start(captures);
  const QVector<wbbench::Capture> capture = wbbench::loadCaptures(captures);
  if (capture.isEmpty()) fail(QStringLiteral("the start took no statement down"));
  if (printStatements)
    std::printf("\nstatements of the start:\n%s\n\n",
                qPrintable(wbbench::describe(capture.first())));
  Starts upgrade;
  for (int run = 0; run < runs; ++run) {
    older();
    upgrade.raw.add(wbbench::replayPerOpen(capture.first()).ms);
    older();
    const Results r = start(QString());
    if (r.ms.value(QStringLiteral("version")) < wb::schema::kSchemaVersion)
      fail(QStringLiteral("the program did not upgrade the file"));
    upgrade.window.add(r.ms.value(QStringLiteral("first-window")));
    upgrade.login.add(r.ms.value(QStringLiteral("login")));
    upgrade.upgraded.add(r.ms.value(QStringLiteral("upgraded")));
    upgrade.stall.add(r.ms.value(QStringLiteral("stall")));
    upgrade.firstWindow = r.firstWindow;
    // The percent of the run whose bar stood longest.
    if (upgrade.barStand.isEmpty() ||
        r.ms.value(QStringLiteral("bar-stand")) > upgrade.barStand.worst())
      upgrade.barStandAt = r.ms.value(QStringLiteral("bar-stand-at"));
    upgrade.barStand.add(r.ms.value(QStringLiteral("bar-stand")));
  }
  if (!otherDateForms) rows(QStringLiteral("a current file"), current, false);
  rows(otherDateForms ? QStringLiteral("an older file, every date in another form")
                      : QStringLiteral("an older file"),
       upgrade, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
    QStringList args;
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return childMain(argc, argv, args);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  printStatements = args.removeAll(QStringLiteral("--statements")) > 0;
  if (args.size() == 2 && args.at(0) == QLatin1String("--raw")) return rawMain(args.at(1));
  const QString mode = args.value(0);
  if (args.size() < 2 || (mode != QLatin1String("first") && mode != QLatin1String("older") &&
                          mode != QLatin1String("older-dates") && mode != QLatin1String("login"))) {
    std::fprintf(stderr,
                 "usage: bench_start first|older|older-dates|login PATIENTS|FOLDER [runs] "
                 "[--statements]\n");
    return 2;
  }
  const QString folder = wbfixture::wardFolder(args.at(1));
  const int runs = std::max(1, args.value(2, QStringLiteral("7")).toInt());
  const QString file = folder + QStringLiteral("/dzbl.mdb");
  if (!QFileInfo::exists(file)) fail(QStringLiteral("no dzbl.mdb in ") + folder);
  // The program reads its files beside itself: a link to this program goes into the ward's folder.
  probe = folder + QStringLiteral("/wardbook-bench-start");
  QFile::remove(probe);
  if (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
             QFile::encodeName(probe).constData()) != 0 &&
      !QFile::copy(QCoreApplication::applicationFilePath(), probe))
    fail(QStringLiteral("cannot place the program into ") + folder);
  QTemporaryDir scratch;
  const QString size = wbbench::sizeText(int(wbfixture::patientCount(file)));
  wbbench::printTableHeader();
  if (mode == QLatin1String("first")) benchFirst(file, size, runs, scratch.path());
  else if (mode == QLatin1String("login")) benchLogin(file, size, runs, scratch.path());
  else benchOlder(file, size, runs, scratch.path(), mode == QLatin1String("older-dates"));
  QFile::remove(probe);
  return 0;
}
