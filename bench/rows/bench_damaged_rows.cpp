// Random damaged rows against every reading path, for as long as it is let run:
// each round copies a small ward, writes one hostile kind into a random share
// of the cells of every table and walks the windows that only read. Build it
// with -DWARDBOOK_SANITIZE=ON to catch memory errors and undefined behaviour;
// a crash ends the tool, and the round's seed printed before it repeats it.
//
// Usage: bench_damaged_rows [MINUTES [SEED]]   (default 5 minutes, seed from the clock)
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

#include "tests/support/row_trial.h"
#include "tests/support/test_program.h"

using namespace wbtest::rows;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const double minutes = argc > 1 ? std::atof(argv[1]) : 5;
  quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10))
                          : quint32(QDateTime::currentMSecsSinceEpoch());
  QTemporaryDir ward;
  QString error;
  if (!makeWard(ward.path(), &error)) {
    std::fprintf(stderr, "bench_damaged_rows: %s\n", qPrintable(error));
    return 1;
  }
  const QVector<Hostile> kinds = hostileValues();
  QElapsedTimer clock;
  clock.start();
  int rounds = 0, faulty = 0;
  while (clock.elapsed() < minutes * 60000) {
    std::mt19937 rng(seed);
    const Hostile& hostile = kinds.at(int(rng() % kinds.size()));
    const int share = 2 + int(rng() % 8);  // one cell in `share`
    const quint32 cells = rng();
    std::printf("round %d seed %u: %s in one cell of %d\n", rounds, seed, qPrintable(hostile.name),
                share);
    std::fflush(stdout);
    {
      wbtest::TestProgram p(false);
      for (const char* file : {"/dzbl.mdb", "/fwqdz.mdb"})
        QFile::copy(ward.path() + file, p.folder() + file);
      const int written = damage(p.folder(), [&](int t, int r, int c) -> const Hostile* {
        return std::minstd_rand(cells ^ quint32(t * 7919 + r * 104729 + c))() % share == 0
                   ? &hostile
                   : nullptr;
      });
      const WalkReport report = walk(p.folder());
      std::printf("  %d cells, %d steps, %d shown\n", written, report.steps,
                  int(report.shown.size()));
      for (const QString& fault : report.faults) std::printf("  FAULT %s\n", qPrintable(fault));
      if (!report.faults.isEmpty()) ++faulty;
    }
    ++rounds;
    seed = std::mt19937(seed)();
  }
  std::printf("%d rounds, %d with faults, %.1f s\n", rounds, faulty, clock.elapsed() / 1000.0);
  return faulty ? 1 : 0;
}
