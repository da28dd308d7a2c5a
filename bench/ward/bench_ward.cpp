// The frequent actions on a generated ward, in the real main window
// (offscreen), each beside raw SQLite doing the same work in the same run:
//   the patient lists, the searches over the discharged, choosing a patient,
//   opening a 1 MB and a 5 MB record, the information save, the
//   similar-records lists, saving a 5 MB record, the temperature chart's week
//   page drawn on screen and printed, the log look-up of who stored a template
//   or a record (before the question that replaces another user's version
//   shows).
// Goals at 100,000 patients: each under 50 ms (a search that finds nobody
// under 10 ms, the 5 MB save under 40 ms, the 5 MB record's opening under
// 250 ms, the page printed under 100 ms), the lists, searches, the choice and
// the week page within 3 x raw SQLite on the program's connections, the 5 MB
// save, the 5 MB record's opening and the printed page within 2 x or 1.5 x of
// theirs. The 5 MB record's opening, the longest wait of the program, is also
// given on the wall clock, its first paint noted against 100 ms and the
// longest the thread is then busy in one go against 50 ms.
//
// Usage: bench_ward PATIENTS|FOLDER [runs [ACTION]] [--statements]
//   PATIENTS (20000, 100000): a ward of that many patients from the shared
//   generator, made once under the system's temporary folder (TMPDIR) and kept
//   for later runs (delete it by hand). FOLDER: a ward made by wbfixture (keep
//   it out of the repository). runs: timed runs of each figure (default 12).
//   ACTION: only the actions whose name holds it. --statements: print the
//   statements each action ran (what raw SQLite runs).
// The bench works as the doctor with most patients in hospital, adds a 1 MB
// and a 5 MB record and two weeks of chart readings to one of them and saves
// into the fixture.
// Run on a release build with QT_QPA_PLATFORM=offscreen. Prints a Markdown
// table (median and worst run of each figure); always exits 0.
//
// The program's figure: from the click until the window's thread is idle
// again (the repaint, the document laid out further, the folding of the log
// while it runs there); the time to the first repaint of what the action
// shows is noted apart. See bench/fixture/timing.h. Raw SQLite: the statements the program ran in
// two runs of the action, taken down as SQLite ran them and replayed with the same values and rows,
// by turns, so that every replayed write changes what is stored as the program's did; see
// bench/fixture/statements.h. The program's runs and the floor's take turns; after the floor of a
// write the window shows again what is stored, untimed, as it would after another user's save.
// Opening a record also decodes the bytes read with our codec, as the program
// must; the 5 MB record's floor also lays the decoded document out in a bare
// QTextEdit until idle, and the chart's floors draw the page's lines, marks
// and texts with one painter (on an image put on screen, or on a PDF at the
// printer's resolution), so that those floors are what Qt alone takes for
// the same page.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPersistentModelIndex>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench/fixture/statements.h"
#include "bench/fixture/timing.h"
#include "bench/fixture/ward_fixture.h"
#include "chart/chart_canvas.h"
#include "chart/temperature_chart_window.h"
#include "platform/db/database.h"
#include "platform/document/document.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "records/assistant_templates.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/operation_log.h"
#include "startup/patient_selection.h"
#include "startup/start_program.h"
#include "tests/support/test_program.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_ward: %s\n", what);
  std::exit(1);
}

MainWindow& mw() { return *mainWindow(); }
QTabBar* patientTabs() { return mw().unitAs<QTabBar>(QStringLiteral("患者选择夹")); }
QTabBar* recordTabs() { return mw().unitAs<QTabBar>(QStringLiteral("病历选择夹")); }

QAbstractButton* button(const char* name) {
  auto* b = mw().unitAs<QAbstractButton>(QString::fromUtf8(name));
  if (!b) fail("a button of the main window is missing");
  return b;
}

// The patient list as any item view: the row of the patient numbered `id`.
QModelIndex listRowOf(qint64 id) {
  QAbstractItemView* list = mw().patientTree();
  const QAbstractItemModel* model = list->model();
  for (int i = 0; i < model->rowCount(); ++i) {
    const QModelIndex index = model->index(i, 0);
    if (index.data(Qt::UserRole).toLongLong() == id) return index;
  }
  return {};
}

int listRows() { return mw().patientTree()->model()->rowCount(); }

void choose(qint64 id) {
  const QModelIndex row = listRowOf(id);
  if (!row.isValid()) fail("the chosen patient is not in the list");
  mw().patientTree()->setCurrentIndex(row);
}

int recordTab(const QString& caption) {
  for (int i = 0; i < recordTabs()->count(); ++i)
    if (recordTabs()->tabText(i) == caption) return i;
  fail("a record tab is missing");
}

// One action of the table.
struct Action {
  QString name;
  std::function<void()> before;  // untimed, ahead of every run
  std::function<void()> click;
  QWidget* painted = nullptr;  // the widget that shows the result
  double goalMs = 50;
  double goalRatio = 3;
  bool decodes = false;  // the floor decodes the largest blob read
  // Further work the floor does as the program must (untimed when empty).
  std::function<void()> floorAlso;
  // A write: shows again what is stored, after the floor wrote behind the window's back.
  std::function<void()> reload;
  // Untimed, ahead of each replay of a capture: puts back what its write expects stored.
  std::function<void(const wbbench::Capture&)> beforeFloor;
  // What Qt alone takes for the window's own work (a page drawn with one
  // painter, the decoded document laid out in a bare editor), timed by the
  // function itself and added to both floors.
  std::function<double(wb::Document& decoded)> qtFloor;
  // A long wait: its wall time until idle gets a row of its own, and what
  // the user meets before it is over is noted against goals of its own: the
  // first paint against `paintGoalMs`, the longest the thread was then busy
  // in one go (unable to answer a key or a scroll) against `sliceGoalMs`.
  bool longWait = false;
  bool wallNote = false;  // the wall time until idle noted beside the busy time
  double paintGoalMs = 100;
  double sliceGoalMs = 50;
  std::function<QString()> note;
};

QString only;
bool printStatements = false;
int runs = 12;
QString size;

void measure(const Action& a) {
  if (!a.name.contains(only)) return;
  wbbench::Row row;
  row.size = size;
  row.action = a.name;
  row.goalMs = a.goalMs;
  row.goalRatio = a.goalRatio;
  // Two runs taken down (they also warm up): the floor replays them by turns.
  QVector<wbbench::Capture> captures;
  for (int k = 0; k < 2; ++k) {
    if (a.before) a.before();
    wbbench::settleUntilIdle();
    wbbench::startRecording();
    wbbench::timeUntilIdle(a.click, a.painted);
    captures << wbbench::stopRecording();
  }
  int forced = 0, failed = 0;
  wbbench::Figures firstPaint, wall, longestAfterPaint, qtShare;
  QString failure;
  QStringList unlikeWrites;
  const auto program = [&] {
    if (a.before) a.before();
    wbbench::settleUntilIdle();
    const wbbench::Timed t = wbbench::timeUntilIdle(a.click, a.painted);
    row.program.add(t.ms);
    firstPaint.add(t.toPaint);
    wall.add(t.wallMs);
    longestAfterPaint.add(t.longestAfterPaint);
    forced += t.forcedPaint;
  };
  const auto floor = [&](const wbbench::Replay& r, wbbench::Figures* into) {
    double ms = r.ms;
    wb::Document decoded;
    if (a.decodes) {
      const qint64 start = wbbench::monotonicNs();
      if (!decoded.fromBytes(r.largestBlob)) fail("the record read by raw SQLite does not decode");
      ms += (wbbench::monotonicNs() - start) / 1e6;
    }
    if (a.qtFloor) {
      const double qt = a.qtFloor(decoded);
      qtShare.add(qt);
      ms += qt;
    }
    if (a.floorAlso) {
      const qint64 start = wbbench::monotonicNs();
      a.floorAlso();
      ms += (wbbench::monotonicNs() - start) / 1e6;
    }
    into->add(ms);
    failed += r.failed;
    if (failure.isEmpty()) failure = r.firstFailure;
    // A replayed write that finds other rows than the program did is other work.
    if (r.written != r.programWrote)
      unlikeWrites << QStringLiteral("%1 of %2").arg(r.written).arg(r.programWrote);
  };
  const auto raw = [&] {
    // The fold the program handed to another thread at idle is over, as it
    // is by the user's next click.
    wb::Database::waitForIdleWork();
    if (a.beforeFloor) a.beforeFloor(captures.at(0));
    floor(wbbench::replayPerOpen(captures.at(0)), &row.raw);
    if (a.beforeFloor) a.beforeFloor(captures.at(1));
    floor(wbbench::replayWarm(captures.at(1)), &row.warm);
  };
  // By turns, so that a busy moment of the machine (or of its disk) falls on both.
  for (int i = 0; i < runs; ++i) {
    program();
    raw();
    if (a.reload) {
      a.reload();
      wbbench::settleUntilIdle();
    }
  }
  const QString note = a.note ? a.note() : QString();
  QStringList notes;
  if (!note.isEmpty()) notes << note;
  const auto verdict = [](const wbbench::Figures& f, double goal) {
    return QStringLiteral("goal < %1 ms: %2")
        .arg(goal)
        .arg(f.median() < goal ? QStringLiteral("met") : QStringLiteral("MISSED"));
  };
  if (a.painted)
    notes << QStringLiteral("first painted at %1 ms (worst %2%3)")
                 .arg(firstPaint.median(), 0, 'f', firstPaint.median() < 10 ? 2 : 1)
                 .arg(firstPaint.worst(), 0, 'f', firstPaint.worst() < 10 ? 2 : 1)
                 .arg(a.longWait ? QStringLiteral("; ") + verdict(firstPaint, a.paintGoalMs)
                                 : QString());
  if (a.longWait && a.painted)
    notes << QStringLiteral("then busy in one go for up to %1 ms (worst %2; %3)")
                 .arg(longestAfterPaint.median(), 0, 'f', 1)
                 .arg(longestAfterPaint.worst(), 0, 'f', 1)
                 .arg(verdict(longestAfterPaint, a.sliceGoalMs));
  if (a.wallNote)
    notes << QStringLiteral("wall time until idle %1 ms (worst %2)")
                 .arg(wall.median(), 0, 'f', wall.median() < 10 ? 2 : 1)
                 .arg(wall.worst(), 0, 'f', wall.worst() < 10 ? 2 : 1);
  if (!qtShare.isEmpty())
    notes << QStringLiteral("of the floors, Qt's part %1 ms (worst %2)")
                 .arg(qtShare.median(), 0, 'f', 2)
                 .arg(qtShare.worst(), 0, 'f', 2);
  if (forced) notes << QStringLiteral("painted by hand in %1 of %2 runs").arg(forced).arg(runs);
  if (failed)
    notes << QStringLiteral("raw: %1 statements refused (%2)").arg(failed).arg(failure.left(120));
  if (!unlikeWrites.isEmpty())
    notes << QStringLiteral("raw wrote other rows than the program in %1 of %2 replays (%3)")
                 .arg(unlikeWrites.size())
                 .arg(2 * runs)
                 .arg(unlikeWrites.first());
  row.note = notes.join(QStringLiteral("; "));
  wbbench::printRow(row);
  if (a.longWait) {
    // The same runs on the wall clock: until the work the action left for
    // later (timers, the layout in steps) was done too.
    row.action = a.name + QStringLiteral(", wall time until idle");
    row.program = wall;
    row.note = QStringLiteral("the runs above; the thread's waits between its events included");
    wbbench::printRow(row);
  }
  if (printStatements)
    std::printf("\nstatements of \"%s\" (the second run):\n%s\n\n", qPrintable(a.name),
                qPrintable(wbbench::describe(captures.at(1))));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  printStatements = args.removeAll(QStringLiteral("--statements")) > 0;
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: bench_ward PATIENTS|FOLDER [runs [ACTION]] [--statements]\n");
    return 2;
  }
  // Every connection the program opens from here on is watched.
  wbbench::installRecorder();
  const QString folder = wbfixture::wardFolder(args.at(0));
  if (args.size() > 1) runs = std::max(3, args.at(1).toInt());
  if (args.size() > 2) only = args.at(2);
  const QString mainPath = folder + QStringLiteral("/dzbl.mdb");
  if (!QFileInfo::exists(mainPath)) fail("no dzbl.mdb in the folder (make one with wbfixture)");

  wbtest::TestProgram p(false);
  InstallProgramLook();
  wbtest::ScriptedDialogs& dialogs = p.dialogs();
  AppState& s = app();
  s.programFolder = folder;

  wb::Database db;
  const qint64 openStart = wbbench::monotonicNs();
  if (!db.open(mainPath)) fail("the fixture does not open");
  const double firstOpenMs = (wbbench::monotonicNs() - openStart) / 1e6;
  auto count = [&](const char* table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromUtf8(table)))
        .toLongLong();
  };
  size = wbbench::sizeText(int(wbfixture::patientCount(mainPath)));
  QString department, doctor;
  if (!wbfixture::busiestDoctor(mainPath, &department, &doctor))
    fail("the fixture has nobody in hospital");
  QVector<qint64> ids;
  QStringList keys, numbers;
  {
    wb::Query q =
        db.query(QStringLiteral("SELECT 编号, 姓名, 住院号 FROM 在院病人 WHERE 科室=? AND "
                                "主管医生=? ORDER BY 编号 LIMIT 2"),
                 {department, doctor});
    while (q.next()) {
      ids << q.integer(QStringLiteral("编号"));
      keys << q.text(QStringLiteral("姓名")) + q.text(QStringLiteral("住院号"));
      numbers << q.text(QStringLiteral("住院号"));
    }
  }
  if (ids.size() < 2) fail("the fixture has fewer than two in-hospital patients of one doctor");
  const qint64 patientA = ids.at(0), patientB = ids.at(1);
  const QString keyA = keys.at(0);
  // Initials that few discharged patients of the department share: the oldest one's.
  const QString fewInitials =
      db.scalar(QStringLiteral("SELECT 姓名检索 FROM 出院病人 WHERE 科室=? AND length(姓名检索)=3 "
                               "ORDER BY 编号 LIMIT 1"),
                {department})
          .toString();

  // A 1 MB and a 5 MB record for patient A, made afresh by every run.
  const QString bigCaption = QStringLiteral("长病程记录"),
                hugeCaption = QStringLiteral("超长病程记录");
  const QByteArray big = wbfixture::longRecord(55, 4);
  const QByteArray huge = wbfixture::longRecord(250, 20);
  qint64 bigId = 0, hugeId = 0;
  // Two full weeks of chart readings for patient A, made afresh by every run.
  {
    const QDate admitted =
        wb::ToDateTime(
            db.scalar(QStringLiteral("SELECT 入院日期 FROM 在院病人 WHERE 编号=?"), {patientA})
                .toString())
            .date();
    QString error;
    if (!admitted.isValid() ||
        !wbfixture::writeChartDays(mainPath, keyA, numbers.at(0), admitted, 14, doctor, &error))
      fail("the chart rows cannot be stored");
  }
  if (!db.transaction([&] {
        if (!db.exec(QStringLiteral("DELETE FROM 在院病历 WHERE 检索=? AND 病历 IN (?, ?)"),
                     {keyA, bigCaption, hugeCaption}))
          return false;
        for (auto [caption, data, id] :
             {std::tuple{bigCaption, big, &bigId}, std::tuple{hugeCaption, huge, &hugeId}}) {
          *id = db.nextNumber(QStringLiteral("病历"));
          if (*id <= 0 ||
              !db.exec(QStringLiteral("INSERT INTO 在院病历 (编号,检索,病历,顺序,标题,数据) VALUES "
                                      "(?,?,?,'9',?,?)"),
                       {*id, keyA, caption, numbers.at(0) + caption, data}))
            return false;
        }
        return true;
      }))
    fail("the large records cannot be stored");
  std::printf(
      "%s: %.2f GB; patients %lld in hospital, %lld awaiting, %lld discharged; records %lld; log "
      "rows %lld; chart rows %lld; department %s (%lld in hospital), doctor %s\n",
      qPrintable(folder), QFileInfo(mainPath).size() / 1e9, count("在院病人"), count("待结病人"),
      count("出院病人"), count("在院病历") + count("待结病历") + count("出院病历"),
      count("操作日志"), count("体温单"), qPrintable(department),
      db.scalar(QStringLiteral("SELECT count(*) FROM 在院病人 WHERE 科室=?"), {department})
          .toLongLong(),
      qPrintable(doctor));
  std::printf("first open of the file by this process (an upgrade, when it is older): %.0f ms\n\n",
              firstOpenMs);
  db.close();
  wbbench::settleUntilIdle();

  s.currentUserName = doctor;
  s.currentDepartment = department;
  s.hospitalName = QStringLiteral("第一医院");
  s.paperField = QStringLiteral("A4数据");
  s.rightSystemAdmin = s.rightWriteOthersRecords = s.rightReviseOthersRecords =
      s.rightReadDischargedRecords = s.rightDrawTemperatureChart = s.rightStatisticsQuery = true;
  hooks() = Hooks();
  InstallHooks();
  OpenMainWindow(nullptr);
  wbbench::settleUntilIdle();
  wbbench::printTableHeader();

  QWidget* listView = mw().patientTree()->viewport();
  const auto rowsShown = [] { return QStringLiteral("%1 rows").arg(listRows()); };
  const auto listAction = [&](const QString& name, QAbstractButton* state) {
    Action a;
    a.name = name;
    a.click = [state] { state->click(); };
    a.painted = listView;
    a.note = rowsShown;
    measure(a);
  };

  // ---- lists ----
  patientTabs()->setCurrentIndex(1);
  wbbench::settleUntilIdle();
  listAction(QStringLiteral("在院 list, department"), mw().inHospitalButton());
  listAction(QStringLiteral("待结 list, department"), mw().pendingButton());
  listAction(QStringLiteral("出院 list (newest 201), department"), mw().dischargedButton());
  patientTabs()->setCurrentIndex(0);
  wbbench::settleUntilIdle();
  listAction(QStringLiteral("在院 list, own patients"), mw().inHospitalButton());
  listAction(QStringLiteral("出院 list, own patients"), mw().dischargedButton());

  // ---- searches over the department's discharged ----
  patientTabs()->setCurrentIndex(1);
  wbbench::settleUntilIdle();
  mw().dischargedButton()->click();
  wbbench::settleUntilIdle();
  auto* searchBox = mw().unitAs<QLineEdit>(QStringLiteral("检索编辑框"));
  const struct {
    const char* name;
    const char* radio;
    QString text;
    double goalMs;
  } searches[] = {
      {"search 出院 by initials \"W\" (many)", "单选框6", QStringLiteral("W"), 50},
      {"search 出院 by initials (few)", "单选框6", fewInitials, 50},
      {"search 出院 by initials \"V\" (none)", "单选框6", QStringLiteral("V"), 10},
      {"search 出院 by diagnosis \"肺炎\"", "单选框7", QStringLiteral("肺炎"), 50},
  };
  for (const auto& search : searches) {
    Action a;
    a.name = QString::fromUtf8(search.name);
    if (a.name.contains(QStringLiteral("(few)")))
      a.name = QStringLiteral("search 出院 by initials \"%1\" (few)").arg(search.text);
    const QString radio = QString::fromUtf8(search.radio), text = search.text;
    a.before = [&, radio, text] {
      mw().unitAs<QRadioButton>(radio)->setChecked(true);
      searchBox->setText(text);
    };
    a.click = [] { button("按钮8")->click(); };
    a.painted = listView;
    a.goalMs = search.goalMs;
    a.note = rowsShown;
    measure(a);
  }

  // ---- choosing a patient ----
  mw().inHospitalButton()->click();
  wbbench::settleUntilIdle();
  bool onA = false;
  {
    // The user clicks a row he sees: the bench's own look-up of the row is
    // not the program's work, so it is done ahead of the runs.
    const QPersistentModelIndex rowA = listRowOf(patientA), rowB = listRowOf(patientB);
    if (!rowA.isValid() || !rowB.isValid()) fail("the chosen patient is not in the list");
    Action a;
    a.name = QStringLiteral("choose a patient (一般信息 shown)");
    a.click = [&, rowA, rowB] {
      onA = !onA;
      mw().patientTree()->setCurrentIndex(onA ? rowA : rowB);
    };
    a.painted = mw().unit(QStringLiteral("住院号框"));
    measure(a);
  }
  const auto showPatientA = [&] {
    choose(patientB);
    wbbench::settleUntilIdle();
    choose(patientA);
    wbbench::settleUntilIdle();
    if (app().patientName + app().patientInpatientNo != keyA) fail("patient A is not shown");
  };
  showPatientA();

  // ---- opening a 1 MB record ----
  QTextEdit* body = recordEditor()->textEdit();
  const int bigTab = recordTab(bigCaption);
  {
    Action a;
    a.name = QStringLiteral("open a 1 MB record");
    a.before = [] { recordTabs()->setCurrentIndex(0); };
    a.click = [&] { recordTabs()->setCurrentIndex(bigTab); };
    a.painted = body->viewport();
    a.decodes = true;
    a.note = [&] {
      return ShownRecordId() == bigId ? QStringLiteral("%1 MB, decoded in the floor too")
                                            .arg(big.size() / 1e6, 0, 'f', 2)
                                      : QStringLiteral("THE RECORD WAS NOT SHOWN");
    };
    measure(a);
  }

  // ---- opening a 5 MB record: the longest wait of the record view ----
  const int hugeTab = recordTab(hugeCaption);
  QTextEdit bare;
  wbbench::Figures barePaint, bareSlice;
  {
    Action a;
    a.name = QStringLiteral("open a 5 MB record");
    a.before = [] { recordTabs()->setCurrentIndex(0); };
    a.click = [&] { recordTabs()->setCurrentIndex(hugeTab); };
    a.painted = body->viewport();
    a.decodes = true;
    a.qtFloor = [&](wb::Document& decoded) {
      // The decoded document in a bare editor of the record view's size and
      // line width, from its setting until the thread is idle: Qt's own
      // layout and paint of the same text.
      bare.resize(body->size());
      bare.setLineWrapMode(QTextEdit::FixedPixelWidth);
      bare.setLineWrapColumnOrWidth(body->lineWrapColumnOrWidth());
      bare.show();
      wbbench::settleUntilIdle();
      const wbbench::Timed t =
          wbbench::timeUntilIdle([&] { bare.setDocument(decoded.body()); }, bare.viewport());
      bare.setDocument(nullptr);  // the document goes with the floor's run
      bare.hide();
      barePaint.add(t.toPaint);
      bareSlice.add(t.longestAfterPaint);
      return t.ms;
    };
    // The 1 MB record's 50 ms for five times the text; the floor does Qt's whole layout too.
    a.goalMs = 250;
    a.goalRatio = 1.5;
    a.longWait = true;
    a.note = [&] {
      if (ShownRecordId() != hugeId) return QStringLiteral("THE RECORD WAS NOT SHOWN");
      return QStringLiteral(
                 "%1 MB, decoded and laid out by a bare QTextEdit in the floor too (its first "
                 "paint at %2 ms, then busy in one go for up to %3 ms)")
          .arg(huge.size() / 1e6, 0, 'f', 2)
          .arg(barePaint.median(), 0, 'f', 1)
          .arg(bareSlice.median(), 0, 'f', 1);
    };
    measure(a);
  }

  // ---- the information save: a changed address each time ----
  recordTabs()->setCurrentIndex(0);
  wbbench::settleUntilIdle();
  auto* address = mw().unitAs<QLineEdit>(QStringLiteral("家庭住址框"));
  int saves = 0;
  {
    Action a;
    a.name = QStringLiteral("information save (and the reload)");
    // An address of its own each time: every save, the program's and the floor's, changes the row.
    a.before = [&] {
      address->setText(QStringLiteral("城关镇幸福路%1号").arg(++saves));
      dialogs.confirmOk();
    };
    a.click = [] { button("修改按钮")->click(); };
    a.reload = showPatientA;
    a.note = [&] {
      return dialogs.lastText().contains(QStringLiteral("修改成功"))
                 ? QString()
                 : QStringLiteral("THE SAVE DID NOT SUCCEED: ") + dialogs.lastText();
    };
    measure(a);
  }
  // ---- the similar-records lists ----
  recordTabs()->setCurrentIndex(recordTab(QStringLiteral("住院病历")));
  wbbench::settleUntilIdle();
  OnAssistantTabsClicked();
  wbbench::settleUntilIdle();
  mw().unitAs<QTabBar>(QStringLiteral("助手选择夹"))->setCurrentIndex(2);
  wbbench::settleUntilIdle();
  for (const auto& [name, list] :
       {std::pair{QStringLiteral("similar records, own patients"), &ListPersonalTemplates},
        std::pair{QStringLiteral("similar records, department"),
                  &OnDepartmentRadioButtonClicked}}) {
    Action a;
    a.name = name;
    a.click = list;
    a.painted = assistantTree()->viewport();
    a.note = [] { return QStringLiteral("%1 rows").arg(assistantTree()->topLevelItemCount()); };
    measure(a);
  }

  // ---- saving a 5 MB record: one character typed each time ----
  recordTabs()->setCurrentIndex(recordTab(hugeCaption));
  wbbench::settleUntilIdle();
  if (ShownRecordId() != hugeId) fail("the 5 MB record was not shown");
  {
    Action a;
    a.name = QStringLiteral("save a 5 MB record");
    a.before = [&] {
      body->moveCursor(QTextCursor::End);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("。"));
      QApplication::sendEvent(body, &press);
      dialogs.confirmOk();
    };
    a.click = [] { button("保存按钮")->click(); };
    // The stored document (the floor's) shown again; one character more makes it another size.
    a.reload = [&] {
      recordTabs()->setCurrentIndex(0);
      wbbench::settleUntilIdle();
      recordTabs()->setCurrentIndex(recordTab(hugeCaption));
      wbbench::settleUntilIdle();
      if (ShownRecordId() != hugeId) fail("the 5 MB record was not shown again");
    };
    // The save writes only over the document it read (its statement compares
    // the stored bytes): each replay finds stored what its capture's save
    // expected, so that it writes the same changed bytes as the program did.
    a.beforeFloor = [&](const wbbench::Capture& c) {
      for (const wbbench::Event& e : c) {
        const wbbench::Statement& save = e.statement;
        if (e.kind != wbbench::Event::Run || !save.sql.startsWith("UPDATE 在院病历 SET 数据="))
          continue;
        if (save.values.size() != 5) fail("the record save is not the statement expected");
        wbbench::Statement expected;
        expected.sql = "UPDATE 在院病历 SET 数据=? WHERE 编号=?";
        expected.placeholders = {"?", "?"};
        expected.values = {save.values.at(4), save.values.at(1)};
        if (!wbbench::runUntimed(e.path, expected)) fail("the stored record cannot be put back");
        return;
      }
      fail("the record save was not taken down");
    };
    a.goalMs = 40;
    a.goalRatio = 2;
    a.note = [&] {
      return dialogs.lastText().endsWith(QStringLiteral("保存成功！"))
                 ? QStringLiteral("%1 MB").arg(huge.size() / 1e6, 0, 'f', 2)
                 : QStringLiteral("THE SAVE DID NOT SUCCEED: ") + dialogs.lastText();
    };
    measure(a);
  }

  // ---- the chart's week page: on screen, then on paper ----
  // Patient A's chart, opened from the list's menu as a nurse does, shows two
  // full weeks; the page goes forth and back between them.
  mw().popupMenu(QStringLiteral("列表菜单"))
      ->findChild<QAction*>(QStringLiteral("体 温 单"))
      ->trigger();
  wbbench::settleUntilIdle();
  chart::TemperatureChartWindow* chartWindow = temperatureChartWindow();
  if (!chartWindow) fail("the chart did not open");
  chart::ChartCanvas* canvas = chartWindow->canvas();
  // How much the page holds, so that a run that drew less shows.
  const auto rowsOnPage = [canvas] {
    return QStringLiteral("%1 texts on the page").arg(canvas->drawnTexts().size());
  };
  {
    bool forth = false;
    Action a;
    a.name = QStringLiteral("chart: a week page drawn (下一页, 上一页)");
    a.click = [&] {
      forth = !forth;
      chartWindow->unitAs<QPushButton>(QString::fromUtf8(forth ? "按钮6" : "按钮7"))->click();
    };
    a.painted = canvas;
    a.qtFloor = [canvas](wb::Document&) {
      // The page's lines, marks and texts drawn by one painter, then put on screen.
      const qint64 start = wbbench::monotonicNs();
      QImage page(canvas->size(), QImage::Format_RGB32);
      {
        QPainter p(&page);
        canvas->replay(p);
      }
      QImage screen(canvas->size(), QImage::Format_RGB32);
      QPainter(&screen).drawImage(0, 0, page);
      return (wbbench::monotonicNs() - start) / 1e6;
    };
    a.wallNote = true;
    a.note = [rowsOnPage] {
      return rowsOnPage() + QStringLiteral("; drawn by one painter in the floors too");
    };
    measure(a);
  }
  {
    // The print dialog's answer: the job goes to a PDF file.
    struct PdfPrints : wbtest::ScriptedDialogs {
      QString file;
      bool printDialog(QWidget*, QPrinter* printer) override {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        return true;
      }
    } prints;
    QTemporaryDir printed;
    prints.file = printed.filePath(QStringLiteral("program.pdf"));
    const QString floorFile = printed.filePath(QStringLiteral("floor.pdf"));
    Action a;
    a.name = QStringLiteral("chart: the week page printed (打印, to a PDF file)");
    a.before = [&] { QFile::remove(prints.file); };
    a.click = [&] { chartWindow->unitAs<QPushButton>(QStringLiteral("按钮9"))->click(); };
    const int dotsPerInch = QPrinter(QPrinter::HighResolution).resolution();
    a.qtFloor = [canvas, floorFile, dotsPerInch](wb::Document&) {
      // The same page drawn by one painter on a PDF of the sheet at the printer's resolution.
      const chart::PrintLayout layout = chart::printLayoutFor(app().paperField);
      const qint64 start = wbbench::monotonicNs();
      QPdfWriter pdf(floorFile);
      pdf.setResolution(dotsPerInch);
      pdf.setPageSize(QPageSize(QSizeF(layout.sheet) / 10, QPageSize::Millimeter));
      pdf.setPageMargins(QMarginsF());
      QPainter p(&pdf);
      chart::TemperatureChartWindow::PaintChartSheet(p, *canvas, layout, pdf.resolution());
      p.end();
      return (wbbench::monotonicNs() - start) / 1e6;
    };
    // Printing waits on a dialog anyway; the floor is the same drawing on the same PDF.
    a.goalMs = 100;
    a.goalRatio = 1.5;
    a.wallNote = true;
    a.note = [&] {
      const qint64 bytes = QFileInfo(prints.file).size();
      return bytes > 0 ? QStringLiteral("%1 KB of PDF; ").arg(bytes / 1024) + rowsOnPage() +
                             QStringLiteral("; drawn by one painter on a PDF in the floors too")
                       : QStringLiteral("NOTHING WAS PRINTED");
    };
    measure(a);
    wb::setDialogSeam(&dialogs);
  }

  // ---- who stored the version a question is about: its log look-up ----
  // Before the question shows, on the window's thread: the look-up finds the
  // entry through the log's subject index, whatever the log's length.
  {
    qint64 templateId = 0;
    QByteArray templateBytes;
    qint64 subjects = 0, logRows = 0;
    {
      wb::Database format;
      if (!format.open(folder + QStringLiteral("/fwqdz.mdb"))) fail("fwqdz.mdb does not open");
      wb::Query q =
          format.query(QStringLiteral("SELECT 编号, 数据 FROM A格式模板 ORDER BY 编号 LIMIT 1"));
      if (!q.next()) fail("the fixture has no format template");
      templateId = q.integer(QStringLiteral("编号"));
      templateBytes = q.bytes(QStringLiteral("数据"));
    }
    {
      wb::Database log;
      if (!log.open(mainPath)) fail("the fixture does not open");
      subjects = log.scalar(QStringLiteral("SELECT count(*) FROM 操作日志 WHERE CZDX IS NOT NULL"))
                     .toLongLong();
      logRows = log.scalar(QStringLiteral("SELECT max(ID) FROM 操作日志")).toLongLong();
    }
    const auto rowsNote = [=](const StoredBy& by) {
      return QStringLiteral("log of %1 rows, %2 naming what they are about; said: %3")
          .arg(logRows)
          .arg(subjects)
          .arg(by.said);
    };
    StoredBy byTemplate, byRecord;
    Action a;
    a.name = QStringLiteral("who stored a format template (the question's look-up)");
    a.click = [&] {
      wb::Database log;
      byTemplate = log.open(mainPath) ? LastFormatTemplateSave(log, QStringLiteral("A格式模板"),
                                                               templateId, templateBytes)
                                      : StoredBy::logUnread();
    };
    a.goalMs = 10;
    a.note = [&] { return rowsNote(byTemplate); };
    measure(a);
    // The stored 5 MB record is stamped to be looked up: the floor stamps it too.
    a.name = QStringLiteral("who stored the 5 MB record (the question's look-up)");
    QString stamp;
    a.floorAlso = [&] { stamp = VersionStamp(huge); };
    a.click = [&] {
      wb::Database log;
      byRecord = log.open(mainPath) ? LastRecordSave(log, hugeId, huge) : StoredBy::logUnread();
    };
    a.note = [&] { return rowsNote(byRecord); };
    measure(a);
  }

  if (!dialogs.failures().isEmpty() || dialogs.pending() != 0)
    std::printf("warning: dialog script: %s (pending %d)\n",
                qPrintable(dialogs.failures().join(QStringLiteral("; "))), dialogs.pending());
  delete mainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  wb::Database::closeAllOn(mainPath);
  wb::Database::closeAllOn(folder + QStringLiteral("/fwqdz.mdb"));
  return 0;
}
