// Database files in a folder shared over the network use the rollback journal
// and keep the busy wait; on a local disk they use the write-ahead log. The
// folder that counts is the real file's, and a file once opened over the
// network keeps the rollback journal for every program, the file server's own
// included.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/db/backup.h"
#include "platform/db/database.h"
#include "platform/db/journal.h"

class TstJournal : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;
  // The folder that the file system override calls a network folder, as the
  // other computers see it; the file server's own program sees it as local.
  QString net_;
  bool onFileServer_ = false;

  QString at(const QString& relative) const { return dir_->filePath(relative); }

  // A database file: left in write-ahead mode by a program on this disk, or
  // as shipped (rollback journal, never opened over the network); `marked` as
  // a file once opened over the network is.
  static void makeFile(const QString& path, bool wal, bool marked = false) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
      db.setDatabaseName(path);
      QVERIFY(db.open());
      QSqlQuery q(db);
      if (wal) QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
      if (marked)
        QVERIFY(q.exec(QStringLiteral("PRAGMA application_id=%1").arg(wb::kOpenedOverNetworkMark)));
      QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x)")));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
  }

  // The file's own header: 2 in write-ahead mode, 1 with the rollback journal.
  // Read through a descriptor that stays open: closing one would drop the
  // locks that the units of this process hold on the file.
  static int headerMode(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    static std::vector<int> kept;
    kept.push_back(fd);
    char header[20] = {};
    return ::pread(fd, header, sizeof header, 0) == sizeof header ? header[18] : -1;
  }

  static QString journalOf(wb::Database& db) {
    return db.scalar(QStringLiteral("PRAGMA journal_mode")).toString();
  }

  // Lets go of every file as the program does between actions.
  static void idle(const QString& path) {
    wb::Database::closeAllOn(path);
    wb::Database::waitForIdleWork();
  }

 private Q_SLOTS:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("net")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("local")));
    net_ = QDir(at(QStringLiteral("net"))).canonicalPath();
    onFileServer_ = false;
    wb::setNetworkFileSystemOverride([this](const QString& folder) {
      return !onFileServer_ && (folder == net_ || folder.startsWith(net_ + QLatin1Char('/')));
    });
  }
  void cleanup() {
    QCoreApplication::processEvents();
    wb::Database::waitForIdleWork();
    wb::setNetworkFileSystemOverride({});
  }

  // The journal follows where the file really lies, through a link to the
  // file or to a folder on its way; a file once opened over the network keeps
  // the rollback journal on a local disk too, even where a tool has put it in
  // write-ahead mode. On a local disk it is decided by the first write.
  void journalFollowsTheRealFile_data() {
    QTest::addColumn<QString>("file");    // where the file lies
    QTest::addColumn<QString>("link");    // a link to it, or to its folder, opened instead
    QTest::addColumn<QString>("target");  // what the link leads to
    QTest::addColumn<bool>("wal");        // left in write-ahead mode
    QTest::addColumn<bool>("marked");     // marked as opened over the network
    QTest::addColumn<QString>("journal");
    auto row = [](const char* name, const char* file, const char* link, const char* target,
                  bool wal, const char* journal, bool marked = false) {
      QTest::newRow(name) << QString(file) << QString(link) << QString(target) << wal << marked
                          << QString(journal);
    };
    row("local disk, as shipped", "local/db.mdb", "", "", false, "wal");
    row("local disk, in write-ahead mode", "local/db.mdb", "", "", true, "wal");
    row("network folder, as shipped", "net/db.mdb", "", "", false, "delete");
    row("network folder, in write-ahead mode", "net/db.mdb", "", "", true, "delete");
    row("link into a network folder", "net/db.mdb", "local/db.mdb", "net/db.mdb", true, "delete");
    row("folder linked into a network folder", "net/db.mdb", "local/ward", "net", true, "delete");
    row("link from a network folder to a local disk", "local/db.mdb", "net/db.mdb", "local/db.mdb",
        true, "wal");
    row("local disk, marked, put in write-ahead mode by a tool", "local/db.mdb", "", "", true,
        "delete", true);
  }
  void journalFollowsTheRealFile() {
    QFETCH(QString, file);
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, wal);
    QFETCH(bool, marked);
    QFETCH(QString, journal);
    makeFile(at(file), wal, marked);
    QString opened = at(file);
    if (!link.isEmpty()) {
      QVERIFY(QFile::link(at(target), at(link)));
      opened =
          link.endsWith(QLatin1String(".mdb")) ? at(link) : at(link + QStringLiteral("/db.mdb"));
    }
    const bool network = journal == QLatin1String("delete");
    const int left = headerMode(at(file));
    wb::Database a, b;
    QVERIFY2(a.open(opened), qPrintable(a.lastError()));
    QVERIFY(b.open(opened));
    // Only read, a file on a local disk keeps the journal it has (the program
    // may never write it); one shared over the network leaves write-ahead
    // mode before anything reads it.
    QCOMPARE(a.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    QCOMPARE(headerMode(at(file)), network ? 1 : left);
    QVERIFY(a.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    QVERIFY(b.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    QCOMPARE(journalOf(a), journal);
    QCOMPARE(journalOf(b), journal);
    QCOMPARE(headerMode(at(file)), network ? 1 : 2);
    QCOMPARE(a.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
    QCOMPARE(
        a.scalar(QStringLiteral("PRAGMA application_id")).toInt() == wb::kOpenedOverNetworkMark,
        network);
    QCOMPARE(a.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    // The log lies beside the real file, never beside a link.
    QCOMPARE(QFile::exists(at(file) + QStringLiteral("-wal")), !network);
    QVERIFY(!QFile::exists(opened + QStringLiteral("-wal")) || opened == at(file));
  }

  // The program on the file server opens the shared file from its own disk:
  // it keeps the rollback journal that the other computers use, and so do the
  // file's copies; the computers that hold it open stay out of write-ahead mode.
  void fileOpenedOverNetworkKeepsTheRollbackJournal() {
    const QString path = at(QStringLiteral("net/db.mdb"));
    makeFile(path, false);
    wb::Database computer;
    QVERIFY(computer.open(path));
    QVERIFY(computer.exec(QStringLiteral("INSERT INTO t VALUES (1)")));

    onFileServer_ = true;
    wb::Database server;
    QVERIFY(server.open(path));
    QCOMPARE(journalOf(server), QStringLiteral("delete"));
    QVERIFY(server.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    QVERIFY(computer.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
    QCOMPARE(journalOf(computer), QStringLiteral("delete"));
    QCOMPARE(computer.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QCOMPARE(headerMode(path), 1);

    // Later, alone on the file, and on a copy of it.
    idle(path);
    QVERIFY(server.open(path));
    QCOMPARE(journalOf(server), QStringLiteral("delete"));
    const QString copy = at(QStringLiteral("local/copy.mdb"));
    QString error;
    QVERIFY2(wb::copyDatabase(path, copy, {}, &error), qPrintable(error));
    wb::Database copied;
    QVERIFY(copied.open(copy));
    QCOMPARE(journalOf(copied), QStringLiteral("delete"));
    QCOMPARE(headerMode(path), 1);
    QCOMPARE(headerMode(copy), 1);
  }

  // A file that a program on the file server holds in write-ahead mode is
  // neither switched under it nor written alongside it over the network; once
  // the program has let go, the next open from the network puts the file in
  // the rollback journal for good.
  void networkOpenWaitsForWriteAheadHolders() {
    const QString path = at(QStringLiteral("net/db.mdb"));
    makeFile(path, true);
    onFileServer_ = true;
    wb::Database server;
    QVERIFY(server.open(path));
    wb::Query reading = server.query(QStringLiteral("SELECT * FROM t"));
    QVERIFY(reading.ok());

    onFileServer_ = false;
    wb::Database computer;
    QVERIFY(!computer.open(path));
    QVERIFY(!computer.lastError().isEmpty());
    QCOMPARE(journalOf(server), QStringLiteral("wal"));
    QVERIFY(server.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    QCOMPARE(headerMode(path), 2);

    reading = wb::Query();
    idle(path);
    QVERIFY2(computer.open(path), qPrintable(computer.lastError()));
    QCOMPARE(journalOf(computer), QStringLiteral("delete"));
    QCOMPARE(computer.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    onFileServer_ = true;
    QVERIFY(server.open(path));
    QCOMPARE(journalOf(server), QStringLiteral("delete"));
  }
};

QTEST_MAIN(TstJournal)
#include "tst_journal.moc"
