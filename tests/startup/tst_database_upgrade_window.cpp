// The first open of a file that an earlier build wrote: a window says, from
// before the upgrade starts, that the database is being prepared, and its bar
// moves to the end; the window is gone once the file is ready.
#include <QApplication>
#include <QProgressBar>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include "platform/db/database.h"
#include "schema/schema.h"
#include "startup/database_upgrade_window.h"
#include "startup/start_program.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// What the user saw of the upgrade window: its bar's value at every paint.
class Watch : public QObject {
 public:
  Watch() { qApp->installEventFilter(this); }
  ~Watch() override { qApp->removeEventFilter(this); }
  QList<int> painted;
  bool shownAtNone = false;  // the window shown with its bar at the start

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* bar = qobject_cast<QProgressBar*>(object);
    if (event->type() == QEvent::Paint && bar && bar->window()->isVisible() &&
        bar->window()->objectName() == QLatin1String("DatabaseUpgradeWindow")) {
      if (painted.isEmpty()) shownAtNone = bar->value() == 0;
      painted << bar->value();
    }
    return false;
  }
};

// Makes the main file of `p` what an earlier build left: without some of the
// later indexes and at version 0.
void makeOlder(TestProgram& p, const QStringList& indexes) {
  wb::Database& db = p.mainDb();
  for (const QString& index : indexes) QVERIFY(db.exec("DROP INDEX " + index));
  QVERIFY(db.exec("PRAGMA user_version=0"));
  db.close();
  wb::Database::closeAllOn(p.mainPath());
}

}  // namespace

class TstDatabaseUpgradeWindow : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void olderFileShowsItsUpgrade() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    // A chart of some length under a form of its days an earlier build left,
    // without the indexes that came later.
    QVERIFY(
        db.exec("INSERT INTO 体温单 (检索, 日期, 时刻) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 20000) SELECT '张三' || (i % 50), '2013-3-' || (i % "
                "28 + 1), "
                "'上4' FROM n"));
    const QStringList later = {"体温单_时刻检索", "体温单_日期", "操作日志_时间住院号"};
    makeOlder(p, later);

    Watch watch;
    wb::Database opened;
    QVERIFY(opened.open(p.mainPath()));
    QVERIFY(watch.shownAtNone);
    QVERIFY(std::is_sorted(watch.painted.cbegin(), watch.painted.cend()));
    const QSet<int> between(watch.painted.cbegin(), watch.painted.cend());
    QVERIFY2(std::count_if(between.cbegin(), between.cend(),
                           [](int v) { return v > 0 && v < 1000; }) >= 3,
             qPrintable(QString::number(between.size())));
    QCOMPARE(watch.painted.last(), 1000);
    // Ready: the window and the wait cursor are gone, the file is of this version.
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY(w->objectName() != QLatin1String("DatabaseUpgradeWindow"));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(opened.scalar("PRAGMA user_version").toInt(), wb::schema::kSchemaVersion);
    for (const QString& index : later)
      QCOMPARE(opened.scalar("SELECT count(*) FROM sqlite_master WHERE name=?", {index}).toInt(),
               1);
    QCOMPARE(
        opened.scalar("SELECT count(*) FROM 体温单 WHERE 日期 LIKE '2013-03-__ 00:00:00'").toInt(),
        20000);

    // A file of this version opens without it.
    opened.close();
    wb::Database::closeAllOn(p.mainPath());
    watch.painted.clear();
    QVERIFY(opened.open(p.mainPath()));
    QVERIFY(watch.painted.isEmpty());
  }

  // The upgrade runs beside the window's thread: while a step of it goes on,
  // that thread handles its events (a timer here) and paints the progress the
  // step has reported so far. Were the step to hold the thread, no timer
  // would fire until it ended, and the step gives up after a while.
  void windowThreadGoesOnDuringAStep() {
    TestProgram p;
    makeOlder(p, {"体温单_日期"});
    Watch watch;
    std::atomic<bool> stepWaits{false};
    QSemaphore stepMayEnd;
    bool releasedWhilePainted = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!stepWaits || watch.painted.isEmpty() || watch.painted.last() < 475) return;
      releasedWhilePainted = true;
      stepMayEnd.release();
    });
    timer.start(10);
    wb::Database::setSchema({wb::schema::kSchemaVersion,
                             [&](wb::Database& db, int fromVersion) {
                               // Half done, and busy until the window's thread has shown it.
                               ShowDatabaseUpgradeDone(0.5);
                               stepWaits = true;
                               return stepMayEnd.tryAcquire(1, 10000) &&
                                      wb::schema::upgradeWithProgress(db, fromVersion,
                                                                      ShowDatabaseUpgradeDone);
                             },
                             {},
                             ShowDatabaseUpgrade});
    wb::Database opened;
    const bool open = opened.open(p.mainPath());
    InstallDatabaseSchema();
    QVERIFY(open);
    QVERIFY(releasedWhilePainted);
    QVERIFY(watch.shownAtNone);
    QCOMPARE(watch.painted.last(), 1000);
    QCOMPARE(opened.scalar("PRAGMA user_version").toInt(), wb::schema::kSchemaVersion);
  }
};

QTEST_MAIN(TstDatabaseUpgradeWindow)
#include "tst_database_upgrade_window.moc"
