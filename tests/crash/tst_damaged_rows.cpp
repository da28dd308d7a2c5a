// Rows damaged by another tool, a disk fault or an older program, read through
// every window that only reads: each hostile value in a spread of columns of
// every table, a walk that must end sanely and change nothing in either file.
// bench/rows runs the same walk over random damages for as long as it is let.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/row_trial.h"
#include "tests/support/test_program.h"

using namespace wbtest::rows;

class TstDamagedRows : public QObject {
  Q_OBJECT
  QTemporaryDir ward_;

 private Q_SLOTS:
  void initTestCase() {
    QString error;
    QVERIFY2(makeWard(ward_.path(), &error), qPrintable(error));
  }

  // Each walk damages a third of the cells of every row but the first, each
  // cell with another kind of value, so that every column meets most kinds
  // over the three walks.
  void readingPathsSurviveDamagedRows_data() {
    QTest::addColumn<int>("third");
    QTest::newRow("first third") << 0;
    QTest::newRow("second third") << 1;
    QTest::newRow("last third") << 2;
  }
  void readingPathsSurviveDamagedRows() {
    QFETCH(int, third);
    wbtest::TestProgram p(false);
    for (const char* file : {"/dzbl.mdb", "/fwqdz.mdb"})
      QVERIFY(QFile::copy(ward_.path() + file, p.folder() + file));
    const QVector<Hostile> kinds = hostileValues();
    const int written = damage(p.folder(), [&](int t, int r, int c) -> const Hostile* {
      if ((t + r + c) % 3 != third) return nullptr;
      return &kinds.at((t * 7 + r * 3 + c + third) % kinds.size());
    });
    QVERIFY(written > 0);
    const WalkReport report = walk(p.folder());
    for (const QString& text : report.shown) qInfo("shown: %s", qPrintable(text.left(200)));
    QVERIFY2(report.faults.isEmpty(), qPrintable(report.faults.join('\n')));
    QVERIFY(report.steps > 50);
  }
};

QTEST_MAIN(TstDamagedRows)
#include "tst_damaged_rows.moc"
