// The program's start as main runs it, in a process of its own, on files that
// it must not use as they are: it says what it waits for before it waits,
// never hangs, and leaves a file it only reads or refuses byte for byte as it
// was, with nothing beside it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

#include "tests/support/other_program.h"
#include "tests/support/started_program.h"
#include "tests/support/test_program.h"

using wbtest::StartedProgram;
using wbtest::TestProgram;

namespace {

// Runs statements on a file through a plain connection of the test's own,
// which leaves the file's journal as it is.
bool runOn(const QString& path, const QStringList& statements) {
  bool ok = true;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(path);
    ok = db.open();
    for (const QString& sql : statements) {
      QSqlQuery q(db);
      if (ok && !q.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        ok = false;
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  return ok;
}

QString valueOf(const QString& path, const QString& sql) {
  QString value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(sql) && q.next()) value = q.value(0).toString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  return value;
}

// Overwrites the first page of `table` in the file at `path`.
void damage(const QString& path, const QString& table) {
  const qint64 pageSize = valueOf(path, "PRAGMA page_size").toLongLong();
  const qint64 page =
      valueOf(path, "SELECT rootpage FROM sqlite_master WHERE name='" + table + "'").toLongLong();
  QVERIFY(pageSize > 0 && page > 1);
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.seek((page - 1) * pageSize));
  f.write(QByteArray(int(pageSize), '\xA5'));
}

// Every byte of dzbl.mdb and of everything beside it under its name (journals).
QMap<QString, QByteArray> filesOf(const QString& folder) {
  QMap<QString, QByteArray> files;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({"dzbl.mdb*"}, QDir::Files | QDir::Hidden)) {
    QFile f(dir.filePath(name));
    files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
  }
  return files;
}

QString native(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The texts of every dialog the program asked, one a line, for a failure note.
QByteArray said(const StartedProgram& run) { return run.asked().join("\n").toUtf8(); }

}  // namespace

class TstStart : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Another program holds dzbl.mdb as the program starts: the user is told
  // what the start waits for before any step waits for it (the clean-up of
  // left-over copies waits for nothing), and the login window follows.
  void aHeldFileIsNamedBeforeAnyWait_data() {
    QTest::addColumn<QString>("held");
    QTest::newRow("locked for another program alone") << "hold";
    QTest::newRow("written while an older file awaits its upgrade") << "write";
    QTest::newRow("the format file, which the main window reads") << "format";
  }
  void aHeldFileIsNamedBeforeAnyWait() {
    QFETCH(QString, held);
    TestProgram p;
    wbtest::OtherProgram other(held == "format" ? p.formatPath() : p.mainPath());
    if (held == "hold" || held == "format") {
      QVERIFY(other.tell("open rollback"));
      QVERIFY(other.tell("hold"));
    } else {
      QVERIFY(runOn(p.mainPath(), {"DROP INDEX 体温单_时刻检索", "PRAGMA user_version=0"}));
      QVERIFY(other.tell("open"));
      QVERIFY(other.tell("begin"));
      QVERIFY(other.tell("write 外科"));
    }
    StartedProgram run(p.folder(), held == "format" ? QStringList{"login"} : QStringList{});
    QVERIFY(run.finish());
    const QString inUse = "数据库文件正被其他程序使用";
    if (held == "format") {
      // The login is let through, and the main window would read the file as
      // it opens: the user is told at once, and no main window waits for it.
      const StartedProgram::Event* told = run.first("asked");
      QVERIFY2(told && told->text.startsWith(inUse) && told->text.contains(native(p.formatPath())),
               said(run));
      QVERIFY2(told->ms - run.first("login")->ms < 2000, qPrintable(QString::number(told->ms)));
      QVERIFY(!run.first("main"));
    } else if (held == "hold") {
      const StartedProgram::Event* told = run.first("asked");
      QVERIFY2(told && told->text.startsWith(inUse) && told->text.contains(native(p.mainPath())),
               said(run));
      QVERIFY2(told->ms < 2000, qPrintable(QString::number(told->ms)));
      // Nothing waits for the file afterwards either.
      QVERIFY2(run.first("login")->ms < 3000, qPrintable(QString::number(run.first("login")->ms)));
    } else {
      // The upgrade's window says what it waits for; when the wait ends
      // without the file, the login says so too.
      const StartedProgram::Event* waiting = run.first("upgrade");
      QVERIFY(waiting);
      for (const StartedProgram::Event& e : run.events())
        if (e.what == "upgrade" && e.text.startsWith(inUse)) waiting = &e;
      QVERIFY2(waiting->text.startsWith(inUse) && waiting->text.contains(native(p.mainPath())),
               qPrintable(waiting->text));
      QVERIFY2(waiting->ms < 2000, qPrintable(QString::number(waiting->ms)));
      QVERIFY2(run.asked().join("\n").contains(inUse), said(run));
    }
    QVERIFY(run.first("login"));
  }

  // A file the program only reads (a newer program's) or refuses (damaged,
  // or an older one whose upgrade fails on a damaged page) is left as it was,
  // every byte of it, with no journal beside it, after the whole start, the
  // login and a save; each is named with its cause. Nobody works in a file
  // that could not be brought up to the program's version.
  void aRefusedFileIsLeftAsItWas_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("journal");  // as the header holds it
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("told");
    const QStringList newer{"科室信息保存失败！", "较新版本", "请使用新版本的程序"};
    QTest::newRow("newer") << "newer"
                           << "delete" << true << newer;
    QTest::newRow("newer, in write-ahead mode") << "newer"
                                                << "wal" << true << newer;
    QTest::newRow("damaged page of the accounts")
        << "damaged"
        << "delete" << false << QStringList{"数据库文件已损坏：", "请联系管理员用备份替换它"};
    QTest::newRow("older, its upgrade stopped by a damaged chart page")
        << "older"
        << "delete" << false
        << QStringList{"无法升级到本版本的程序，没有做任何更改", "已损坏", "用备份替换它"};
  }
  void aRefusedFileIsLeftAsItWas() {
    QFETCH(QString, file);
    QFETCH(QString, journal);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, told);
    TestProgram p;
    const QString path = p.mainPath();
    if (journal == "wal") QVERIFY(runOn(path, {"PRAGMA journal_mode=WAL"}));
    if (file == "newer") QVERIFY(runOn(path, {"PRAGMA user_version=9"}));
    if (file == "damaged") damage(path, "用户");
    if (file == "older") {
      QVERIFY(runOn(path, {"INSERT INTO 体温单 (检索, 日期, 时刻) WITH RECURSIVE n(i) AS (SELECT 1 "
                           "UNION ALL SELECT i + 1 FROM n WHERE i < 300) SELECT '张三' || i, "
                           "'2013-3-1', '上4' FROM n",
                           "DROP INDEX 体温单_时刻检索", "PRAGMA user_version=0"}));
      damage(path, "体温单");
    }
    // No journal beside it.
    QCOMPARE(valueOf(path, "PRAGMA journal_mode"), journal);
    const QMap<QString, QByteArray> before = filesOf(p.folder());
    QCOMPARE(before.keys(), QStringList{"dzbl.mdb"});

    StartedProgram run(p.folder(), {"login", "department 外科"});
    QVERIFY(run.finish());
    QVERIFY(run.first("login"));
    QCOMPARE(run.first("main") != nullptr, loggedIn);
    const QMap<QString, QByteArray> after = filesOf(p.folder());
    QCOMPARE(after.keys(), before.keys());
    QVERIFY2(after == before, "the file was written");
    bool named = false;
    for (const QString& text : run.asked()) {
      bool all = text.contains(native(path));
      for (const QString& part : told) all = all && text.contains(part);
      named = named || all;
    }
    QVERIFY2(named, said(run));
  }

  // A journal of dzbl.mdb that is a pipe (SQLite would wait on it for ever)
  // is named, and the start goes on to the login window.
  void aJournalThatIsAPipeIsNamed_data() {
    QTest::addColumn<QString>("journal");
    QTest::newRow("log") << "-wal";
    QTest::newRow("rollback journal") << "-journal";
  }
  void aJournalThatIsAPipeIsNamed() {
    QFETCH(QString, journal);
    TestProgram p;
    const QString pipe = p.mainPath() + journal;
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    StartedProgram run(p.folder(), {"login"});
    QVERIFY2(run.finish(30000), "the start hung");
    QVERIFY(run.first("login"));
    QVERIFY(!run.first("main"));
    const StartedProgram::Event* told = run.first("asked");
    QVERIFY2(told && told->text.contains(native(pipe)) && told->text.contains("不是普通文件"),
             said(run));
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  if (const int started = wbtest::runAsStartedProgram(argc, argv); started >= 0) return started;
  QApplication app(argc, argv);
  TstStart test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_start.moc"
