#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>

#include "platform/db/backup.h"
#include "platform/db/database.h"
#include "platform/db/file_state.h"
#include "platform/db/journal.h"
#include "platform/db/sql_functions.h"
#include "platform/db/stored_row.h"
#include "schema/schema.h"
#include "tests/support/other_program.h"

using wb::Database;

class TstDatabase : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  QString mainPath() const { return dir.path() + "/dzbl.mdb"; }
  QString formatPath() const { return dir.path() + "/fwqdz.mdb"; }

  // Moves one patient row with every column from one table to another, the way
  // a state change does, inside one transaction.
  bool movePatient(Database& db, const QString& from, const QString& to, qint64 id,
                   bool failSecond) {
    return db.transaction([&] {
      if (!db.exec(QString("INSERT INTO %1 SELECT * FROM %2 WHERE 编号=?").arg(to, from), {id}))
        return false;
      const QString del = failSecond ? QString("DELETE FROM 无此表 WHERE 编号=?")
                                     : QString("DELETE FROM %1 WHERE 编号=?").arg(from);
      return db.exec(del, {id});
    });
  }

  // A plain SQLite connection of the test's own, outside the program's units.
  struct Raw {
    QString name = "raw-" + QString::number(quintptr(this));
    QSqlDatabase db;
    explicit Raw(const QString& path) {
      db = QSqlDatabase::addDatabase("QSQLITE", name);
      db.setDatabaseName(path);
      db.open();
    }
    ~Raw() {
      db.close();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString& sql) {
      QSqlQuery q(db);
      if (q.exec(sql)) return true;
      qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
      return false;
    }
    QStringList rows(const QString& sql) {
      QSqlQuery q(db);
      QStringList out;
      q.exec(sql);
      while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
        out << cols.join('|');
      }
      return out;
    }
  };

  // What the file holds apart from its indexes: every table, view and row.
  static QStringList contentOf(const QString& path) {
    Raw raw(path);
    QStringList all = raw.rows(
        "SELECT type, name, sql FROM sqlite_master WHERE type<>'index' "
        "ORDER BY name");
    for (const QString& t : raw.rows("SELECT name FROM sqlite_master WHERE type='table'"))
      all << raw.rows(QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
    return all;
  }

  static QStringList indexesOf(const QString& path) {
    return Raw(path).rows("SELECT name, sql FROM sqlite_master WHERE type='index' ORDER BY name");
  }

  static QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static int versionOf(const QString& path) {
    return Raw(path).rows("PRAGMA user_version").value(0).toInt();
  }

  // Makes the file look like one of an older version: 0, before the hot
  // indexes, 1, before the doctor's index of the similar records, 2, before
  // the log's index by time and 住院号, 3, before the initials' index, or 5,
  // before the index of the numbers in other forms.
  void makeOlder(const QString& path, int version = 0) {
    Raw raw(path);
    const QStringList lacking =
        version == 0 ? QStringList{"操作日志_时间住院号", "出院病人_检索", "体温单_时刻检索",
                                   "在院病历_病历"}
        : version == 1 ? QStringList{"在院病人_医生诊断", "待结病人_医生诊断", "出院病人_医生诊断"}
        : version == 2 ? QStringList{"操作日志_时间住院号"}
        : version == 3
            ? QStringList{"在院病人_科室检索", "出院病人_科室检索"}
            : QStringList{"在院病人_另写住院号", "待结病人_另写住院号", "出院病人_另写住院号"};
    for (const QString& index : lacking) QVERIFY(raw.exec(QString("DROP INDEX %1").arg(index)));
    QVERIFY(raw.exec(QString("PRAGMA user_version=%1").arg(version)));
  }

  // Puts a fresh file in place of the main one under its name, as a program
  // other than this one would.
  void replaceFromOutside() {
    const QString fresh = dir.path() + "/fresh";
    QDir(fresh).removeRecursively();
    QString error;
    QVERIFY(wb::schema::writeShippedDatabases(fresh, "", "", &error));
    QVERIFY(QFile::remove(mainPath()));
    QVERIFY(QFile::rename(fresh + "/dzbl.mdb", mainPath()));
  }

  // This program works on the file and leaves it; `other` folds the log,
  // the file is replaced from outside, and `other` commits to the new file
  // through the very log file the old one had, which it keeps holding.
  void replacedWhileAnotherProgramWrites(wbtest::OtherProgram& other) {
    QVERIFY(other.started());
    {
      Database db;
      QVERIFY(db.open(mainPath()));
      admit(db, "甲");
    }
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell("fold"));
    replaceFromOutside();
    QVERIFY(other.tell("close"));
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell("write 内科"));
  }

  int newerTold = 0;

  qint64 admit(Database& db, const QString& name, const QString& state = "在院") {
    qint64 id = 0;
    db.transaction([&] {
      id = db.nextNumber("病人");
      return db.exec(
          QString("INSERT INTO %1病人 (编号, 姓名, 住院号, 科室, 日期部分) VALUES (?,?,?,?,?)")
              .arg(state),
          {id, name, name + "-no", "内科", "2013-05-06 08:00:00"});
    });
    return id;
  }

 private Q_SLOTS:
  void initTestCase() {
    Database::setSchema({wb::schema::kSchemaVersion, wb::schema::upgradeDatabase,
                         [this](const QString&) { ++newerTold; }});
  }

  void init() {
    // The program lets go of the files before they are replaced.
    Database::closeAllOn(mainPath());
    Database::closeAllOn(formatPath());
    QFile::remove(mainPath());
    QFile::remove(formatPath());
    QString error;
    QVERIFY2(wb::schema::writeShippedDatabases(dir.path(), "A4", "B5", &error), qPrintable(error));
  }

  void missingOrForeignFileOpensNothing() {
    Database db;
    const QString missing = dir.path() + "/none/dzbl.mdb";
    QVERIFY(!db.open(missing));
    QVERIFY(!QFile::exists(missing));
    QVERIFY(!db.open(dir.path() + "/absent.mdb"));
    QVERIFY(!QFile::exists(dir.path() + "/absent.mdb"));
    // A text file is not a database.
    QFile text(dir.path() + "/note.mdb");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just some text, not a database file at all");
    text.close();
    QVERIFY(!db.open(text.fileName()));
    QVERIFY(!db.isOpen());
    // A folder is not a file.
    QVERIFY(!db.open(dir.path()));
  }

  void shippedFilesHoldTablesInOrderAndRequiredRows() {
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(db.scalar("SELECT count(*) FROM 备份").toInt(), 1);
    QCOMPARE(db.scalar("SELECT count(*) FROM 科室").toInt(), 0);
    QCOMPARE(db.scalar("SELECT count(*) FROM 用户").toInt(), 0);
    QCOMPARE(db.scalar("SELECT group_concat(项目, ',') FROM (SELECT 项目 FROM 抬头 WHERE 选中 "
                       "ORDER BY 编号)")
                 .toString(),
             QString("姓名,科室,病室,床号,住院号"));
    for (const QString& t :
         {QStringLiteral("在院病人"), QStringLiteral("待结病人"), QStringLiteral("出院病人")}) {
      QSqlRecord r = db.handle().record(t);
      QStringList cols;
      for (int i = 0; i < r.count(); ++i) cols << r.fieldName(i);
      QCOMPARE(cols, wb::schema::patientColumns());
    }
    QCOMPARE(wb::schema::patientColumns().first(), QString("编号"));
    QCOMPARE(wb::schema::patientColumns().last(), QString("出院日期"));
    QCOMPARE(db.handle().record("体温单").fieldName(0), QString("编号"));
    QCOMPARE(db.handle().record("在院病历").count(), wb::schema::recordColumns().size());
    for (const char* t : {"操作日志", "住院日志", "疾病模板", "示例病历", "SXZS", "外科手术记录",
                          "待结病历", "出院病历"})
      QVERIFY2(db.handle().record(QString::fromUtf8(t)).count() > 0, t);

    Database f;
    QVERIFY(f.open(formatPath()));
    wb::Query base = f.query("SELECT * FROM 基础模板");
    QVERIFY(base.next());
    QVERIFY(base.boolean("纸张数据"));
    QCOMPARE(base.bytes("A4数据"), QByteArray("A4"));
    QCOMPARE(base.bytes("B5数据"), QByteArray("B5"));
    QVERIFY(!base.next());
    QCOMPARE(f.scalar("SELECT count(*) FROM 抬头 WHERE 选中").toInt(), 5);
    for (const char* t : {"A格式模板", "B格式模板", "系统设置"})
      QVERIFY2(f.handle().record(QString::fromUtf8(t)).count() > 0, t);
  }

  void rebuildNeverReplacesAFile() {
    Database db;
    QVERIFY(db.open(mainPath()));
    QVERIFY(db.exec("UPDATE 备份 SET 医院名称=?", {"第一医院"}));
    db.close();
    QString error;
    QVERIFY(wb::schema::writeShippedDatabases(dir.path(), "", "", &error));
    QVERIFY(!wb::schema::createMainDatabase(mainPath(), &error));
    QVERIFY(db.open(mainPath()));
    QCOMPARE(db.scalar("SELECT 医院名称 FROM 备份").toString(), QString("第一医院"));
  }

  void valuesAreBoundNeverSpliced() {
    Database db;
    QVERIFY(db.open(mainPath()));
    const QString hostile = "O'Brien'); DROP TABLE 用户; --";
    QVERIFY(db.exec("INSERT INTO 科室 (科室, 床位, 默认) VALUES (?, ?, ?)", {hostile, "12", ""}));
    QCOMPARE(db.scalar("SELECT 科室 FROM 科室").toString(), hostile);
    QVERIFY(db.handle().record("用户").count() > 0);
    // Numbers written as text still sort as numbers.
    QVERIFY(db.exec("INSERT INTO 科室 (科室, 床位) VALUES ('b', '9')"));
    QCOMPARE(db.scalar("SELECT 科室 FROM 科室 ORDER BY 床位 LIMIT 1").toString(), QString("b"));
    // Key columns compare without case.
    QVERIFY(db.exec("INSERT INTO 在院病人 (编号, 姓名, 住院号) VALUES (1, 'x', 'ab12')"));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人 WHERE 住院号=?", {"AB12"}).toInt(), 1);
  }

  void readsByNameAndPosition() {
    Database db;
    QVERIFY(db.open(mainPath()));
    db.exec("INSERT INTO 用户 (用户, 密码, 科室, XTGL, SXBL) VALUES ('甲', 'p', '内科', 1, 0)");
    wb::Query q = db.query("SELECT 用户, XTGL, SXBL, 级别 FROM 用户");
    QVERIFY(q.next());
    QCOMPARE(q.text("用户"), QString("甲"));
    QCOMPARE(q.text(1), QString("甲"));
    QVERIFY(q.boolean("XTGL"));
    QVERIFY(!q.boolean("SXBL"));
    QCOMPARE(q.text("级别"), QString(""));  // NULL reads as empty text
    QCOMPARE(q.text("无此列"), QString(""));
    QVERIFY(!q.value(9).isValid());
    QVERIFY(!db.query("SELECT * FROM 无此表").ok());
  }

  // A write that carries what it read sees every kind of change another unit
  // stored since: a text, a case-only change, a number stored as a number, a
  // value emptied to NULL, a blob, and the row gone; values read and bound back
  // compare equal whatever their column's type.
  void storedRowSeesWhatOthersChanged() {
    Database mine, other;
    QVERIFY(mine.open(mainPath()));
    QVERIFY(other.open(mainPath()));
    QVERIFY(mine.exec(
        "INSERT INTO 在院病人 (编号,姓名,住院号,床号,费用,诊断) VALUES (7,'张三','A1','5',"
        "12.5,'肺炎')"));
    QVERIFY(mine.exec("INSERT INTO 在院病历 (编号,检索,标题,数据) VALUES (8,'张三A1','病程记录',?)",
                      {QByteArray("\x00\x01doc", 5)}));
    const QStringList columns{"姓名", "住院号", "床号", "费用", "诊断"};
    QVariantMap shown;
    {
      wb::Query q = mine.query("SELECT 姓名,住院号,床号,费用,诊断 FROM 在院病人 WHERE 编号=7");
      QVERIFY(q.next());
      for (int i = 0; i < columns.size(); ++i) shown.insert(columns.at(i), q.value(i + 1));
    }
    auto check = [&] { return wb::CompareStoredRow(mine, "在院病人", "编号=?", {7}, shown); };
    QCOMPARE(check().state, wb::StoredRow::Same);

    struct Case {
      const char* write;
      QStringList changed;
    };
    const Case cases[] = {
        {"UPDATE 在院病人 SET 床号='88' WHERE 编号=7", {"床号"}},
        {"UPDATE 在院病人 SET 床号='5', 诊断=NULL WHERE 编号=7", {"诊断"}},
        {"UPDATE 在院病人 SET 诊断='肺炎', 费用=13 WHERE 编号=7", {"费用"}},
        {"UPDATE 在院病人 SET 费用=12.5, 住院号='a1' WHERE 编号=7", {"住院号"}},
    };
    for (const Case& c : cases) {
      QVERIFY(other.exec(c.write));
      const wb::StoredRow row = check();
      QCOMPARE(row.state, wb::StoredRow::Changed);
      QCOMPARE(row.changed, c.changed);
    }
    QCOMPARE(check().stored.value("住院号").toString(), QString("a1"));

    const QVariantMap blob{{"数据", QByteArray("\x00\x01doc", 5)}};
    auto record = [&] {
      return wb::CompareStoredRow(mine, "在院病历", "编号=? AND 检索=? AND 标题=?",
                                  {8, "张三A1", "病程记录"}, blob)
          .state;
    };
    QCOMPARE(record(), wb::StoredRow::Same);
    QVERIFY(other.exec("UPDATE 在院病历 SET 数据=? WHERE 编号=8", {QByteArray("\x00\x01dod", 5)}));
    QCOMPARE(record(), wb::StoredRow::Changed);
    QVERIFY(other.exec("UPDATE 在院病历 SET 标题='出院记录' WHERE 编号=8"));
    QCOMPARE(record(), wb::StoredRow::Gone);
    QVERIFY(other.exec("DELETE FROM 在院病人 WHERE 编号=7"));
    QCOMPARE(check().state, wb::StoredRow::Gone);

    QCOMPARE(wb::ChangedColumns({{"床号", "5"}, {"诊断", QVariant()}},
                                {{"床号", "5"}, {"诊断", ""}, {"病室", "3"}}),
             QStringList({"病室", "诊断"}));
  }

  // The fast read of keys binds like every other statement (text with a
  // quote, a number, NULL) and reports a failed statement.
  void readsIntegersWithBoundValues() {
    Database db;
    QVERIFY(db.open(mainPath()));
    for (const char* time : {"2013-03-05 08:00:00", "2013-03-06 08:00:00", "2013-03-07 08:00:00"})
      QVERIFY(db.exec("INSERT INTO 操作日志 (CZSJ, ZYH, HZXM) VALUES (?, ?, ?)",
                      {time, "O'1", "张三"}));
    QVERIFY(db.exec("INSERT INTO 操作日志 (CZSJ, ZYH) VALUES ('2013-03-06 09:00:00', NULL)"));
    std::vector<qint64> ids;
    QVERIFY(db.readIntegers(
        "SELECT ID FROM 操作日志 WHERE CZSJ BETWEEN ? AND ? AND ZYH = ? AND ID > ? ORDER BY ID",
        {"2013-03-05 12:00:00", "2013-03-07 23:59:59", "O'1", 0}, &ids));
    QCOMPARE(ids, std::vector<qint64>({2, 3}));
    ids.clear();
    QVERIFY(db.readIntegers("SELECT ID FROM 操作日志 WHERE ZYH IS ?", {QVariant()}, &ids));
    QCOMPARE(ids, std::vector<qint64>({4}));
    QVERIFY(!db.readIntegers("SELECT ID FROM 无此表", {}, &ids));
    QVERIFY(db.lastError().contains("无此表"));
    db.close();
    QVERIFY(!db.readIntegers("SELECT 1", {}, &ids));
  }

  // A row read with SQLite's own calls holds the names and values a query
  // gives (NULL as a null text, whole numbers, reals, text, bytes), so that a
  // row loaded either way compares and binds alike.
  void rowReadFastMatchesQuery() {
    Database db;
    QVERIFY(db.open(mainPath()));
    const QString sql =
        "SELECT NULL AS 空, 42 AS 整数, 36.5 AS 小数, '张三' AS 文字, X'00FF01' AS 数据, "
        "'' AS \"引\"\"号\"";
    wb::Query q = db.query(sql);
    QVERIFY(q.next());
    int rows = 0;
    QVERIFY(db.readRows(sql, {}, [&](const wb::RowView& r) {
      ++rows;
      QCOMPARE(r.columnCount(), q.columnCount());
      for (int i = 1; i <= r.columnCount(); ++i) {
        QCOMPARE(r.columnName(i), q.columnName(i));
        QCOMPARE(r.value(i).metaType(), q.value(i).metaType());
        QCOMPARE(r.value(i).isNull(), q.value(i).isNull());
        QCOMPARE(r.value(i), q.value(i));
      }
    }));
    QCOMPARE(rows, 1);
  }

  // A number an older file or another tool stored as text (full-width digits
  // stay text even in a numeric column) reads as the same typed text would,
  // through a query and through the fast row read alike.
  void numbersStoredAsTextReadAsTyped_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<bool>("yes");
    QTest::newRow("digits") << QVariant("12") << qint64(12) << true;
    QTest::newRow("full-width digits") << QVariant("１２") << qint64(12) << true;
    QTest::newRow("full-width one among blanks") << QVariant("　１ ") << qint64(1) << true;
    QTest::newRow("full-width zero") << QVariant("０") << qint64(0) << false;
    QTest::newRow("full-width decimal") << QVariant("３．７") << qint64(3) << true;
    QTest::newRow("no number") << QVariant("是") << qint64(0) << false;
    QTest::newRow("number then text") << QVariant("5床") << qint64(0) << false;
    QTest::newRow("whole number") << QVariant(qint64(42)) << qint64(42) << true;
    QTest::newRow("null") << QVariant(QMetaType::fromType<QString>()) << qint64(0) << false;
  }
  void numbersStoredAsTextReadAsTyped() {
    QFETCH(QVariant, stored);
    QFETCH(qint64, integer);
    QFETCH(bool, yes);
    Database db;
    QVERIFY(db.open(mainPath()));
    // 顺序 has numeric affinity: what SQLite can read there becomes a number.
    QVERIFY(db.exec("INSERT INTO 在院病历 (编号, 顺序) VALUES (1, ?)", {stored}));
    const QString sql = "SELECT 顺序 FROM 在院病历 WHERE 编号=1";
    wb::Query q = db.query(sql);
    QVERIFY(q.next());
    QCOMPARE(q.integer("顺序"), integer);
    QCOMPARE(q.boolean("顺序"), yes);
    qint64 fast = -1;
    QVERIFY(db.readRows(sql, {}, [&](const wb::RowView& r) { fast = r.integer(1); }));
    QCOMPARE(fast, integer);
  }

  void multiStatementWriteIsAllOrNothing() {
    Database db;
    QVERIFY(db.open(mainPath()));
    const qint64 id = admit(db, "张三");
    QVERIFY(!movePatient(db, "在院病人", "待结病人", id, /*failSecond=*/true));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人").toInt(), 1);
    QCOMPARE(db.scalar("SELECT count(*) FROM 待结病人").toInt(), 0);
    QVERIFY(!db.inTransaction());
    // A failing work function rolls back as well.
    QVERIFY(!db.transaction([&] {
      db.exec("DELETE FROM 在院病人");
      return false;
    }));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人").toInt(), 1);
  }

  void movedRowsKeepTheirNumberWithoutCollision() {
    Database db;
    QVERIFY(db.open(mainPath()));
    const qint64 a = admit(db, "甲");
    QVERIFY(movePatient(db, "在院病人", "待结病人", a, false));
    // Admissions while 甲 is away draw fresh numbers from the shared sequence.
    const qint64 b = admit(db, "乙");
    QVERIFY(b != a);
    QVERIFY(movePatient(db, "待结病人", "在院病人", a, false));
    QCOMPARE(db.scalar("SELECT 姓名 FROM 在院病人 WHERE 编号=?", {a}).toString(), QString("甲"));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人").toInt(), 2);
    // A number drawn inside a failed transaction is not reused either.
    qint64 lost = 0;
    db.transaction([&] {
      lost = db.nextNumber("病人");
      return false;
    });
    const qint64 c = admit(db, "丙");
    QVERIFY(c > b);
    QVERIFY(c != a);
    Q_UNUSED(lost);
  }

  void viewsCoverAllStates() {
    Database db;
    QVERIFY(db.open(mainPath()));
    db.exec("INSERT INTO 科室 (科室, 床位) VALUES ('内科', 30), ('外科', 20)");
    admit(db, "甲", "在院");
    admit(db, "乙", "在院");
    admit(db, "丙", "待结");
    admit(db, "丁", "出院");
    const qint64 recId = db.nextNumber("病历");
    QVERIFY(
        db.exec("INSERT INTO 待结病历 (编号, 检索, 病历, 标题) VALUES (?, ?, '首次病程记录', 'x')",
                {recId, "丙丙-no"}));
    QCOMPARE(db.scalar("SELECT count(*) FROM 病人查询").toInt(), 4);
    QCOMPARE(db.scalar("SELECT count(*) FROM 病人查询 WHERE ZT='在院'").toInt(), 2);
    QCOMPARE(db.scalar("SELECT ZT FROM 病人查询 WHERE 姓名='丙'").toString(), QString("待结"));
    QCOMPARE(db.scalar("SELECT ZT FROM 病人查询 WHERE 姓名='丁'").toString(), QString("出院"));
    // One row per department and one per in-hospital patient.
    QCOMPARE(db.scalar("SELECT count(*) FROM 科室查询").toInt(), 2 + 2);
    QCOMPARE(db.scalar("SELECT count(*) FROM 床位查询 WHERE 床位=30").toInt(), 4);
    QCOMPARE(db.scalar("SELECT count(*) FROM 结构查询").toInt(), 4);
    wb::Query r = db.query("SELECT * FROM 相关病历");
    QVERIFY(r.next());
    QCOMPARE(r.integer("编号"), recId);
    QCOMPARE(r.text("ZT"), QString("待结"));
    QCOMPARE(r.text("姓名"), QString("丙"));
    QCOMPARE(r.text("病历"), QString("首次病程记录"));
    QVERIFY(!r.next());
  }

  void twoUnitsOnOneFileDoNotDisturbEachOther() {
    Database reader, writer;
    QVERIFY(reader.open(mainPath()));
    QVERIFY(writer.open(mainPath()));
    admit(writer, "甲");
    admit(writer, "乙");
    wb::Query q = reader.query("SELECT 姓名 FROM 在院病人 ORDER BY 编号");
    QVERIFY(q.next());
    // Reopening another unit while a query is being read leaves the query intact.
    QVERIFY(writer.open(mainPath()));
    QVERIFY(writer.exec("UPDATE 备份 SET 医院名称='x'"));
    QVERIFY(q.next());
    QCOMPARE(q.text("姓名"), QString("乙"));
  }

  // "pinyin" orders Chinese text by its reading. Every connection of ours knows
  // it, so an index that uses it also survives a copy and a restore.
  void pinyinCollation() {
    Database db;
    QVERIFY(db.open(mainPath()));
    for (const char* d : {"眼科", "内科", "骨科", "外科", "急诊科", "儿科"})
      QVERIFY(db.exec("INSERT INTO 科室 (科室) VALUES (?)", {QString(d)}));
    auto names = [&](Database& on, const QString& sql) {
      QStringList out;
      wb::Query q = on.query(sql);
      while (q.next()) out << q.text(1);
      return out;
    };
    const QStringList pinyin{"儿科", "骨科", "急诊科", "内科", "外科", "眼科"};
    QCOMPARE(names(db, "SELECT 科室 FROM 科室 ORDER BY 科室 COLLATE pinyin"), pinyin);
    QCOMPARE(names(db,
                   "SELECT x FROM (SELECT '在院' x UNION SELECT '出院' UNION SELECT '待结') "
                   "ORDER BY x COLLATE pinyin DESC"),
             QStringList({"在院", "待结", "出院"}));
    // Texts that only look alike stay apart: the rows of each name come together.
    const QString soft = QStringLiteral("感冒") + QChar(0x00AD);
    QCOMPARE(db.scalar("SELECT ? = ? COLLATE pinyin", {soft, QStringLiteral("感冒")}).toInt(), 0);
    QCOMPARE(names(db, "SELECT x FROM (SELECT '感冒' x, 1 k UNION ALL SELECT '感冒" +
                           QString(QChar(0x00AD)) +
                           "', 2 UNION ALL SELECT '感冒', 3) ORDER BY x COLLATE pinyin, k DESC"),
             QStringList({"感冒", "感冒", soft}));
    QVERIFY(db.exec("CREATE INDEX 科室_拼音 ON 科室 (科室 COLLATE pinyin)"));
    db.close();
    QString error;
    const QString copy = dir.path() + "/copy.mdb";
    QVERIFY2(wb::copyDatabase(mainPath(), copy, {}, &error), qPrintable(error));
    wb::DatabaseRules rules{{"科室"}, {}};
    QVERIFY2(wb::readSchema(copy, &rules.allowed, &error), qPrintable(error));
    QVERIFY2(wb::restoreDatabase(copy, mainPath(), rules, &error), qPrintable(error));
    QVERIFY(db.open(mainPath()));
    QCOMPARE(names(db, "SELECT 科室 FROM 科室 ORDER BY 科室 COLLATE pinyin"), pinyin);
    QVERIFY(db.exec("INSERT INTO 科室 (科室) VALUES ('安宁科')"));
  }

  // The queries of the frequent actions are served by indexes, never by
  // reading a whole table (or sorting a department's every patient).
  void hotQueriesUseIndexes_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("forbidden");  // a pattern of the query plan
    const QString fullScan = "SCAN %1(?! USING COVERING INDEX)";
    QTest::newRow("discharged list: newest of a department")
        << "select 姓名,性别,年龄,诊断,床号,住院号,编号 from 出院病人 where 科室=? order by 编号 "
           "DESC limit 201"
        << fullScan.arg("出院病人") + "|TEMP B-TREE";
    QTest::newRow("discharged search by initials: those initials only")
        << "select 姓名,性别,年龄,诊断,床号,住院号,编号 from 出院病人 where 科室=? and 姓名检索 "
           "like ? escape '\\' order by 编号 DESC limit 201"
        << fullScan.arg("出院病人") + "|出院病人_科室编号";
    QTest::newRow("a doctor's list")
        << "select 姓名,性别,年龄,诊断,床号,住院号,编号 from 在院病人 where 科室=? and 主管医生=? "
           "order by 编号 ASC"
        << fullScan.arg("在院病人") + "|TEMP B-TREE";
    QTest::newRow("patient key over all states")
        << "select count(1) from 病人查询 where 姓名 || 住院号 = ? collate nocase and not (ZT=? "
           "and 编号=?)"
        << fullScan.arg("\\S+病人");
    QTest::newRow("in-patient number over all states")
        << "select count(1) from 病人查询 where 住院号=? collate nocase and not (ZT=? and 编号=?)"
        << fullScan.arg("\\S+病人");
    QTest::newRow("numbers in other forms over all states: their own index alone")
        << "select 住院号 from 病人查询 where 住院号 GLOB '*[^!-~]*' and 住院号<>? collate nocase "
           "and not (ZT=? and 编号=?)"
        << "SCAN \\S+病人(?! USING COVERING INDEX \\S+病人_另写住院号)";
    QTest::newRow("re-keying the admission log")
        << "UPDATE 住院日志 SET 姓名=?,住院号=? WHERE 住院号=?" << fullScan.arg("住院日志");
    QTest::newRow("re-keying the operation log")
        << "UPDATE 操作日志 SET ZYH=?,ZYID=?,HZXM=? WHERE ZYH=?" << fullScan.arg("操作日志");
    QTest::newRow("re-keying chart rows")
        << "UPDATE 体温单 SET 检索=? WHERE 检索=?" << fullScan.arg("体温单");
    QTest::newRow("chart slot of a patient")
        << "select 编号 from 体温单 where 时刻检索=? and 检索=? order by 编号"
        << fullScan.arg("体温单") + "|TEMP B-TREE";
    QTest::newRow("log statistics over a time range")
        << "SELECT * FROM 操作日志 where CZSJ between ? and ? AND CZSX=?"
        << fullScan.arg("操作日志");
    QTest::newRow("log rows of a time range, from the index alone")
        << "SELECT ID FROM 操作日志 where CZSJ between ? and ? AND ZYH<>''"
        << fullScan.arg("操作日志") + "|TEMP B-TREE|USING INDEX";
    QTest::newRow("record tabs")
        << "select 编号, 病历 from 出院病历 where 检索=? order by 顺序 ASC, 编号 ASC"
        << fullScan.arg("出院病历");
    QTest::newRow("similar records of one state")
        << "select 编号, ZT, 姓名, 住院号 from 相关病历 where ZT=? and 诊断 like ? escape '\\' "
           "and 病历=? order by 编号 DESC"
        << "MATERIALIZE|SCAN \\S+病历|" + fullScan.arg("\\S+病人");
    QTest::newRow("a doctor's similar records of one state")
        << "select 编号, ZT, 姓名, 住院号 from 相关病历 where ZT=? and 主管医生=? and 诊断 like ? "
           "escape '\\' and 病历=? order by 编号 DESC"
        << "MATERIALIZE|AUTOMATIC|SCAN \\S+病";
  }

  void hotQueriesUseIndexes() {
    QFETCH(QString, sql);
    QFETCH(QString, forbidden);
    Database db;
    QVERIFY(db.open(mainPath()));
    QVariantList values;
    for (int i = sql.count('?'); i > 0; --i) values << QString("x");
    wb::Query q = db.query("EXPLAIN QUERY PLAN " + sql, values);
    QVERIFY2(q.ok(), qPrintable(q.error()));
    QStringList plan;
    while (q.next()) plan << q.text("detail");
    QVERIFY(!plan.isEmpty());
    const QRegularExpression bad(forbidden);
    for (const QString& step : plan) QVERIFY2(!bad.match(step).hasMatch(), qPrintable(step));
  }

  // An older file gets what its version lacks on the first open, in one step
  // and once; nothing else of it changes. A file that cannot take the upgrade
  // is left as it was and opens no more (nobody works in a file that is not of
  // the program's version) until the upgrade is tried again: when asked, or
  // once the program has let go of the file.
  void olderFileIsUpgradedOnce_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("before the hot indexes") << 0;
    QTest::newRow("before the doctor's index") << 1;
    QTest::newRow("before the log's index by time and number") << 2;
    QTest::newRow("before the initials' index") << 3;
    QTest::newRow("before the index of numbers in other forms") << 5;
  }

  void olderFileIsUpgradedOnce() {
    QFETCH(int, version);
    const QStringList freshIndexes = indexesOf(mainPath());
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);
    QCOMPARE(versionOf(formatPath()), wb::schema::kSchemaVersion);
    {
      Database db;
      QVERIFY(db.open(mainPath()));
      admit(db, "甲");
    }
    Database::closeAllOn(mainPath());
    makeOlder(mainPath(), version);
    const QStringList content = contentOf(mainPath());
    QVERIFY(indexesOf(mainPath()) != freshIndexes);

    int tries = 0;
    const auto upgradeThatFails = [&](Database& db, int from) {
      ++tries;
      db.exec("CREATE INDEX 半途 ON 科室 (床位)");  // undone with the failed step
      return from == version && false;
    };
    Database::setSchema({wb::schema::kSchemaVersion, upgradeThatFails, {}});
    const auto programsOwn = qScopeGuard([this] { initTestCase(); });
    for (int i = 0; i < 2; ++i) {
      Database db;
      QVERIFY(!db.open(mainPath()));
      QVERIFY(!db.isOpen());
      QVERIFY(!Database::failedUpgrade(mainPath()).isEmpty());
    }
    QCOMPARE(tries, 1);
    Database::retryUpgrade(mainPath());
    QVERIFY(!Database().open(mainPath()));
    QCOMPARE(tries, 2);
    QCOMPARE(versionOf(mainPath()), version);
    QCOMPARE(contentOf(mainPath()), content);

    Database::closeAllOn(mainPath());
    initTestCase();
    QVERIFY(Database::failedUpgrade(mainPath()).isEmpty());
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);
    QCOMPARE(indexesOf(mainPath()), freshIndexes);
    QCOMPARE(contentOf(mainPath()), content);
  }

  // A file from before the log named what its entries are about gets the two
  // columns and their index on its first open, its entries kept as they were
  // (naming nothing); the log's definition is then the fresh file's, so that
  // one schema serves both. A file that already has the columns keeps them.
  void olderLogGetsItsSubjectColumns_data() {
    QTest::addColumn<bool>("hasColumns");
    QTest::newRow("without the columns") << false;
    QTest::newRow("with the columns, an older version") << true;
  }
  void olderLogGetsItsSubjectColumns() {
    QFETCH(bool, hasColumns);
    const QStringList fresh = Raw(mainPath())
                                  .rows(
                                      "SELECT type||name||sql FROM sqlite_master WHERE "
                                      "tbl_name='操作日志' ORDER BY name");
    {
      Raw raw(mainPath());
      QVERIFY(
          raw.exec("INSERT INTO 操作日志 (CZSJ, ZYH, CZSX) VALUES ('2013-05-06 08:00:00', "
                   "'100', '修改病历')"));
      QVERIFY(raw.exec("DROP INDEX 操作日志_对象"));
      if (!hasColumns) {
        QVERIFY(raw.exec("ALTER TABLE 操作日志 DROP COLUMN BBZY"));
        QVERIFY(raw.exec("ALTER TABLE 操作日志 DROP COLUMN CZDX"));
        QCOMPARE(raw.rows("SELECT sql FROM sqlite_master WHERE name='操作日志'"),
                 QStringList({wb::schema::earlierTableForms().at(0).second}));
      }
      QVERIFY(raw.exec("PRAGMA user_version=5"));
    }
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);
    QCOMPARE(Raw(mainPath())
                 .rows("SELECT type||name||sql FROM sqlite_master WHERE "
                       "tbl_name='操作日志' ORDER BY name"),
             fresh);
    QCOMPARE(Raw(mainPath())
                 .rows("SELECT CZSJ||ZYH||CZSX||ifnull(CZDX,'-')||ifnull(BBZY,'-') "
                       "FROM 操作日志"),
             QStringList({"2013-05-06 08:00:00100修改病历--"}));
  }

  // An older file's stored dates of any other form are rewritten into the one
  // form their column is written in, so that comparisons of dates as text see
  // them; text columns of the platform's date text keep their text, and what no
  // reader can read stays as it is.
  void olderFileDatesInOneForm_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("upgraded");
    QTest::newRow("admission day, dotted") << "在院病人"
                                           << "日期部分"
                                           << "2013.7.25 8:07"
                                           << "2013-07-25 08:07:00";
    QTest::newRow("discharge, slashed") << "出院病人"
                                        << "出院日期"
                                        << "2013/7/25 8:07:09"
                                        << "2013-07-25 08:07:09";
    QTest::newRow("log time as date text") << "操作日志"
                                           << "CZSJ"
                                           << "2013年7月25日8时7分"
                                           << "2013-07-25 08:07:00";
    QTest::newRow("chart day without zeros") << "体温单"
                                             << "日期"
                                             << "2013-3-4 00:00:00"
                                             << "2013-03-04 00:00:00";
    QTest::newRow("chart day alone") << "体温单"
                                     << "日期"
                                     << "2013-3-4"
                                     << "2013-03-04 00:00:00";
    QTest::newRow("visit day") << "住院日志"
                               << "就诊日期"
                               << "2013/07/25"
                               << "2013-07-25 00:00:00";
    QTest::newRow("already in form") << "待结病人"
                                     << "日期部分"
                                     << "2013-07-25 08:07:09"
                                     << "2013-07-25 08:07:09";
    QTest::newRow("unreadable") << "操作日志"
                                << "CZSJ"
                                << "昨天上午"
                                << "昨天上午";
    QTest::newRow("empty") << "出院病人"
                           << "出院日期"
                           << ""
                           << "";
    QTest::newRow("the platform's date text") << "在院病人"
                                              << "入院日期"
                                              << "2013.7.25 8:07"
                                              << "2013.7.25 8:07";
    QTest::newRow("shaped, with a blank for a zero") << "操作日志"
                                                     << "CZSJ"
                                                     << "2013-07-25  8:07:09"
                                                     << "2013-07-25 08:07:09";
  }

  void olderFileDatesInOneForm() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, upgraded);
    {
      Raw raw(mainPath());
      QSqlQuery q(raw.db);
      QVERIFY(q.prepare(QString("INSERT INTO %1 (%2) VALUES (?)").arg(table, column)));
      q.addBindValue(stored);
      QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
      QVERIFY(raw.exec("PRAGMA user_version=3"));
    }
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);
    QCOMPARE(db.scalar(QString("SELECT %1 FROM %2").arg(column, table)).toString(), upgraded);
  }

  // Dates are rewritten a run of rows at a time: every row of every run, the
  // first and the last included, and none that is in form or unreadable.
  void olderFileDatesInManyRuns() {
    {
      Raw raw(mainPath());
      QVERIFY(raw.exec(
          "INSERT INTO 操作日志 (CZSJ) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
          "FROM n WHERE i < 9000) SELECT CASE i % 3 WHEN 0 THEN '2013-07-25 08:07:09' WHEN 1 "
          "THEN '2013/7/25 8:07:09' ELSE '上周' END FROM n"));
      QVERIFY(raw.exec("PRAGMA user_version=3"));
    }
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);
    QCOMPARE(db.scalar("SELECT count(*) FROM 操作日志 WHERE CZSJ='2013-07-25 08:07:09'").toInt(),
             6000);
    QCOMPARE(db.scalar("SELECT count(*) FROM 操作日志 WHERE CZSJ='上周'").toInt(), 3000);
  }

  // The test of a readable stored date that the statistics' ranges use: a
  // real day and time in the stored form, as readDateTime reads it.
  void readableStoredDates_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("readable");
    QTest::newRow("a day and time") << QVariant("2013-02-28 23:59:59") << true;
    QTest::newRow("leap day") << QVariant("2012-02-29 08:00:00") << true;
    QTest::newRow("leap day of a century's 400th year") << QVariant("2000-02-29 00:00:00") << true;
    QTest::newRow("no leap day") << QVariant("2013-02-29 08:00:00") << false;
    QTest::newRow("no leap day in a century") << QVariant("1900-02-29 00:00:00") << false;
    QTest::newRow("31 April") << QVariant("2013-04-31 00:00:00") << false;
    QTest::newRow("month 13") << QVariant("2013-13-01 00:00:00") << false;
    QTest::newRow("day 0") << QVariant("2013-01-00 00:00:00") << false;
    QTest::newRow("hour 24") << QVariant("2013-07-30 24:00:00") << false;
    QTest::newRow("minute 60") << QVariant("2013-07-30 23:60:00") << false;
    QTest::newRow("second 60") << QVariant("2013-07-30 23:59:60") << false;
    QTest::newRow("the empty date") << QVariant("0100-01-01 00:00:00") << false;
    QTest::newRow("a second after it") << QVariant("0100-01-01 00:00:01") << true;
    QTest::newRow("before year 100") << QVariant("0099-12-31 23:59:59") << false;
    QTest::newRow("parts of a second") << QVariant("2013-07-30 08:00:00.5") << false;
    QTest::newRow("another form") << QVariant("2013-7-30 08:00:00") << false;
    QTest::newRow("a blank for a zero") << QVariant("2013-07-30  8:00:00") << false;
    QTest::newRow("empty") << QVariant("") << false;
    QTest::newRow("null") << QVariant() << false;
    QTest::newRow("a number") << QVariant(2456000.5) << false;
  }
  void readableStoredDates() {
    QFETCH(QVariant, value);
    QFETCH(bool, readable);
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(db.scalar("SELECT " + wb::readableIsoDateSql("?"), {value}).toBool(), readable);
  }

  // An older file's fee held as a text that reads as a number becomes the
  // number (a text that does not read stays), and an empty admission day gets
  // the admission date where that reads, in the stored form.
  void olderFileNumbersAndAdmissionDays_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QVariant>("cost");
    QTest::addColumn<QVariant>("day");      // 日期部分
    QTest::addColumn<QString>("admitted");  // 入院日期
    QTest::addColumn<QVariant>("costAfter");
    QTest::addColumn<QVariant>("dayAfter");
    const QVariant none;
    QTest::newRow("grouped fee") << 4 << QVariant("1,234.50") << none << "" << QVariant(1234.5)
                                 << none;
    QTest::newRow("full-width fee")
        << 4 << QVariant("１２３．５") << none << "" << QVariant(123.5) << none;
    QTest::newRow("fee that is no number")
        << 4 << QVariant("免费") << none << "" << QVariant("免费") << none;
    QTest::newRow("empty day, date text") << 4 << none << QVariant("") << "2013年7月25日8时7分"
                                          << none << QVariant("2013-07-25 08:07:00");
    QTest::newRow("no day, dotted date")
        << 4 << none << none << "2013.7.25" << none << QVariant("2013-07-25 00:00:00");
    QTest::newRow("no day, unreadable date")
        << 4 << none << QVariant("") << "上周一" << none << QVariant("");
    QTest::newRow("day of its own") << 4 << none << QVariant("2013-07-20 08:00:00")
                                    << "2013年7月25日" << none << QVariant("2013-07-20 08:00:00");
    QTest::newRow("from before the dates' rewrite")
        << 3 << QVariant("2,000") << QVariant("") << "2013/7/25 8:07" << QVariant(2000.0)
        << QVariant("2013-07-25 08:07:00");
  }
  void olderFileNumbersAndAdmissionDays() {
    QFETCH(int, version);
    QFETCH(QVariant, cost);
    QFETCH(QVariant, day);
    QFETCH(QString, admitted);
    QFETCH(QVariant, costAfter);
    QFETCH(QVariant, dayAfter);
    {
      Raw raw(mainPath());
      QSqlQuery q(raw.db);
      QVERIFY(q.prepare(
          "INSERT INTO 出院病人 (姓名, 费用, 日期部分, 入院日期) VALUES ('甲', ?, ?, ?)"));
      q.addBindValue(cost);
      q.addBindValue(day);
      q.addBindValue(admitted);
      QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
      QVERIFY(raw.exec(QString("PRAGMA user_version=%1").arg(version)));
    }
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);
    const QVariant costNow = db.scalar("SELECT 费用 FROM 出院病人");
    const QString costType = db.scalar("SELECT typeof(费用) FROM 出院病人").toString();
    if (costAfter.typeId() == QMetaType::Double) {
      QVERIFY2(costType == "real" || costType == "integer", qPrintable(costType));
      QCOMPARE(costNow.toDouble(), costAfter.toDouble());
    } else {
      QCOMPARE(costNow.isNull(), costAfter.isNull());
      if (!costAfter.isNull())
        QCOMPARE(costNow.toString() + costType, costAfter.toString() + "text");
    }
    const QVariant dayNow = db.scalar("SELECT 日期部分 FROM 出院病人");
    QCOMPARE(dayNow.isNull(), dayAfter.isNull());
    if (!dayAfter.isNull()) QCOMPARE(dayNow.toString(), dayAfter.toString());
  }

  // Names an older version gave no initials (typed with full-width letters)
  // get those of their letters; every other row keeps what it holds.
  void olderFileInitialsFromCompatibilityForm() {
    {
      Raw raw(mainPath());
      QVERIFY(raw.exec("INSERT INTO 出院病人 (编号, 姓名, 姓名检索) VALUES (1, 'ＪＯＨＮ', '')"));
      QVERIFY(
          raw.exec("INSERT INTO 在院病人 (编号, 姓名, 姓名检索) VALUES (2, '李ｊｏｈｎ', NULL)"));
      // Initials another program wrote its own way are left alone.
      QVERIFY(raw.exec("INSERT INTO 在院病人 (编号, 姓名, 姓名检索) VALUES (3, '张三', 'Z')"));
      QVERIFY(raw.exec("PRAGMA user_version=5"));
    }
    Database db;
    QVERIFY(db.open(mainPath()));
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);
    QCOMPARE(db.scalar("SELECT 姓名检索 FROM 出院病人 WHERE 编号=1").toString(), QString("JOHN"));
    QCOMPARE(db.scalar("SELECT 姓名检索 FROM 在院病人 WHERE 编号=2").toString(), QString("LJOHN"));
    QCOMPARE(db.scalar("SELECT 姓名检索 FROM 在院病人 WHERE 编号=3").toString(), QString("Z"));
  }

  // A restored copy of an older file is brought up to date like any other.
  void restoredOlderFileIsUpgraded() {
    const QString older = dir.path() + "/older.mdb";
    QFile::remove(older);
    QVERIFY(QFile::copy(mainPath(), older));
    makeOlder(older);
    Database db;
    QVERIFY(db.open(mainPath()));
    admit(db, "甲");
    QString error;
    wb::DatabaseRules rules{{"在院病人"}, {}};
    QVERIFY2(wb::readSchema(mainPath(), &rules.allowed, &error), qPrintable(error));
    QVERIFY2(wb::restoreDatabase(older, mainPath(), rules, &error), qPrintable(error));
    QVERIFY(!db.isOpen());
    QVERIFY(db.open(mainPath()));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人").toInt(), 0);
    QCOMPARE(db.scalar("PRAGMA user_version").toInt(), wb::schema::kSchemaVersion);
    QCOMPARE(
        db.scalar("SELECT count(*) FROM sqlite_master WHERE name='操作日志_时间住院号'").toInt(),
        1);
  }

  // A file of a newer program is read but never written, not a byte of it
  // (its journal is not decided either), and the user is told once.
  void newerFileIsOnlyRead() {
    {
      Raw raw(mainPath());
      QVERIFY(raw.exec("INSERT INTO 科室 (科室) VALUES ('内科')"));
      QVERIFY(raw.exec(QString("PRAGMA user_version=%1").arg(wb::schema::kSchemaVersion + 1)));
    }
    const QByteArray before = bytesOf(mainPath());
    newerTold = 0;
    for (int i = 0; i < 2; ++i) {
      Database db;
      QVERIFY(db.open(mainPath()));
      QVERIFY(db.newerThanProgram());
      QCOMPARE(db.scalar("SELECT 科室 FROM 科室").toString(), QString("内科"));
      QVERIFY(!db.exec("INSERT INTO 科室 (科室) VALUES ('外科')"));
      QVERIFY(!db.transaction([&] { return db.exec("DELETE FROM 科室"); }));
    }
    QCOMPARE(newerTold, 1);
    QCoreApplication::processEvents();
    Database::waitForIdleWork();
    QVERIFY(bytesOf(mainPath()) == before);
    QCOMPARE(QDir(dir.path()).entryList({"dzbl.mdb-*"}), QStringList());
    QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion + 1);
    QCOMPARE(Raw(mainPath()).rows("SELECT 科室 FROM 科室"), QStringList{"内科"});
    Database::closeAllOn(mainPath());
  }

  // A file replaced from outside the program while the program is idle after
  // working on it: at idle the old file is let go of without folding or
  // closing it as if nothing had changed, so the log that another program
  // now writes for the new file (the very log file the old one had) keeps
  // what it holds.
  void replacedFileIsLetGoAtIdle() {
    wbtest::OtherProgram other(mainPath());
    replacedWhileAnotherProgramWrites(other);
    if (QTest::currentTestFailed()) return;
    // No unit has opened the file since: the idle release finds it replaced.
    QCoreApplication::processEvents();
    Database::waitForIdleWork();
    QVERIFY(QFileInfo(mainPath() + "-wal").size() > 0);
    QCOMPARE(Raw(mainPath()).rows("SELECT 科室 FROM 科室"), QStringList{"内科"});
    QVERIFY(other.tell("close"));
    Raw raw(mainPath());
    QCOMPARE(raw.rows("SELECT 科室 FROM 科室"), QStringList{"内科"});
    QCOMPARE(raw.rows("SELECT count(*) FROM 在院病人"), QStringList{"0"});
    QCOMPARE(raw.rows("PRAGMA integrity_check"), QStringList{"ok"});
  }

  // SQLite opens the journals it finds beside a file and waits for ever on one
  // that is a pipe: no opener of the program's goes near such a file (beside
  // its name or the file its name leads to); each says why, at once.
  void aJournalThatIsAPipeIsNeverOpened_data() {
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("log") << "-wal" << false;
    QTest::newRow("rollback journal") << "-journal" << false;
    QTest::newRow("log beside the file a link leads to") << "-wal" << true;
  }
  void aJournalThatIsAPipeIsNeverOpened() {
    QFETCH(QString, journal);
    QFETCH(bool, throughLink);
    const QString backup = dir.path() + "/backup.mdb";
    QFile::remove(backup);
    QString error;
    QVERIFY(wb::copyDatabase(mainPath(), backup, {}, &error));
    wb::DatabaseRules rules;
    QVERIFY(wb::readSchema(backup, &rules.allowed, &error));
    const QString pipe = mainPath() + journal;
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto removed = qScopeGuard([&] { QFile::remove(pipe); });
    const QString opened = throughLink ? dir.path() + "/link.mdb" : mainPath();
    QFile::remove(dir.path() + "/link.mdb");
    if (throughLink) QVERIFY(QFile::link(mainPath(), opened));
    // Were an opener to reach SQLite, it would wait here for ever.
    struct Watchdog {
      std::atomic<bool> done{false};
      std::thread thread{[this] {
        for (int i = 0; i < 300 && !done; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        std::fprintf(stderr, "an opener waits on the pipe\n");
        std::_Exit(1);
      }};
      ~Watchdog() {
        done = true;
        thread.join();
      }
    } watchdog;
    Database db;
    QVERIFY(!db.open(opened));
    QVERIFY2(db.lastError().contains(pipe), qPrintable(db.lastError()));
    QCOMPARE(wb::databaseFileTrouble(opened, 0, true), wb::FileTrouble::NotPlain);
    QCOMPARE(wb::nonPlainJournal(opened), pipe);
    QVERIFY(!wb::readDatabaseValueNow(opened, "SELECT count(*) FROM 科室"));
    wb::Refusal why = wb::Refusal::None;
    QVERIFY(!wb::restoreDatabase(backup, opened, rules, &error, &why));
    QCOMPARE(why, wb::Refusal::InUse);
    QFile::remove(dir.path() + "/link.mdb");
  }

  // Closing a unit inside an action leaves the write-ahead log to the
  // program's idle time (every close used to fold it with full syncs); between
  // actions no log is left beside the file. A file replaced under the same
  // name never meets the old file's log.
  void logIsFoldedWhenIdleAndNeverMeetsAnotherFile() {
    Database db;
    QVERIFY(db.open(mainPath()));
    admit(db, "甲");
    db.close();
    QVERIFY(QFileInfo(mainPath() + "-wal").size() > 0);
    QCoreApplication::processEvents();
    Database::waitForIdleWork();
    QVERIFY(!QFile::exists(mainPath() + "-wal"));
    QVERIFY(!QFile::exists(mainPath() + "-shm"));

    QVERIFY(db.open(mainPath()));
    admit(db, "乙");
    db.close();
    QVERIFY(QFileInfo(mainPath() + "-wal").size() > 0);
    // Replaced from outside the program before the log was folded.
    replaceFromOutside();
    QVERIFY(db.open(mainPath()));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人").toInt(), 0);
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    admit(db, "丙");
    QCOMPARE(db.scalar("SELECT 姓名 FROM 在院病人").toString(), QString("丙"));
  }

  // Another program's log is never removed by this one, also when both find
  // the file replaced under its name and the log has the very numbers this
  // program noted for its own: the other program folded the old file's log
  // and, after the replacement, committed to the new file through that same
  // log file, which it still holds.
  void anotherProgramsLogIsNeverRemoved() {
    wbtest::OtherProgram other(mainPath());
    replacedWhileAnotherProgramWrites(other);
    if (QTest::currentTestFailed()) return;
    QVERIFY(QFileInfo(mainPath() + "-wal").size() > 0);

    Database db;
    QVERIFY(db.open(mainPath()));
    QVERIFY(QFile::exists(mainPath() + "-wal"));
    QCOMPARE(db.scalar("SELECT group_concat(科室) FROM 科室").toString(), QString("内科"));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人").toInt(), 0);
    QVERIFY(other.tell("close"));
    db.close();
    QCoreApplication::processEvents();
    Database::waitForIdleWork();
    Raw raw(mainPath());
    QCOMPARE(raw.rows("SELECT 科室 FROM 科室"), QStringList{"内科"});
    QCOMPARE(raw.rows("PRAGMA integrity_check"), QStringList{"ok"});
  }

  // SQLite's locks belong to the process and the file, and closing any
  // descriptor of the file drops them all. Whatever else the program does
  // while one of its units holds the file, the unit keeps its locks: another
  // program that reads the file once and closes never takes the log this one
  // still writes to for a left-over, and what the unit writes next is seen by
  // every program.
  void locksOutliveEveryOtherOpen_data() {
    QTest::addColumn<QString>("open");
    QTest::newRow("another unit beside the keeper") << "unit";
    QTest::newRow("the fold thread") << "fold";
    QTest::newRow("another unit after the fold") << "fold unit";
    QTest::newRow("a backup") << "backup";
    QTest::newRow("a restore of the other file, with its checks") << "restore";
    QTest::newRow("an upgrade on the first open") << "upgrade";
  }

  void locksOutliveEveryOtherOpen() {
    QFETCH(QString, open);
    if (open == "upgrade") makeOlder(mainPath());
    Database held;
    QVERIFY(held.open(mainPath()));
    QVERIFY(held.exec("INSERT INTO 科室 (科室) VALUES ('甲科')"));
    wbtest::OtherProgram other(mainPath());
    QVERIFY(other.started());
    QVERIFY(other.tell("locked"));
    QVERIFY(other.tell("locked shm"));

    if (open.startsWith("fold")) {
      QCoreApplication::processEvents();
      Database::waitForIdleWork();
    }
    if (open.endsWith("unit")) {
      Database beside;
      QVERIFY(beside.open(mainPath()));
      QCOMPARE(beside.scalar("SELECT count(*) FROM 科室 WHERE 科室='甲科'").toInt(), 1);
    }
    QString error;
    if (open == "backup")
      QVERIFY2(wb::copyDatabase(mainPath(), dir.path() + "/copy.mdb", {mainPath(), formatPath()},
                                &error),
               qPrintable(error));
    if (open == "restore") {
      // A restore checks its source against the live file's schema, then
      // replaces the other file (which no unit holds).
      const QString backup = dir.path() + "/copy.mdb",
                    formatBackup = dir.path() + "/fwqdz-copy.mdb";
      QVERIFY(wb::copyDatabase(mainPath(), backup, {mainPath(), formatPath()}, &error));
      QVERIFY(wb::copyDatabase(formatPath(), formatBackup, {mainPath(), formatPath()}, &error));
      wb::DatabaseRules rules;
      QVERIFY(wb::readSchema(mainPath(), &rules.allowed, &error));
      QVERIFY2(wb::checkDatabase(backup, rules, &error), qPrintable(error));
      QVERIFY(wb::readSchema(formatBackup, &rules.allowed, &error));
      QVERIFY2(wb::restoreDatabase(formatBackup, formatPath(), rules, &error), qPrintable(error));
    }
    if (open == "upgrade") QCOMPARE(versionOf(mainPath()), wb::schema::kSchemaVersion);

    QVERIFY2(other.tell("locked"), "the unit's lock on the file is gone");
    QVERIFY2(other.tell("locked shm"), "the unit's lock on the log's index is gone");
    QVERIFY(other.tell("read"));
    QVERIFY(QFile::exists(mainPath() + "-wal"));
    QVERIFY(QFile::exists(mainPath() + "-shm"));
    QVERIFY(held.exec("INSERT INTO 科室 (科室) VALUES ('乙科')"));
    QVERIFY2(other.tell("has 乙科"), "the write went to a log nobody else sees");
    held.close();
    QCoreApplication::processEvents();
    Database::waitForIdleWork();
    QVERIFY(other.tell("has 乙科"));
    QVERIFY(other.tell("sound"));
  }

  // With the rollback journal (a network folder) a write transaction's lock
  // keeps every other program from writing until it commits, also while
  // another unit of the program opens and closes the file meanwhile.
  void aWriteKeepsOthersOutWhileAnotherUnitOpens() {
    wb::setNetworkFileSystemOverride([](const QString&) { return true; });
    Database held;
    QVERIFY(held.open(mainPath()));
    QCOMPARE(held.scalar("PRAGMA journal_mode").toString(), QString("delete"));
    wbtest::OtherProgram other(mainPath());
    QVERIFY(other.started());
    QVERIFY(held.transaction([&] {
      if (!held.exec("INSERT INTO 科室 (科室) VALUES ('甲科')")) return false;
      {
        Database beside;
        if (!beside.open(mainPath())) return false;
      }
      // Its write waits for this one and gives up.
      return other.tell("locked") && other.tell("open rollback") && !other.tell("write 乙科");
    }));
    QVERIFY(other.tell("close"));
    wb::setNetworkFileSystemOverride({});
    Raw raw(mainPath());
    QCOMPARE(raw.rows("SELECT 科室 FROM 科室"), QStringList{"甲科"});
  }

  // A part of a transaction may fail alone: what it wrote is undone and the
  // rest commits (a log entry that must not undo its action).
  void optionalPartFailsAlone() {
    Database db;
    QVERIFY(db.open(mainPath()));
    QVERIFY(db.transaction([&] {
      const bool optional = db.optional([&] {
        return db.exec("INSERT INTO 科室 (科室) VALUES ('半途')") &&
               db.exec("INSERT INTO 无此表 VALUES (1)");
      });
      return !optional && db.exec("INSERT INTO 科室 (科室) VALUES ('内科')");
    }));
    QCOMPARE(db.scalar("SELECT group_concat(科室) FROM 科室").toString(), QString("内科"));
    // A failure outside the optional part still undoes everything.
    QVERIFY(!db.transaction([&] {
      db.optional([&] { return db.exec("INSERT INTO 科室 (科室) VALUES ('外科')"); });
      return db.exec("INSERT INTO 无此表 VALUES (1)");
    }));
    QCOMPARE(db.scalar("SELECT count(*) FROM 科室").toInt(), 1);
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QCoreApplication app(argc, argv);
  TstDatabase test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
