// Database files in a folder shared over the network use the rollback journal
// and keep the busy wait; on a local disk they use the write-ahead log.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "platform/db/database.h"
#include "platform/db/journal.h"

class TstJournal : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  int n_ = 0;

  // A database file that another computer left in write-ahead mode.
  QString makeFile() {
    const QString path = dir_.filePath(QStringLiteral("db%1.mdb").arg(++n_));
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
      db.setDatabaseName(path);
      db.open();
      QSqlQuery q(db);
      q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
      q.exec(QStringLiteral("CREATE TABLE t (x)"));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
    return path;
  }

 private Q_SLOTS:
  void cleanup() { wb::setNetworkFileSystemOverride(std::nullopt); }

  void journalFollowsTheFileSystem_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("journal");
    QTest::newRow("local disk") << false << "wal";
    QTest::newRow("network folder") << true << "delete";
  }
  void journalFollowsTheFileSystem() {
    QFETCH(bool, network);
    QFETCH(QString, journal);
    wb::setNetworkFileSystemOverride(network);
    const QString path = makeFile();
    wb::Database a, b;
    QVERIFY(a.open(path));
    QVERIFY(b.open(path));
    QCOMPARE(a.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), journal);
    QCOMPARE(b.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), journal);
    QCOMPARE(a.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
    QVERIFY(a.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    QVERIFY(b.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    QCOMPARE(a.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    QCOMPARE(QFile::exists(path + QStringLiteral("-wal")), !network);
  }

  // A file still held in write-ahead mode by another connection is not written
  // over the network alongside it.
  void networkFileHeldInWalModeIsNotOpened() {
    const QString path = makeFile();
    wb::Database local;
    QVERIFY(local.open(path));
    wb::Query reading = local.query(QStringLiteral("SELECT * FROM t"));
    QVERIFY(reading.ok());
    wb::setNetworkFileSystemOverride(true);
    wb::Database shared;
    QVERIFY(!shared.open(path));
    QVERIFY(!shared.lastError().isEmpty());
  }
};

QTEST_MAIN(TstJournal)
#include "tst_journal.moc"
