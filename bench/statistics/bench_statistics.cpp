// Every statistic over a year, on 20,000 patients with 500,000 log rows and on
// 100,000 patients with 2,500,000 log rows (all within the year; the first
// department holds 40 % of the patients, the log rows of every kind), made by
// the ward-database generator in bench/fixture, each beside raw SQLite running
// the statements the statistic ran:
//   each statistic, from the 统计 click to the window's thread idle      < 1 s
//   (the first screen painted on the way: noted)
//   在院患者, 待结患者 and 科室患者                                  ≤ 1.5 x raw
//   peak memory of the process with the largest statistic shown         < 300 MB
// Also timed: scrolling the grid to its last row and painting it.
// Each statistic runs in a process of its own (this program, called with
// --one), so that each peak of memory is that statistic's. The statistics are
// those of the first department (the largest) and its first doctor.
// Usage: bench_statistics [runs [fixture folder]] [--statements] (--statements
// prints what raw SQLite runs for each statistic). The fixtures are made once
// under the folder (default: the system's temporary folder) and kept for later
// runs; delete them by hand. Prints a Markdown table (see bench/fixture/timing.h
// and statements.h for what is timed and what raw SQLite runs); always exits 0.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <cstdio>

#include "admin/bar_chart.h"
#include "admin/statistics_window.h"
#include "bench/fixture/statements.h"
#include "bench/fixture/timing.h"
#include "bench/fixture/ward_fixture.h"
#include "platform/db/database.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/start_program.h"

namespace {

// The process's peak resident memory in MB.
double peakMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return -1;
}

// The ward databases of the shared generator, every admission and log row
// within the year before its end (2013-03-05), without record documents (no
// statistic reads them). Made once, kept for later runs.
QString fixtureFolder(const QString& root, int patients, qint64 logRows) {
  wbfixture::Options o;
  o.patients = patients;
  o.logRows = logRows;
  o.years = 1;
  o.records = false;
  return wbfixture::keptWardDatabases(
      wbfixture::keptFolder(root, QStringLiteral("statistics"), patients), o);
}

bool printStatements = false;

QWidget* shown(StatisticsWindow& w) {
  return w.grid()->isVisible() ? w.grid()->view()->viewport() : static_cast<QWidget*>(w.chart());
}

// A new window with the statistic chosen over the year, as a user leaves it before 统计.
std::unique_ptr<StatisticsWindow> prepared(int g, int i) {
  auto w = std::make_unique<StatisticsWindow>();
  w->resize(848, 500);
  w->show();
  w->chooseStatistic(g, i);
  w->startDateBox()->setDate(QDate(2012, 3, 5));
  w->endDateBox()->setDate(QDate(2013, 3, 5));
  // The largest list of patients: every name with an L in its initials.
  if (g == 4 && i == 4) w->nameBox()->setText(QStringLiteral("L"));
  wbbench::settleUntilIdle();
  return w;
}

// One statistic, `runs` times, in this process, beside raw SQLite: prints one row.
void benchOne(const QString& folder, int patients, int g, int i, int runs) {
  wbbench::installRecorder();
  app().programFolder = folder;
  {
    // The fixture's first department and its first doctor.
    wb::Database db;
    if (!db.open(app().mainDatabasePath())) qFatal("cannot open the fixture");
    app().currentDepartment =
        db.scalar(QStringLiteral("SELECT 科室 FROM 科室 ORDER BY 编号 LIMIT 1")).toString();
    app().currentUserName =
        db.scalar(QStringLiteral("SELECT 用户 FROM 用户 WHERE 科室=? ORDER BY 编号 LIMIT 1"),
                  {app().currentDepartment})
            .toString();
  }
  app().rightStatisticsQuery = true;
  wbbench::Row row;
  row.size = wbbench::sizeText(patients);
  row.action = QString::fromUtf8(StatisticCaptions()[g][i]);
  row.goalMs = 1000;
  if (g == 4 && i >= 1 && i <= 3) row.goalRatio = 1.5;
  wbbench::Figures scrolls, firstPaint;
  wbbench::Capture capture;
  int shownRows = 0, failed = 0;
  // The first run is taken down for the floor and warms up; the others are timed.
  for (int run = 0; run <= runs; ++run) {
    const auto w = prepared(g, i);
    const auto click = [&] {
      static_cast<QPushButton*>(w->unit(QStringLiteral("统计按钮")))->click();
    };
    // The statistic's unit (the grid or the chart) shows from its choice on.
    QWidget* painted = shown(*w);
    if (run == 0) {
      wbbench::startRecording();
      wbbench::timeUntilIdle(click, painted);
      capture = wbbench::stopRecording();
      continue;
    }
    const wbbench::Timed t = wbbench::timeUntilIdle(click, painted);
    row.program.add(t.ms);
    firstPaint.add(t.toPaint);
    if (w->grid()->isVisible()) {
      shownRows = w->grid()->rowCount() - 1;
      scrolls.add(wbbench::timeUntilIdle([&] { w->grid()->scrollToRow(w->grid()->rowCount() - 1); },
                                         w->grid()->view()->viewport())
                      .ms);
    } else {
      shownRows = w->chart()->categoryCount();
    }
    // The floor by turns with the program, so that a busy moment of the machine falls on both.
    const wbbench::Replay own = wbbench::replayPerOpen(capture);
    const wbbench::Replay warm = wbbench::replayWarm(capture);
    row.raw.add(own.ms);
    row.warm.add(warm.ms);
    failed += own.failed + warm.failed;
  }
  row.note =
      QStringLiteral("%1 rows; first painted at %2 ms; to the end %3 ms; peak %4 MB")
          .arg(shownRows)
          .arg(firstPaint.median(), 0, 'f', 1)
          .arg(scrolls.isEmpty() ? QStringLiteral("-") : QString::number(scrolls.median(), 'f', 1))
          .arg(peakMb(), 0, 'f', 0);
  if (failed) row.note += QStringLiteral("; raw: %1 statements refused").arg(failed);
  wbbench::printRow(row);
  if (printStatements)
    std::printf("\nstatements of %s:\n%s\n\n", qPrintable(row.action),
                qPrintable(wbbench::describe(capture)));
}

// Every statistic in a process of its own, so that each peak is its own.
void benchSize(const QString& program, const QString& folder, int patients, int runs) {
  for (int g = 0; g < int(StatisticCaptions().size()); ++g)
    for (int i = 0; i < int(StatisticCaptions()[g].size()); ++i) {
      QProcess one;
      one.setProcessChannelMode(QProcess::ForwardedOutputChannel);
      QStringList args{QStringLiteral("--one"),   folder,
                       QString::number(patients), QString::number(g),
                       QString::number(i),        QString::number(runs)};
      if (printStatements) args << QStringLiteral("--statements");
      one.start(program, args);
      if (!one.waitForFinished(-1) || one.exitCode() != 0)
        std::printf("| %s | %s | failed | | | | | | | |\n", qPrintable(wbbench::sizeText(patients)),
                    StatisticCaptions()[g][i]);
      std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InstallProgramLook();
  InitGlobals();
  // As the program does: a fixture of an older schema gets its indexes on its first open.
  InstallDatabaseSchema();
  QStringList args = QCoreApplication::arguments().mid(1);
  printStatements = args.removeAll(QStringLiteral("--statements")) > 0;
  if (args.size() == 6 && args.at(0) == QLatin1String("--one")) {
    benchOne(args.at(1), args.at(2).toInt(), args.at(3).toInt(), args.at(4).toInt(),
             args.at(5).toInt());
  } else {
    const int runs = std::max(1, args.value(0, QStringLiteral("5")).toInt());
    const QString root = args.value(1, QDir::tempPath());
    const QString small = fixtureFolder(root, 20000, 500000);
    const QString large = fixtureFolder(root, 100000, 2500000);
    std::printf(
        "Statistics from 2012-03-05 to 2013-03-05, %d runs each; peak MB: the highest resident "
        "memory of the process that ran the statistic, from its start (an empty process of this "
        "kind: %.0f MB)\n\n",
        runs, peakMb());
    wbbench::printTableHeader();
    benchSize(QCoreApplication::applicationFilePath(), small, 20000, runs);
    benchSize(QCoreApplication::applicationFilePath(), large, 100000, runs);
  }
  FreeGlobals();
  return 0;
}
