// Speed of the temperature chart on a large ward database (600,000 rows in
// 体温单 by default), in the real chart window (offscreen):
//   (a) 保存 of one reading for a slot that has no row yet (insert)   target < 50 ms
//   (b) 保存 of one reading for a stored slot (update)                 target < 50 ms
//   (c) a week drawn: 下一页 / 上一页 with the page's rows plotted       target < 50 ms
// Each figure is the whole routine: opening the database, the lookups, the
// write or the drawing, and the message (answered at once by a script).
// Usage: QT_QPA_PLATFORM=offscreen bench_chart [runs] [chart rows] [patients].
// Prints median, p90 and max of each figure against its target; always exits
// 0 (the figures are the result). The database is built in $TMPDIR.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "bench/fixture/ward_fixture.h"
#include "chart/temperature_chart_window.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "tests/support/scripted_dialogs.h"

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
  wb::installFontSubstitutions();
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
  wb::Database db;
  if (!db.open(dir.path() + QStringLiteral("/dzbl.mdb"))) return 1;
  wb::Query p = db.query(QStringLiteral(
      "select 姓名, 住院号, 科室, 床号, 入院日期 from 在院病人 order by 入院日期 limit 1"));
  if (!p.next()) return 1;
  InitGlobals();
  AppState& s = app();
  s.programFolder = dir.path();
  s.patientName = p.text(1);
  s.patientInpatientNo = p.text(2);
  s.patientDepartment = p.text(3);
  s.patientBed = p.text(4);
  s.patientAdmissionDate = p.text(5);
  s.currentUserName = summary.doctor;
  s.rightDrawTemperatureChart = true;
  s.hospitalName = QStringLiteral("人民医院");
  s.paperField = QStringLiteral("A4数据");
  const QDate admitted = wb::ToDateTime(s.patientAdmissionDate).date();
  const QString key = s.patientName + s.patientInpatientNo;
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

  wbtest::ScriptedDialogs dialogs;
  wb::setDialogSeam(&dialogs);
  chart::TemperatureChartWindow w;
  w.resize(836, 527);
  w.show();
  w.selectTab(3);
  w.ShowTemperatureChartTab();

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
    g->SetGridCell(1, 6, QString::number(70 + i % 20));
    dialogs.confirmOk();
    QElapsedTimer t;
    t.start();
    w.OnSaveTemperatureButtonClicked();
    (fresh ? insert : update) << msSince(t);
    if (!dialogs.texts().last().endsWith(QStringLiteral("体温数据保存成功"))) {
      std::fprintf(stderr, "bench_chart: save failed: %s\n", qPrintable(dialogs.texts().last()));
      return 1;
    }
  }
  report("(a) save a reading, new slot", insert, 50);
  report("(b) save a reading, stored slot", update, 50);
  report("(c) draw a week (page change)", draw, 50);
  return 0;
}
