// Speed of the temperature chart on a large ward database (600,000 rows in
// 体温单 by default), in the real chart window of the main window (offscreen):
//   (a) 保存 of one reading for a slot that has no row yet (insert)   target < 50 ms
//   (b) 保存 of one reading for a stored slot (update)                 target < 50 ms
//   (c) a week drawn: 下一页 / 上一页 with the page's rows plotted       target < 50 ms
// Each figure is the whole routine: opening the database, the lookups, the
// write or the drawing, and the messages (answered at once by a script). The
// chart writes only for the patient loaded in the main window, so the patient
// is chosen in the window's list and the chart opened from the list's menu,
// as a nurse does; a stored slot's save asks before it replaces the reading,
// and the script agrees.
// Usage: QT_QPA_PLATFORM=offscreen bench_chart [runs] [chart rows] [patients].
// Prints median, p90 and max of each figure against its target; always exits
// 0 (the figures are the result). The database is built in $TMPDIR.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

#include "bench/fixture/ward_fixture.h"
#include "chart/temperature_chart_window.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_selection.h"
#include "startup/start_program.h"
#include "tests/support/test_program.h"

namespace {

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

void report(const char* what, QVector<double> v, double target) {
  const double first = v.first();
  std::sort(v.begin(), v.end());
  const double median = v.at(v.size() / 2);
  const double p90 = v.at((v.size() * 9) / 10);
  std::printf(
      "median %6.2f ms  p90 %6.2f ms  max %6.2f ms  first %6.2f ms  (%d runs)  target < %.0f ms  "
      "%s  %s\n",
      median, p90, v.last(), first, static_cast<int>(v.size()), target,
      median < target && p90 < target ? "met   " : "MISSED", what);
}

void plan(wb::Database& db, const QString& sql, const QVariantList& values) {
  wb::Query q = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
  while (q.next()) std::printf("    plan: %s\n", qPrintable(q.text(QStringLiteral("detail"))));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int runs = argc > 1 ? qMax(3, QString::fromLocal8Bit(argv[1]).toInt()) : 40;
  const qint64 chartRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : 600000;
  const int patients = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 2500;

  QTemporaryDir dir;
  wbfixture::Options o;
  o.patients = patients;
  o.chartRows = chartRows;  // 240 a patient by default: 40 days of six slots
  o.logRows = 0;
  o.records = false;
  wbfixture::Summary summary;
  QString error;
  if (!wbfixture::writeWardDatabases(dir.path(), o, &summary, &error)) {
    std::fprintf(stderr, "bench_chart: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("体温单: %lld rows over %d patients (%.1f s to build)\n", summary.chartRows, patients,
              summary.seconds);

  // An in-hospital patient with the longest stay, its chart from its admission.
  wbtest::TestProgram program(false);
  InstallProgramLook();
  wbtest::ScriptedDialogs& dialogs = program.dialogs();
  wb::Database db;
  if (!db.open(dir.path() + QStringLiteral("/dzbl.mdb"))) return 1;
  wb::Query p = db.query(
      QStringLiteral("select 编号, 姓名, 住院号, 科室, 主管医生, 入院日期 from 在院病人 order by "
                     "入院日期 limit 1"));
  if (!p.next()) return 1;
  const qint64 patientId = p.integer(QStringLiteral("编号"));
  const QString key = p.text(QStringLiteral("姓名")) + p.text(QStringLiteral("住院号"));
  const QDate admitted = wb::ToDateTime(p.text(QStringLiteral("入院日期"))).date();
  AppState& s = app();
  s.programFolder = dir.path();
  // The nurse works as the patient's doctor would: the own-patients list shows the patient.
  s.currentDepartment = p.text(QStringLiteral("科室"));
  s.currentUserName = p.text(QStringLiteral("主管医生"));
  s.rightDrawTemperatureChart = true;
  s.hospitalName = QStringLiteral("人民医院");
  s.paperField = QStringLiteral("A4数据");
  p = wb::Query();
  std::printf("patient %s, admitted %s, %d rows\n", qPrintable(key),
              qPrintable(admitted.toString(Qt::ISODate)),
              db.scalar(QStringLiteral("select count(*) from 体温单 where 检索=?"), {key}).toInt());
  std::printf("  slot lookup:\n");
  plan(db,
       QStringLiteral("select 编号 from 体温单 where (检索=? and 时刻检索=?) or (检索=? and 日期=? "
                      "and 时刻=?) order by 编号 limit 1"),
       {key, QString(), key, QString(), QString()});
  std::printf("  a week's rows:\n");
  plan(db,
       QStringLiteral("select * from 体温单 where 检索=? and 日期>=? and 日期<? order by 日期 "
                      "ASC,排序4 ASC"),
       {key, QString(), QString()});
  db.close();
  wb::clock::setFixed(QDateTime(admitted.addDays(60), QTime(8, 7, 9)));

  // The patient chosen in the main window's list, then the chart opened from the list's menu.
  hooks() = Hooks();
  InstallHooks();
  OpenMainWindow(nullptr);
  QTreeWidget* tree = mainWindow()->patientTree();
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == patientId)
      tree->setCurrentItem(tree->topLevelItem(i));
  if (LoadedPatientId() != patientId) {
    std::fprintf(stderr, "bench_chart: the patient is not loaded in the main window\n");
    return 1;
  }
  QAction* chartItem = mainWindow()
                           ->popupMenu(QStringLiteral("列表菜单"))
                           ->findChild<QAction*>(QStringLiteral("体 温 单"));
  if (!chartItem) return 1;
  chartItem->trigger();
  chart::TemperatureChartWindow* chartWindow = temperatureChartWindow();
  if (!chartWindow) {
    std::fprintf(stderr, "bench_chart: the chart did not open\n");
    return 1;
  }
  chart::TemperatureChartWindow& w = *chartWindow;

  // (c) paging back and forth over the stay's pages, each drawn in full.
  QVector<double> draw;
  auto* pageBox = w.unitAs<QLineEdit>(QStringLiteral("页码编辑框"));
  for (int i = 0; i < runs; ++i) {
    pageBox->setText(QString::number(1 + i % 6));
    QElapsedTimer t;
    t.start();
    if (i % 2 == 0) w.OnButton6Clicked();
    else w.OnButton7Clicked();
    draw << msSince(t);
  }

  // (a) and (b): a reading in the temperature grid, saved.
  w.tabs()->setCurrentIndex(0);
  auto* g = w.unitAs<wb::GridUnit>(QStringLiteral("体温表格"));
  const QStringList slots = {"上4", "上8", "上12", "下4", "下8", "下12"};
  QVector<double> insert, update;
  for (int i = 0; i < 2 * runs; ++i) {
    const bool fresh = i % 2 == 0;
    // New slots lie beyond the rows the fixture wrote (40 days); stored ones within.
    const QDate day = admitted.addDays(fresh ? 45 + i / 12 : i / 12);
    w.OnAddTemperatureButtonClicked();
    g->SetGridCell(1, 1,
                   QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day()));
    g->SetGridCell(1, 2, slots.at((i / 2) % 6));
    g->SetGridCell(1, 4, QString::number(36.5 + (i % 10) / 10.0, 'f', 1));
    // Above every pulse the fixture stores: a stored slot always holds other values.
    g->SetGridCell(1, 6, QString::number(100 + i % 20));
    // A stored slot's readings are replaced only once the question is answered.
    if (!fresh) dialogs.confirmOk();
    dialogs.confirmOk();
    const int asked = dialogs.texts().size();
    QElapsedTimer t;
    t.start();
    w.OnSaveTemperatureButtonClicked();
    (fresh ? insert : update) << msSince(t);
    const QStringList texts = dialogs.texts().mid(asked);
    if (dialogs.pending() != 0 || texts.isEmpty() ||
        !texts.last().endsWith(QStringLiteral("体温数据保存成功")) ||
        (!fresh && !texts.first().startsWith(QStringLiteral("该时刻已存有数值")))) {
      std::fprintf(stderr, "bench_chart: save failed: %s\n",
                   qPrintable(texts.join(QStringLiteral(" | "))));
      return 1;
    }
  }
  report("(a) save a reading, new slot", insert, 50);
  report("(b) save a reading, stored slot", update, 50);
  report("(c) draw a week (page change)", draw, 50);
  delete mainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  wb::Database::closeAllOn(dir.path() + QStringLiteral("/dzbl.mdb"));
  wb::Database::closeAllOn(dir.path() + QStringLiteral("/fwqdz.mdb"));
  return 0;
}
