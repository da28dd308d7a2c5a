// The first open of a file that an earlier build wrote: a window says, from
// before the upgrade starts, that the database is being prepared, and its bar
// moves to the end; the window is gone once the file is ready.
#include <QApplication>
#include <QProgressBar>
#include <QSet>
#include <QTest>

#include <algorithm>

#include "platform/db/database.h"
#include "schema/schema.h"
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
    for (const QString& index : later) QVERIFY(db.exec("DROP INDEX " + index));
    QVERIFY(db.exec("PRAGMA user_version=0"));
    db.close();
    wb::Database::closeAllOn(p.mainPath());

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
};

QTEST_MAIN(TstDatabaseUpgradeWindow)
#include "tst_database_upgrade_window.moc"
