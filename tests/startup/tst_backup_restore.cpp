// 数据备份 and 数据还原 against the files they must never harm: the program's own
// databases as a backup target, a restored file that carries schema objects of
// its own, copies left behind by an interrupted run, and who may read a copy.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/backup.h"
#include "platform/db/journal.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// Runs statements on a file through a connection of its own (as another
// program would), which waits `waitMs` for another connection's lock.
bool runOn(const QString& path, const QStringList& statements, int waitMs = 5000) {
  bool ok = true;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(waitMs));
    ok = db.open();
    for (const QString& sql : statements) {
      QSqlQuery q(db);
      if (ok && !q.exec(sql)) ok = false;
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("other"));
  return ok;
}

int mode(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// What a refused restore says: the failure, then why (lines as the dialog shows them).
QString refused(const char* why) {
  return QStringLiteral("数据库还原失败！\n\n") + QString::fromUtf8(why);
}
const char* const kNotOurs = "所选文件不是本程序的数据库。";
const char* const kDamaged = "所选数据库文件已损坏。";
const char* const kForeign = "所选数据库含有不属于本程序的表、索引、视图或触发器。";
const char* const kNewer = "所选数据库由较新版本的程序写成，本程序不能使用。";
const char* const kInvalidVersion = "所选数据库的版本号无效，不是本程序写成的数据库。";
const char* const kLiveFile = "所选文件就是本程序正在使用的数据库。";
const char* const kInUse = "数据库正被其他程序使用，请稍后再试。";

// Restores `backup` over the program's database through the menu, as the user
// does, and returns what the user is told.
QString restoreFrom(TestProgram& p, const QString& backup) {
  p.dialogs().chooseFile("open", backup);
  p.dialogs().message(QMessageBox::Ok);
  p.dialogs().confirmOk();
  OnHelpMenuDataRestoreSelected();
  return p.dialogs().texts().value(p.dialogs().texts().size() - 1);
}

// A backup of the program's database as it is now, beside it; "" when none could be made.
QString backUp(TestProgram& p) {
  const QString path = p.folder() + "/backup.mdb";
  QString error;
  return wb::copyDatabase(p.mainPath(), path, {}, &error) ? path : QString();
}

// Opens the file once as a computer does from a network folder: from then on
// it carries the mark and keeps the rollback journal for every program.
bool openOverNetwork(const QString& path) {
  wb::Database::closeAllOn(path);
  wb::setNetworkFileSystemOverride([](const QString&) { return true; });
  bool opened = false;
  {
    wb::Database db;
    opened = db.open(path);
  }
  wb::Database::closeAllOn(path);
  wb::setNetworkFileSystemOverride({});
  return opened;
}

bool marked(const QString& path) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mark"));
  db.setDatabaseName(path);
  bool is = false;
  if (db.open()) {
    QSqlQuery q(db);
    is = q.exec("PRAGMA application_id") && q.next() &&
         q.value(0).toInt() == wb::kOpenedOverNetworkMark;
  }
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("mark"));
  return is;
}

// The journal mode in which the program, on this disk, writes the file.
QString journalOpenedLocally(const QString& path) {
  wb::Database db;
  return db.open(path) && db.exec("DELETE FROM 在院病人 WHERE 0")
             ? db.scalar("PRAGMA journal_mode").toString()
             : QString();
}

QString departments(const QString& path) {
  wb::Database db;
  return db.open(path)
             ? db.scalar("SELECT group_concat(科室) FROM (SELECT 科室 FROM 科室 ORDER BY 科室)")
                   .toString()
             : QString("not opened");
}

// Changes one byte run of `from` into `to` within page `page` (1-based) of the
// file at `path`, as a fault of the disk would.
bool damagePage(const QString& path, int page, const QByteArray& from, const QByteArray& to) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = f.readAll();
  const int size = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
  const qsizetype at = bytes.mid(qsizetype(page - 1) * size, size).indexOf(from);
  if (at < 0) return false;
  f.seek(qsizetype(page - 1) * size + at);
  return f.write(to) == to.size();
}

QString leftOver(const QString& folder, const QString& name, const char* suffix = "") {
  const QString path = folder + QStringLiteral("/.") + name +
                       QStringLiteral(".0123456789abcdef0123456789abcdef.tmp") +
                       QLatin1String(suffix);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("a copy of every record");
  return path;
}

}  // namespace

class TstBackupRestore : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void backupNeverReplacesTheProgramsOwnFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("the format database") << "format";
    QTest::newRow("another spelling of the main database") << "spelling";
    QTest::newRow("a link to the main database") << "link";
    QTest::newRow("a second name of the format database") << "hardlink";
    QTest::newRow("a link to the main database's log") << "wal";
    QTest::newRow("the main database as a folder") << "slash";
    QTest::newRow("a pipe") << "pipe";
  }
  void backupNeverReplacesTheProgramsOwnFiles() {
    QFETCH(QString, kind);
    TestProgram p;
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (1, '张三')");
    const int templates = p.formatDb().scalar("SELECT count(*) FROM 基础模板").toInt();
    QVERIFY(templates > 0);
    QDir().mkpath(p.folder() + "/out");
    QString target;
    if (kind == "format") target = p.formatPath();
    if (kind == "spelling") target = p.folder() + "/out/../dzbl.mdb";
    if (kind == "link") {
      target = p.folder() + "/out/copy.mdb";
      QVERIFY(QFile::link(p.mainPath(), target));
    }
    if (kind == "hardlink") {
      target = p.folder() + "/out/second.mdb";
      QCOMPARE(::link(QFile::encodeName(p.formatPath()).constData(),
                      QFile::encodeName(target).constData()),
               0);
    }
    if (kind == "wal") {
      QVERIFY(QFileInfo::exists(p.mainPath() + "-wal"));
      target = p.folder() + "/out/log.mdb";
      QVERIFY(QFile::link(p.mainPath() + "-wal", target));
    }
    if (kind == "slash") target = p.mainPath() + "/";
    if (kind == "pipe") {
      target = p.folder() + "/out/pipe.mdb";
      QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    p.dialogs().chooseFile("save", target);
    p.dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    QCOMPARE(p.dialogs().texts().last(), QString("数据库备份失败！"));
    struct stat st {};
    if (kind == "pipe")
      QVERIFY(::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    WB_VERIFY_DIALOGS(p);

    // Both files keep what they held.
    p.formatDb().close();
    p.mainDb().close();
    wb::Database format, main;
    QVERIFY(format.open(p.formatPath()));
    QCOMPARE(format.scalar("SELECT count(*) FROM 基础模板").toInt(), templates);
    QCOMPARE(format.scalar("SELECT count(*) FROM sqlite_master WHERE name='在院病人'").toInt(), 0);
    QVERIFY(main.open(p.mainPath()));
    QCOMPARE(main.scalar("SELECT group_concat(姓名) FROM 在院病人").toString(), QString("张三"));
    QCOMPARE(main.scalar("PRAGMA integrity_check").toString(), QString("ok"));
  }

  // A change still held in the log, because another program reads the file,
  // is never thrown away with the log: the restore is refused and the file
  // keeps the change.
  void restoreKeepsALogThatAnotherReaderHolds() {
    TestProgram p;
    const QString backup = backUp(p);
    QVERIFY(!backup.isEmpty());
    // The file is in write-ahead mode from the program's first write on.
    QVERIFY(p.mainDb().exec("DELETE FROM 在院病人 WHERE 0"));
    QCOMPARE(p.mainDb().scalar("PRAGMA journal_mode").toString(), QString("wal"));
    {
      QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
      reader.setDatabaseName(p.mainPath());
      QVERIFY(reader.open());
      QSqlQuery q(reader);
      QVERIFY(q.exec("BEGIN"));
      QVERIFY(q.exec("SELECT count(*) FROM 在院病人") && q.next());
      QVERIFY(p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (1, '张三')"));
      QString error;
      QVERIFY(!wb::restoreDatabase(backup, p.mainPath(), MainDatabaseRules(), &error));
      q.exec("ROLLBACK");
      q = QSqlQuery();
      reader.close();
    }
    QSqlDatabase::removeDatabase("reader");
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT 姓名 FROM 在院病人 WHERE 编号=1").toString(), QString("张三"));
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
  }

  // Another program that holds the live file keeps it, with what it wrote: in
  // write-ahead mode with changes still in its log, or reading a file of the
  // rollback journal (one opened over the network) in a transaction. The
  // restore is refused as in use, and the other program's log, its index and
  // its rows stay in its use. Once it has been stopped dead (its log left
  // behind, no one's), the restore goes through: that log goes into the old
  // file and away with it, never into the restored one, and the restored file
  // keeps the live file's journal mode.
  void restoreLeavesAFileAnotherProgramHolds_data() {
    QTest::addColumn<bool>("overNetwork");
    QTest::addColumn<QStringList>("hold");   // what the other program does first
    QTest::addColumn<QStringList>("after");  // and after the refused restore
    QTest::newRow("holding its log with changes in it")
        << false << QStringList{"open", "write 外科"} << QStringList{"write 儿科"};
    QTest::newRow("reading the file in the rollback journal")
        << true << QStringList{"open rollback", "write 外科", "begin"}
        << QStringList{"write 儿科", "commit"};
  }
  void restoreLeavesAFileAnotherProgramHolds() {
    QFETCH(bool, overNetwork);
    QFETCH(QStringList, hold);
    QFETCH(QStringList, after);
    TestProgram p;
    p.addDepartment("内科");
    const QString backup = backUp(p);
    QVERIFY(!backup.isEmpty());
    wb::Database::closeAllOn(p.mainPath());
    if (overNetwork) QVERIFY(openOverNetwork(p.mainPath()));
    const QString wal = p.mainPath() + "-wal";
    const QString shm = p.mainPath() + "-shm";
    {
      wbtest::OtherProgram other(p.mainPath());
      for (const QString& line : hold) QVERIFY2(other.tell(line), qPrintable(line));
      QCOMPARE(QFileInfo(wal).size() > 0, !overNetwork);

      QCOMPARE(restoreFrom(p, backup), refused(kInUse));
      WB_VERIFY_DIALOGS(p);
      QCOMPARE(QFileInfo(wal).size() > 0, !overNetwork);
      QCOMPARE(QFile::exists(shm), !overNetwork);
      // The program reads what the other one wrote, then and afterwards: both
      // still share one log and one index.
      wb::Database db;
      QVERIFY(db.open(p.mainPath()));
      QCOMPARE(db.scalar("SELECT group_concat(科室) FROM 科室").toString(), QString("内科,外科"));
      for (const QString& line : after) QVERIFY2(other.tell(line), qPrintable(line));
      QCOMPARE(db.scalar("SELECT count(*) FROM 科室 WHERE 科室='儿科'").toInt(), 1);
      db.close();
      wb::Database::closeAllOn(p.mainPath());
      other.kill();
    }
    QCOMPARE(QFileInfo(wal).size() > 0, !overNetwork);

    QCOMPARE(restoreFrom(p, backup), QString("数据库还原成功！"));
    WB_VERIFY_DIALOGS(p);
    QVERIFY(!QFile::exists(wal));
    QCOMPARE(departments(p.mainPath()), QString("内科"));
    QCOMPARE(marked(p.mainPath()), overNetwork);
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
  }

  // From the moment the old file's journals are settled until the copy has
  // taken its name, the restore holds the old file for itself: another
  // connection's write meanwhile waits and fails, never lost with the old file.
  void restoreHoldsTheOldFileUntilTheCopyIsInPlace_data() {
    QTest::addColumn<bool>("overNetwork");
    QTest::newRow("write-ahead log") << false;
    QTest::newRow("rollback journal") << true;
  }
  void restoreHoldsTheOldFileUntilTheCopyIsInPlace() {
    QFETCH(bool, overNetwork);
    TestProgram p;
    p.addDepartment("内科");
    const QString backup = backUp(p);
    QVERIFY(!backup.isEmpty());
    if (overNetwork) QVERIFY(openOverNetwork(p.mainPath()));
    int held = 0;
    wb::setRestoreLiveHeldHook([&] {
      ++held;
      QVERIFY(!QFile::exists(p.mainPath() + "-wal"));
      QVERIFY(!QFile::exists(p.mainPath() + "-shm"));
      QVERIFY(!runOn(p.mainPath(), {"INSERT INTO 科室 (科室) VALUES ('外科')"}, 100));
    });
    const QString said = restoreFrom(p, backup);
    wb::setRestoreLiveHeldHook({});
    QCOMPARE(held, 1);
    QCOMPARE(said, QString("数据库还原成功！"));
    WB_VERIFY_DIALOGS(p);
    QCOMPARE(departments(p.mainPath()), QString("内科"));
  }

  // A live file that SQLite cannot read at all (the very case for a restore)
  // is replaced. A log of a file that is gone has no file through which
  // SQLite could settle it, and a program may still write to it (one that
  // held the file as it was deleted); put beside the restored copy it would
  // be played into the copy: it stays, and no copy is put in its way.
  void restoreOverAFileSQLiteCannotOpen_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("no database any more") << "damaged"
                                          << "数据库还原成功！";
    QTest::newRow("gone, its log left") << "gone" << refused(kInUse);
  }
  void restoreOverAFileSQLiteCannotOpen() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    TestProgram p;
    p.addDepartment("内科");
    const QString backup = backUp(p);
    QVERIFY(!backup.isEmpty());
    wb::Database::closeAllOn(p.mainPath());
    const QString wal = p.mainPath() + "-wal";
    if (kind == "damaged") {
      QFile f(p.mainPath());
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QByteArray("not a database any more").repeated(400));
    } else {
      wbtest::OtherProgram other(p.mainPath());
      QVERIFY(other.tell("open"));
      QVERIFY(other.tell("write 外科"));
      other.kill();
      QVERIFY(QFile::remove(p.mainPath()));
    }
    const qint64 log = QFileInfo(wal).size();
    QCOMPARE(restoreFrom(p, backup), said);
    WB_VERIFY_DIALOGS(p);
    if (kind == "gone") {
      QVERIFY(log > 0);
      QCOMPARE(QFileInfo(wal).size(), log);
      QVERIFY(!QFile::exists(p.mainPath()));
    } else {
      QCOMPARE(departments(p.mainPath()), QString("内科"));
    }
  }

  // The restored file takes the live file's mark: a shared file that any
  // computer has opened over the network keeps the rollback journal for every
  // program, whatever copy it is restored from (an older local backup among
  // them); a backup's own mark stays too.
  void restoredFileKeepsTheLiveFilesMark_data() {
    QTest::addColumn<bool>("liveMarked");
    QTest::addColumn<bool>("backupMarked");
    QTest::addColumn<QString>("journal");  // as the program then opens it on this disk
    QTest::newRow("marked file, local backup") << true << false << "delete";
    QTest::newRow("local file, marked backup") << false << true << "delete";
    QTest::newRow("local file, local backup") << false << false << "wal";
  }
  void restoredFileKeepsTheLiveFilesMark() {
    QFETCH(bool, liveMarked);
    QFETCH(bool, backupMarked);
    QFETCH(QString, journal);
    TestProgram p;
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (1, '旧')");
    const QString backup = backUp(p);
    QVERIFY(!backup.isEmpty());
    if (backupMarked) QVERIFY(openOverNetwork(backup));
    if (liveMarked) QVERIFY(openOverNetwork(p.mainPath()));
    QCOMPARE(marked(backup), backupMarked);
    QCOMPARE(marked(p.mainPath()), liveMarked);
    {
      wb::Database db;
      QVERIFY(db.open(p.mainPath()));
      QVERIFY(db.exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (2, '新')"));
    }

    QCOMPARE(restoreFrom(p, backup), QString("数据库还原成功！"));
    WB_VERIFY_DIALOGS(p);
    QCOMPARE(marked(p.mainPath()), liveMarked || backupMarked);
    QCOMPARE(journalOpenedLocally(p.mainPath()), journal);
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM 在院病人").toString(), QString("旧"));
  }

  // A file with our tables and schema objects of its own, one that lacks one
  // of our tables or views, and one of a newer or an unknown schema version
  // are refused with their reason and the live file stays; one that lacks some
  // of our indexes or is of an older version (an older copy) or carries
  // SQLite's own statistics is ours.
  void restoreAcceptsOnlyOurSchemaObjects_data() {
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("said");
    const QString foreign = refused(kForeign);
    const QString accepted = "数据库还原成功！";
    QTest::newRow("trigger") << QStringList{"CREATE TABLE 抄件 (x)",
                                            "CREATE TRIGGER 抄 AFTER UPDATE ON 用户 BEGIN INSERT "
                                            "INTO 抄件 SELECT 密码 FROM 用户; "
                                            "DELETE FROM 用户 WHERE 编号 <> NEW.编号; END"}
                             << foreign;
    QTest::newRow("trigger on a table of ours alone")
        << QStringList{"CREATE TRIGGER 删 AFTER INSERT ON 操作日志 BEGIN DELETE FROM 用户; END"}
        << foreign;
    QTest::newRow("view") << QStringList{"CREATE VIEW 口令 AS SELECT 用户, 密码 FROM 用户"}
                          << foreign;
    QTest::newRow("table") << QStringList{"CREATE TABLE 其他 (x)"} << foreign;
    QTest::newRow("index on a table of its own")
        << QStringList{"CREATE TABLE 其他 (x UNIQUE)", "CREATE INDEX 其他_x ON 其他 (x)"}
        << foreign;
    // A table or index of ours whose definition is not ours runs its own
    // expressions on every later write (or breaks the writes).
    QTest::newRow("column of its own")
        << QStringList{"ALTER TABLE 用户 ADD COLUMN 外 TEXT"} << foreign;
    QTest::newRow("generated column")
        << QStringList{"ALTER TABLE 用户 ADD COLUMN 摘 AS (substr(密码, 1, 2))"} << foreign;
    QTest::newRow("check")
        << QStringList{"ALTER TABLE 操作日志 ADD COLUMN 查 CHECK (查 IS NOT NULL)"} << foreign;
    QTest::newRow("default that runs")
        << QStringList{"PRAGMA writable_schema=ON",
                       "UPDATE sqlite_master SET sql='CREATE TABLE 备份 (医院名称 TEXT, 备份地址 "
                       "TEXT "
                       "DEFAULT (hex(randomblob(8))))' WHERE name='备份'"}
        << foreign;
    QTest::newRow("index of our name over an expression")
        << QStringList{"DROP INDEX 在院病人_住院号",
                       "CREATE INDEX 在院病人_住院号 ON 在院病人 (length(zeroblob(100000000)))"}
        << foreign;
    // A table of our name whose columns are not ours (another tool's file, a
    // damaged one): every list would fail on it. Our columns have been the same
    // in every version of the file.
    QTest::newRow("table lacking columns")
        << QStringList{"DROP TABLE 在院病人",
                       "CREATE TABLE 在院病人 (编号 INTEGER PRIMARY KEY, 姓名 TEXT)"}
        << foreign;
    QTest::newRow("column dropped")
        << QStringList{"ALTER TABLE 操作日志 DROP COLUMN BZ"} << foreign;
    QTest::newRow("columns in another order")
        << QStringList{"DROP TABLE 备份", "CREATE TABLE 备份 (备份地址 TEXT, 医院名称 TEXT)"}
        << foreign;
    QTest::newRow("virtual table of our name")
        << QStringList{"DROP TABLE 在院病人",
                       "CREATE VIRTUAL TABLE 在院病人 USING fts5(编号, 姓名, 住院号)"}
        << foreign;
    QTest::newRow("virtual table of a module we lack")
        << QStringList{"DROP TABLE 备份", "PRAGMA writable_schema=ON",
                       "INSERT INTO sqlite_master VALUES ('table', '备份', '备份', 0, "
                       "'CREATE VIRTUAL TABLE 备份 USING elsewhere(医院名称, 备份地址)')"}
        << foreign;
    QTest::newRow("older copy without an index")
        << QStringList{"DROP INDEX 在院病人_住院号"} << accepted;
    QTest::newRow("older copy whose log names nothing")
        << QStringList{"DROP INDEX 操作日志_对象", "ALTER TABLE 操作日志 DROP COLUMN BBZY",
                       "ALTER TABLE 操作日志 DROP COLUMN CZDX", "PRAGMA user_version=5"}
        << accepted;
    QTest::newRow("version 5 copy: the log and the chart as they were")
        << QStringList{"DROP INDEX 操作日志_对象", "ALTER TABLE 操作日志 DROP COLUMN BBZY",
                       "ALTER TABLE 操作日志 DROP COLUMN CZDX",
                       "ALTER TABLE 体温单 DROP COLUMN 记录者明细", "PRAGMA user_version=5"}
        << accepted;
    QTest::newRow("older log with a column of its own")
        << QStringList{"DROP INDEX 操作日志_对象", "ALTER TABLE 操作日志 DROP COLUMN BBZY",
                       "PRAGMA user_version=5"}
        << foreign;
    QTest::newRow("statistics") << QStringList{"ANALYZE"} << accepted;
    QTest::newRow("lacking one of our tables")
        << QStringList{"DROP TABLE 住院日志"} << refused(kNotOurs);
    for (const char* view : {"病人查询", "床位查询", "科室查询", "结构查询", "相关病历"})
      QTest::addRow("lacking the view %s", view)
          << QStringList{QString("DROP VIEW ") + view} << refused(kNotOurs);
    QTest::newRow("newer version") << QStringList{"PRAGMA user_version=99"} << refused(kNewer);
    QTest::newRow("negative version")
        << QStringList{"PRAGMA user_version=-5"} << refused(kInvalidVersion);
    QTest::newRow("older version") << QStringList{"PRAGMA user_version=1"} << accepted;
  }
  void restoreAcceptsOnlyOurSchemaObjects() {
    QFETCH(QStringList, change);
    QFETCH(QString, said);
    const bool accepted = said == "数据库还原成功！";
    TestProgram p;
    p.addDepartment("内科");
    p.addUser("王", "1", "内科", {true});
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (1, '旧')");
    const QString saved = p.folder() + "/saved.mdb";
    QString error;
    QVERIFY(wb::copyDatabase(p.mainPath(), saved, {}, &error));
    QVERIFY(runOn(saved, change));
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (2, '新')");

    p.dialogs().chooseFile("open", saved);
    p.dialogs().message(QMessageBox::Ok);
    p.dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    QCOMPARE(p.dialogs().texts().last(), said);
    WB_VERIFY_DIALOGS(p);

    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM (SELECT 姓名 FROM 在院病人 ORDER BY 编号)")
                 .toString(),
             accepted ? QString("旧") : QString("旧,新"));
    // Saves afterwards run nothing but our own statements, on the file as
    // this version has it (an older copy upgraded on its first open).
    QVERIFY(db.exec("UPDATE 用户 SET 密码='x'"));
    QVERIFY(db.exec("INSERT INTO 操作日志 (CZSJ, CZDX) VALUES ('2013-01-01 00:00:00', '病历:1')"));
    QVERIFY(db.exec("INSERT INTO 体温单 (检索, 记录者明细) VALUES ('旧1', '{}')"));
    QCOMPARE(db.scalar("SELECT count(*) FROM 用户").toInt(), 1);
    QCOMPARE(db.scalar("SELECT count(*) FROM sqlite_master WHERE type='trigger' OR name IN "
                       "('抄件', '口令', '其他')")
                 .toInt(),
             0);
    // No temporary copy is left beside the database.
    QCOMPARE(QDir(p.folder()).entryList({".*.tmp*"}, QDir::Files | QDir::Hidden), QStringList());
  }

  // A backup whose accounts hold no system manager would leave the ward with
  // nobody to manage its users and settings: it is refused with the reason,
  // and the live file stays. One without any account keeps the way in of a
  // fresh file (the first account is made then).
  void restoreNeedsAManager_data() {
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<bool>("restored");
    QTest::newRow("a manager among others") << QStringList{} << true;
    QTest::newRow("no manager") << QStringList{"UPDATE 用户 SET XTGL=0"} << false;
    QTest::newRow("no manager, a right of text")
        << QStringList{"UPDATE 用户 SET XTGL='否'"} << false;
    QTest::newRow("a manager's right as the text true")
        << QStringList{"UPDATE 用户 SET XTGL=0", "UPDATE 用户 SET XTGL='True' WHERE 用户='李'"}
        << true;
    QTest::newRow("no account at all") << QStringList{"DELETE FROM 用户"} << true;
  }
  void restoreNeedsAManager() {
    QFETCH(QStringList, change);
    QFETCH(bool, restored);
    TestProgram p;
    p.addDepartment("内科");
    p.addUser("王", "1", "内科", {true});
    p.addUser("李", "2", "内科");
    QVERIFY(p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (1, '旧')"));
    const QString backup = backUp(p);
    QVERIFY(!backup.isEmpty());
    QVERIFY(runOn(backup, change));
    QVERIFY(p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (2, '新')"));
    QCOMPARE(restoreFrom(p, backup),
             restored ? QString("数据库还原成功！")
                      : refused("所选数据库中有用户帐户，但没有一个是系统管理员：还原后将没有人能"
                                "管理用户和系统设置。"));
    WB_VERIFY_DIALOGS(p);
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM (SELECT 姓名 FROM 在院病人 ORDER BY 编号)")
                 .toString(),
             restored ? QString("旧") : QString("旧,新"));
  }

  // At the start, the copies left in the folder of the last backup are
  // removed without waiting for dzbl.mdb (which remembers that folder) while
  // another program holds it: once it is let go, they go.
  void leftOversOfTheLastBackupWaitForNobody() {
    TestProgram p;
    const QString out = p.folder() + "/out";
    QDir().mkpath(out);
    QVERIFY(p.mainDb().exec("UPDATE 备份 SET 备份地址=?", {out + "/周一.mdb"}));
    p.mainDb().close();
    wb::Database::closeAllOn(p.mainPath());
    const QString copy = leftOver(out, "周一.mdb");
    wbtest::OtherProgram other(p.mainPath());
    QVERIFY(other.tell("open rollback"));
    QVERIFY(other.tell("hold"));
    QElapsedTimer took;
    took.start();
    RemoveLeftOverCopies();
    QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(other.tell("close"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(copy), 10000);
  }

  // A source that another program changes after its schema was judged and
  // before it is copied (a trigger added in between) is refused: the copy is
  // judged again.
  void restoreRefusesASourceChangedAfterItsCheck() {
    TestProgram p;
    p.addDepartment("内科");
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (1, '旧')");
    const QString saved = p.folder() + "/saved.mdb";
    QString error;
    QVERIFY(wb::copyDatabase(p.mainPath(), saved, {}, &error));
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (2, '新')");
    int changes = 0;
    wb::setRestoreSourceCheckedHook([&] {
      ++changes;
      QVERIFY(runOn(saved, {"CREATE TRIGGER 删 AFTER INSERT ON 操作日志 BEGIN DELETE FROM 科室; "
                            "END"}));
    });
    p.dialogs().chooseFile("open", saved);
    p.dialogs().message(QMessageBox::Ok);
    p.dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    wb::setRestoreSourceCheckedHook({});
    QCOMPARE(changes, 1);
    QCOMPARE(p.dialogs().texts().last(), refused(kForeign));
    WB_VERIFY_DIALOGS(p);
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM (SELECT 姓名 FROM 在院病人 ORDER BY 编号)")
                 .toString(),
             QString("旧,新"));
    QCOMPARE(db.scalar("SELECT count(*) FROM sqlite_master WHERE type='trigger'").toInt(), 0);
  }

  // A chosen file that is not a plain file, or one whose journal SQLite would
  // wait on for ever, is refused at once; so are a file that is no database, a
  // copy with a damaged page and the live file itself. Each says why, and the
  // live file stays.
  void restoreRefusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder") << "folder" << kNotOurs;
    QTest::newRow("a pipe") << "pipe" << kNotOurs;
    QTest::newRow("a pipe as its journal") << "-journal" << kNotOurs;
    QTest::newRow("a pipe as its log") << "-wal" << kNotOurs;
    QTest::newRow("a text file") << "text" << kNotOurs;
    // An index page whose entry no longer matches its row: SQLite copies it
    // as it is, and only the integrity check of the copy sees it.
    QTest::newRow("a damaged index page") << "damaged" << kDamaged;
    QTest::newRow("the live file") << "live" << kLiveFile;
    QTest::newRow("a link to the live file") << "link" << kLiveFile;
  }
  void restoreRefusesWhatIsNoFile() {
    QFETCH(QString, kind);
    QFETCH(QString, why);
    TestProgram p;
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名, 住院号) VALUES (1, '在', 'ZZ1001')");
    QString chosen = p.folder() + "/chosen.mdb";
    QString error;
    if (kind == "folder") QVERIFY(QDir().mkpath(chosen));
    if (kind == "pipe") QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    if (kind.startsWith('-')) {
      QVERIFY(wb::copyDatabase(p.mainPath(), chosen, {}, &error));
      QCOMPARE(::mkfifo(QFile::encodeName(chosen + kind).constData(), 0600), 0);
    }
    if (kind == "text") {
      QFile f(chosen);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("病历 of another program, not a database at all");
    }
    if (kind == "damaged") {
      QVERIFY(wb::copyDatabase(p.mainPath(), chosen, {}, &error));
      wb::Database copy;
      QVERIFY(copy.open(chosen));
      const int page =
          copy.scalar("SELECT rootpage FROM sqlite_master WHERE name='在院病人_住院号'").toInt();
      copy.close();
      wb::Database::closeAllOn(chosen);
      QVERIFY(!QFileInfo::exists(chosen + "-wal"));
      QVERIFY(damagePage(chosen, page, "ZZ1001", "ZZ1002"));
    }
    if (kind == "live") chosen = p.mainPath();
    if (kind == "link") QVERIFY(QFile::link(p.mainPath(), chosen));
    p.dialogs().chooseFile("open", chosen);
    p.dialogs().message(QMessageBox::Ok);
    p.dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    QCOMPARE(p.dialogs().texts().last(), refused(qPrintable(why)));
    WB_VERIFY_DIALOGS(p);
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM 在院病人").toString(), QString("在"));
  }

  // A copy that a running backup or restore still holds (another copy of the
  // program, here or on another computer of a shared folder) is not a left-over;
  // once its holder has ended (killed) it is.
  void copiesInProgressStay() {
    TestProgram p;
    const QString copy = leftOver(p.folder(), "dzbl.mdb");
    const QString journal = leftOver(p.folder(), "dzbl.mdb", "-journal");
    const QString orphan = leftOver(p.folder(), "周一.mdb", "-journal");
    const int held = ::open(QFile::encodeName(copy).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    QCOMPARE(wb::removeLeftOverCopies(p.folder()), 1);
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(QFileInfo::exists(journal));
    QVERIFY(!QFileInfo::exists(orphan));
    ::close(held);
    QCOMPARE(wb::removeLeftOverCopies(p.folder()), 2);
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(!QFileInfo::exists(journal));
  }

  void leftOversGoAndCopiesAreOwnersOnly() {
    TestProgram p;
    const QString out = p.folder() + "/out";
    QDir().mkpath(out);
    const QStringList atBackup = {leftOver(out, "周一.mdb"), leftOver(out, "周一.mdb", "-journal"),
                                  leftOver(out, "其他.mdb")};
    const QStringList atStart = {leftOver(p.folder(), "dzbl.mdb"),
                                 leftOver(p.folder(), "dzbl.mdb", "-wal")};
    const QStringList others = {out + "/.周一.mdb.keep.tmp", p.folder() + "/.notes.tmp"};
    for (const QString& path : others) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A link of the same naming is not ours to follow.
    const QString outside = p.folder() + "/home/outside.txt";
    QFile(outside).open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(outside, out + "/.x.mdb.0123456789abcdef0123456789abcdef.tmp"));

    // The first backup starts in the default folder, which only its owner may open.
    p.dialogs().expect("save", [&](wbtest::Request& r) {
      return QVariant(r.text == DefaultBackupFolder() ? out + "/周一" : QString());
    });
    p.dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    QCOMPARE(p.dialogs().texts().last(), QString("数据库备份成功！"));
    QCOMPARE(mode(DefaultBackupFolder()), 0700);
    QCOMPARE(mode(out + "/周一.mdb"), 0600);
    for (const QString& path : atBackup) QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString& path : atStart) QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    // At the next start the program's folder and the backup folders are cleared too.
    leftOver(DefaultBackupFolder(), "旧.mdb");
    const QString remembered = leftOver(out, "周二.mdb");
    RemoveLeftOverCopies();
    for (const QString& path : atStart) QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QDir(DefaultBackupFolder())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QVERIFY(!QFileInfo::exists(remembered));
    for (const QString& path : others) QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFileInfo::exists(outside));

    // A restore leaves the live file readable by whom it was readable before.
    QFile::setPermissions(
        p.mainPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString atRestore = leftOver(p.folder(), "dzbl.mdb", "-journal");
    p.dialogs().chooseFile("open", out + "/周一.mdb");
    p.dialogs().message(QMessageBox::Ok);
    p.dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    QCOMPARE(p.dialogs().texts().last(), QString("数据库还原成功！"));
    QCOMPARE(mode(p.mainPath()), 0644);
    QVERIFY(!QFileInfo::exists(atRestore));
    WB_VERIFY_DIALOGS(p);
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstBackupRestore test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_backup_restore.moc"
