// Every statistic over a year, on 20,000 patients with 500,000 log rows and on
// 100,000 patients with 2,500,000 log rows (all within the year), made by the
// ward-database generator in bench/fixture:
//   each statistic, from the 统计 click to the first screen painted     < 1 s
//   peak memory of the process with the largest statistic shown         < 300 MB
// Also timed: scrolling the grid to its last row and painting it.
// Each statistic runs in a process of its own (this program, called with
// --one), so that each peak of memory is that statistic's.
// Usage: bench_statistics [runs] [fixture folder]. The fixtures are made once
// under the folder (default: the system's temporary folder) and kept for later
// runs; delete them by hand. Prints the figures; always exits 0.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>

#include <algorithm>
#include <cstdio>

#include "admin/bar_chart.h"
#include "admin/statistics_window.h"
#include "bench/fixture/ward_fixture.h"
#include "platform/ui/fonts.h"
#include "platform/db/database.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/start_program.h"

namespace {

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double median(QVector<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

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
      root + QStringLiteral("/wardbook-bench-statistics-%1-%2").arg(patients).arg(logRows), o);
}

void paint(StatisticsWindow& w) {
  if (w.grid()->isVisible()) w.grid()->view()->viewport()->repaint();
  else w.chart()->repaint();
}

// One statistic, `runs` times, in this process: prints one line of figures.
void benchOne(const QString& folder, int g, int i, int runs) {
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
  QVector<double> clicks, scrolls;
  int rows = 0;
  for (int run = 0; run < runs; ++run) {
    StatisticsWindow w;
    w.resize(848, 500);
    w.show();
    QApplication::processEvents();
    w.chooseStatistic(g, i);
    w.startDateBox()->setDate(QDate(2012, 3, 5));
    w.endDateBox()->setDate(QDate(2013, 3, 5));
    // The largest list of patients: every name with an L in its initials.
    if (g == 4 && i == 4) w.nameBox()->setText(QStringLiteral("L"));
    paint(w);
    QElapsedTimer t;
    t.start();
    w.OnStatisticsButtonClicked();
    paint(w);
    clicks << msSince(t);
    if (w.grid()->isVisible()) {
      rows = w.grid()->rowCount() - 1;
      t.restart();
      w.grid()->scrollToRow(w.grid()->rowCount() - 1);
      paint(w);
      scrolls << msSince(t);
    } else {
      rows = w.chart()->categoryCount();
    }
  }
  const double click = median(clicks);
  std::printf("%-14s %8d %12.1f %12s %12.0f  %s\n", StatisticCaptions()[g][i], rows, click,
              scrolls.isEmpty() ? "-" : qPrintable(QString::number(median(scrolls), 'f', 1)),
              peakMb(), click < 1000 ? "" : "MISSED (< 1000 ms)");
  std::fflush(stdout);
}

// Every statistic in a process of its own, so that each peak is its own.
void benchSize(const QString& program, int patients, int logRows, int runs, const QString& root) {
  const QString folder = fixtureFolder(root, patients, logRows);
  std::printf(
      "\n%d patients, %d log rows, statistics from 2012-03-05 to 2013-03-05 (median of %d "
      "runs)\n",
      patients, logRows, runs);
  std::printf("%-14s %8s %12s %12s %12s\n", "statistic", "rows", "click ms", "to end ms",
              "peak MB");
  std::fflush(stdout);
  for (int g = 0; g < int(StatisticCaptions().size()); ++g)
    for (int i = 0; i < int(StatisticCaptions()[g].size()); ++i) {
      QProcess one;
      one.setProcessChannelMode(QProcess::ForwardedOutputChannel);
      one.start(program, {QStringLiteral("--one"), folder, QString::number(g), QString::number(i),
                          QString::number(runs)});
      if (!one.waitForFinished(-1) || one.exitCode() != 0)
        std::printf("%-14s failed\n", StatisticCaptions()[g][i]);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
  wb::installFontSubstitutions();
  InitGlobals();
  // As the program does: a fixture of an older schema gets its indexes on its first open.
  InstallDatabaseSchema();
  if (argc == 6 && QByteArray(argv[1]) == "--one") {
    benchOne(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
  } else {
    std::printf(
        "peak MB: the highest resident memory of the process that ran the statistic, "
        "from its start (an empty process of this kind: %.0f MB)\n",
        peakMb());
    benchSize(QCoreApplication::applicationFilePath(), 20000, 500000, runs, root);
    benchSize(QCoreApplication::applicationFilePath(), 100000, 2500000, runs, root);
  }
  FreeGlobals();
  return 0;
}
