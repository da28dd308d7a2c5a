/*
 * Tests the functions that move, delete and transfer patient rows between the 在院, 待结 and 出院
 * tables, the look-up that finds a known patient again, and database backup and restore. Each slot
 * builds a fresh TestProgram database and admits patients through admit, which writes a patient
 * row, its records and one 体温单 row. It then calls one function and checks row counts, record
 * numbers and the 操作日志 entry. Table names are built by putting a state name before 病人 or 病历, so
 * each state name is also a table prefix.
 */
#include <QFile>
#include <QTest>

#include "platform/db/backup.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/patient_moves.h"
#include "startup/patient_registry.h"
#include "startup/patient_whereabouts.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// Admits one patient into the state's tables inside a single transaction and returns the patient
// with the number drawn for it.
MovingPatient admit(wb::Database& db, const QString& state, const QString& name, const QString& no,
                    int records) {
  MovingPatient p{0, name, no};
  db.transaction([&] {
    // The patient number comes from the 病人 counter within the same transaction as the inserts.
    p.id = db.nextNumber("病人");
    if (!db.exec(QString("INSERT INTO %1病人 (编号,姓名,住院号,科室,主管医生,费用) VALUES "
                         "(?,?,?,'内科','王',100)")
                     .arg(state),
                 {p.id, name, no}))
      return false;
    // Each record gets its own number from the 病历 counter and the patient's key in 检索. The tests
    // match that key as the name followed by the number: 张三 and 100 give 张三100.
    for (int i = 0; i < records; ++i)
      db.exec(
          QString("INSERT INTO %1病历 (编号,检索,病历,标题,数据) VALUES (?,?,?,?,?)").arg(state),
          {db.nextNumber("病历"), p.key(), QString("记录%1").arg(i), no + QString("记录%1").arg(i),
           QByteArray(64, 'x')});
    // 体温单 has no state prefix; it is one table for every state, and the moves below leave its row
    // where it is.
    return db.exec("INSERT INTO 体温单 (检索) VALUES (?)", {p.key()});
  });
  return p;
}

// Reads the first column of the first row as an integer. It serves for count(*) and for a single
// stored amount such as 费用.
int count(wb::Database& db, const QString& sql, const QVariantList& v = {}) {
  return db.scalar(sql, v).toInt();
}

}  // namespace

class TstMoves : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Six routes among the three states. kind is the expected CZSX of the log row and text its CZNR,
  // which ends with a space after the name.
  void moveTable_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("to pending") << "在院"
                                << "待结"
                                << "待结患者"
                                << "待结账患者：张三 ";
    QTest::newRow("pending back") << "待结"
                                  << "在院"
                                  << "患者返院"
                                  << "返院患者：张三 ";
    QTest::newRow("discharged to pending") << "出院"
                                           << "待结"
                                           << "待结患者"
                                           << "待结账患者：张三 ";
    QTest::newRow("discharged back") << "出院"
                                     << "在院"
                                     << "患者返院"
                                     << "返院患者：张三 ";
    QTest::newRow("discharge") << "在院"
                               << "出院"
                               << "出院患者"
                               << "出院患者：张三 ";
    QTest::newRow("discharge pending") << "待结"
                                       << "出院"
                                       << "出院患者"
                                       << "出院患者：张三 ";
  }
  void moveTable() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    TestProgram p;
    app().currentUserName = "王";
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, from, "张三", "100", 3);
    // A second patient in the same table checks that only the named patient's rows move.
    const MovingPatient other = admit(db, from, "李四", "200", 1);
    // Both source rows get an old discharge date. A move to a state other than 出院 must clear it,
    // and a discharge must replace it with the time given.
    db.exec(QString("UPDATE %1病人 SET 出院日期='2013-01-01 00:00:00'").arg(from));
    const QList<qint64> recordIds = [&] {
      QList<qint64> ids;
      wb::Query q =
          db.query(QString("SELECT 编号 FROM %1病历 WHERE 检索='张三100' ORDER BY 编号").arg(from));
      while (q.next()) ids << q.integer("编号");
      return ids;
    }();
    // The empty cost leaves 费用 as admitted, at 100.
    DischargeDetails d{QDateTime(QDate(2013, 6, 1), QTime(9, 30)), ""};
    // The last argument goes into the log's BZ column, and the user name set above goes into CZRY.
    QVERIFY(MovePatientRows(db, from, to, m, &d, "内科"));
    QCOMPARE(count(db, QString("SELECT count(*) FROM %1病人 WHERE 编号=?").arg(to), {m.id}), 1);
    QCOMPARE(count(db, QString("SELECT count(*) FROM %1病人 WHERE 编号=?").arg(from), {m.id}), 0);
    QList<qint64> moved;
    wb::Query q =
        db.query(QString("SELECT 编号 FROM %1病历 WHERE 检索='张三100' ORDER BY 编号").arg(to));
    while (q.next()) moved << q.integer("编号");
    // Record numbers are kept in the same order, not drawn again.
    QCOMPARE(moved, recordIds);
    QCOMPARE(count(db, QString("SELECT count(*) FROM %1病历 WHERE 检索='张三100'").arg(from)), 0);
    // The other patient and the chart rows stay where they are.
    QCOMPARE(count(db, QString("SELECT count(*) FROM %1病人 WHERE 编号=?").arg(from), {other.id}),
             1);
    // Only the other patient's single record is left in the source table.
    QCOMPARE(count(db, QString("SELECT count(*) FROM %1病历").arg(from)), 1);
    QCOMPARE(count(db, "SELECT count(*) FROM 体温单 WHERE 检索='张三100'"), 1);
    const QString discharged =
        db.scalar(QString("SELECT 出院日期 FROM %1病人 WHERE 编号=?").arg(to), {m.id}).toString();
    QCOMPARE(discharged, to == "出院" ? QString("2013-06-01 09:30:00") : QString());
    QCOMPARE(count(db, QString("SELECT 费用 FROM %1病人 WHERE 编号=?").arg(to), {m.id}), 100);
    wb::Query log = db.query("SELECT * FROM 操作日志");
    QVERIFY(log.next());
    QCOMPARE(log.text("CZSX"), kind);
    QCOMPARE(log.text("CZNR"), text);
    QCOMPARE(log.text("ZYH"), QString("100"));
    QCOMPARE(log.text("BZ"), QString("内科"));
    QCOMPARE(log.text("CZRY"), QString("王"));
    QVERIFY(!log.next());
  }

  // The refusals come in order: no details, a discharge before admission, and a cost that is no
  // number. Each one leaves the patient in 在院.
  void dischargeWithCostAndWithoutDate() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, "在院", "张三", "100", 1);
    QVERIFY(!MovePatientRows(db, "在院", "出院", m, nullptr, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 1);
    // A discharge before the admission would give a negative stay.
    db.exec("UPDATE 在院病人 SET 日期部分='2013-06-01 09:30:40' WHERE 编号=?", {m.id});
    // The admission is 09:30:40 and the discharge 09:29, a minute earlier. The move at 09:30 below
    // succeeds, so the admission's seconds do not count against it.
    DischargeDetails early{QDateTime(QDate(2013, 6, 1), QTime(9, 29)), ""};
    QVERIFY(!MovePatientRows(db, "在院", "出院", m, &early, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 1);
    // A cost that is no amount is never stored, as text or otherwise.
    DischargeDetails words{QDateTime(QDate(2013, 6, 1), QTime(9, 30)), "两千"};
    QVERIFY(!MovePatientRows(db, "在院", "出院", m, &words, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 1);
    // 2,345.5 becomes 2345.5 once the comma is dropped, and typeof shows it is stored as a real,
    // not as text.
    DischargeDetails d{QDateTime(QDate(2013, 6, 1), QTime(9, 30)), "2,345.5"};
    QVERIFY(MovePatientRows(db, "在院", "出院", m, &d, "内科"));
    QCOMPARE(db.scalar("SELECT 费用 FROM 出院病人").toDouble(), 2345.5);
    QCOMPARE(db.scalar("SELECT typeof(费用) FROM 出院病人").toString(), QString("real"));
  }

  // The admission is read in every form a file may hold it in: a discharge
  // a minute before it is refused, one at its minute goes through.
  void dischargeBeforeAnAdmissionOfAnyStoredForm_data() {
    // A null QString binds as NULL, so in most rows only 入院日期 is there to be read.
    QTest::addColumn<QString>("day");       // 日期部分 (null: none)
    QTest::addColumn<QString>("admitted");  // 入院日期
    QTest::newRow("the day column") << "2013-07-25 08:07:00" << QString();
    QTest::newRow("dotted") << QString() << "2013.7.25 8:07";
    QTest::newRow("slashed") << QString() << "2013/7/25 8:07";
    QTest::newRow("the platform's date text") << QString() << "2013年7月25日8时7分";
    QTest::newRow("a day column another tool wrote") << "2013/7/25 8:07"
                                                     << "";
  }
  void dischargeBeforeAnAdmissionOfAnyStoredForm() {
    QFETCH(QString, day);
    QFETCH(QString, admitted);
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, "在院", "张三", "100", 1);
    QVERIFY(
        db.exec("UPDATE 在院病人 SET 日期部分=?, 入院日期=? WHERE 编号=?", {day, admitted, m.id}));
    // 08:06 is one minute before the stored 8:07 in every form and is refused; 08:07 itself goes
    // through.
    DischargeDetails early{QDateTime(QDate(2013, 7, 25), QTime(8, 6)), ""};
    QVERIFY(!MovePatientRows(db, "在院", "出院", m, &early, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 1);
    DischargeDetails d{QDateTime(QDate(2013, 7, 25), QTime(8, 7)), ""};
    QVERIFY(MovePatientRows(db, "在院", "出院", m, &d, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 出院病人"), 1);
  }

  void failedStepLeavesEverythingAsItWas() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, "在院", "张三", "100", 2);
    // The trigger aborts any delete from 在院病历, so the move fails partway. The counts below show
    // that every copy was undone and no log row was written.
    QVERIFY(db.exec(
        "CREATE TRIGGER 拒绝 BEFORE DELETE ON 在院病历 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QVERIFY(!MovePatientRows(db, "在院", "待结", m, nullptr, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 1);
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病历"), 2);
    QCOMPARE(count(db, "SELECT count(*) FROM 待结病人"), 0);
    QCOMPARE(count(db, "SELECT count(*) FROM 待结病历"), 0);
    QCOMPARE(count(db, "SELECT count(*) FROM 操作日志"), 0);
    // Deleting the patient needs the same record delete, so it fails the same way and logs
    // nothing.
    QVERIFY(!DeletePatientRows(db, "在院", m, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 1);
    QCOMPARE(count(db, "SELECT count(*) FROM 操作日志"), 0);
    // A patient that is not in the source table moves nowhere.
    db.exec("DROP TRIGGER 拒绝");
    // m is in 在院, not 待结, so the move finds no row and returns false without logging.
    QVERIFY(!MovePatientRows(db, "待结", "在院", m, nullptr, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 操作日志"), 0);
  }

  // A patient row whose 编号 now belongs to another patient (the file was
  // replaced behind the program) is neither moved, deleted nor rewritten by
  // an information save; the other patient and this patient's records stay.
  void rowGivenToAnotherPatientIsNeverWritten_data() {
    QTest::addColumn<QString>("road");
    QTest::newRow("move") << "move";
    QTest::newRow("discharge") << "discharge";
    QTest::newRow("delete") << "delete";
    QTest::newRow("information save") << "info";
  }
  void rowGivenToAnotherPatientIsNeverWritten() {
    QFETCH(QString, road);
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, "在院", "张三", "100", 2);
    // Both name and 住院号 change at m's number, and admit stores no admission or birth date. Nothing
    // of m's identity is left in the row.
    QVERIFY(db.exec("UPDATE 在院病人 SET 姓名='王五', 住院号='300' WHERE 编号=?", {m.id}));
    // For each table, this is the row count followed by the quoted identity of every row: name and
    // number for patient tables, CZNR for the log, and 检索 elsewhere. Any write, move or log entry
    // changes one of these strings.
    const auto snapshot = [&] {
      QStringList rows;
      for (const char* t : {"在院病人", "待结病人", "出院病人", "在院病历", "待结病历", "出院病历",
                            "体温单", "操作日志"})
        rows << db.scalar(QString("SELECT count(*) || group_concat(quote(检索), ',') FROM "
                                  "(SELECT *, %1 AS 检索 FROM %2)")
                              .arg(QString(t).endsWith("病人") ? "姓名||住院号"
                                   : QString(t) == "操作日志"  ? "CZNR"
                                                               : "检索",
                                   t))
                    .toString();
      return rows;
    };
    const QStringList before = snapshot();
    DischargeDetails d{QDateTime(QDate(2013, 6, 1), QTime(9, 30)), ""};
    if (road == "move") {
      QVERIFY(!MovePatientRows(db, "在院", "待结", m, nullptr, "内科"));
    } else if (road == "discharge") {
      QVERIFY(!MovePatientRows(db, "在院", "出院", m, &d, "内科"));
    } else if (road == "delete") {
      QVERIFY(!DeletePatientRows(db, "在院", m, "内科"));
    } else {
      PatientInfoValues v;
      v.name = "张三";
      v.inpatientNo = "101";
      // The name and number passed here are what the window knew. They no longer match the row, so
      // nothing is saved.
      QCOMPARE(SavePatientInfoValues(db, "在院", m.id, "张三", "100", v, "内科"),
               PatientInfoSaveResult::NotFound);
    }
    QCOMPARE(snapshot(), before);
  }

  // A row at the patient's 编号 is theirs while it still shows their
  // identity: their 住院号, or two of their name, admission and birth date. A
  // name alone, or two empty numbers, are nobody's identity; a patient deleted
  // and admitted again has another 编号.
  void aRowAtTheNumberIsThePatientsWhileItShowsThem_data() {
    QTest::addColumn<QString>("number");  // the 住院号 the window knew
    QTest::addColumn<QString>("change");  // %1 is the 编号
    QTest::addColumn<QString>("found");   // the state found, "gone" or "unread"
    // arg fills %2 now and keeps %1 for m's number: the first row becomes UPDATE 在院病人 SET 床号='2'
    // WHERE 编号=%1.
    const QString set = "UPDATE 在院病人 SET %2 WHERE 编号=%1";
    QTest::newRow("as known") << "100" << set.arg("%1", "床号='2'") << "在院";
    // The row copied to 出院 at the same number is still found, reported with its new state.
    QTest::newRow("moved") << "100"
                           << "INSERT INTO 出院病人 SELECT * FROM 在院病人;DELETE FROM 在院病人"
                           << "出院";
    QTest::newRow("new name") << "100" << set.arg("%1", "姓名='张叁'") << "在院";
    QTest::newRow("new number") << "100" << set.arg("%1", "住院号='900'") << "在院";
    QTest::newRow("new name and number in one edit")
        << "100" << set.arg("%1", "姓名='张叁',住院号='900'") << "在院";
    QTest::newRow("new number and admission")
        << "100" << set.arg("%1", "住院号='900',入院日期='2013年3月2日8时'") << "在院";
    // Name, number and admission all change; only the birth date is left, one of the three, which
    // is not enough.
    QTest::newRow("another patient keeping the birth date")
        << "100" << set.arg("%1", "姓名='王五',住院号='500',入院日期='2020年1月1日'") << "gone";
    QTest::newRow("another patient of the same name")
        << "100" << set.arg("%1", "住院号='500',入院日期='2020年1月1日',出生日期='1990年1月1日'")
        << "gone";
    // Only the admission is kept, so again only one of the three matches.
    QTest::newRow("another patient admitted at the same time")
        << "100" << set.arg("%1", "姓名='王五',住院号='500',出生日期='1990年1月1日'") << "gone";
    // With empty numbers on both sides the number counts for nothing. The kept name and admission
    // make two, so the patient is still found.
    QTest::newRow("two empty numbers, name and admission kept")
        << "" << set.arg("%1", "出生日期='1990年1月1日'") << "在院";
    QTest::newRow("two empty numbers, another patient of the same name")
        << "" << set.arg("%1", "入院日期='2020年1月1日',出生日期='1990年1月1日'") << "gone";
    // Every field matches, but the number is one higher, so the row at m's number is gone.
    QTest::newRow("deleted and admitted again")
        << "100"
        << "DELETE FROM 在院病人;INSERT INTO 在院病人 (编号,姓名,住院号,入院日期,出生日期) VALUES "
           "(%1+1,'张三','100','2013年4月1日8时','1983年5月6日')"
        << "gone";
    // Dropping 待结病人 makes the search through the state tables fail. That is reported as unread,
    // not as gone.
    QTest::newRow("a table of the look-up cannot be read")
        << "100"
        << "DELETE FROM 在院病人;DROP TABLE 待结病人"
        << "unread";
  }
  void aRowAtTheNumberIsThePatientsWhileItShowsThem() {
    QFETCH(QString, number);
    QFETCH(QString, change);
    QFETCH(QString, found);
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, "在院", "张三", number, 0);
    QVERIFY(
        db.exec("UPDATE 在院病人 SET 入院日期='2013年3月1日8时', 出生日期='1983年5月6日', "
                "床号='1'"));
    // What the window knew: state, number, name, 住院号, admission, department, bed and birth date,
    // as set just above.
    const KnownPatient known{"在院", m.id, "张三",        number, "2013年3月1日8时",
                             "内科", "1",  "1983年5月6日"};
    // A row may hold several statements. They are split at ';' after %1 is replaced by m's number.
    for (const QString& statement : change.arg(m.id).split(';'))
      QVERIFY2(db.exec(statement), qPrintable(statement));
    const PatientNow now = FindPatientNow(db, known);
    QCOMPARE(now.state == PatientNow::Found  ? now.row.status
             : now.state == PatientNow::Gone ? QString("gone")
                                             : QString("unread"),
             found);
  }

  // b's numbers are drawn while a's records sit in 出院. After a returns and both are discharged,
  // 出院病历 holds four distinct record numbers, so a round trip never clashes with numbers drawn
  // meanwhile.
  void roundTripNeverCollides() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient a = admit(db, "在院", "甲", "1", 2);
    DischargeDetails d{QDateTime(QDate(2013, 6, 1), QTime(9, 30)), ""};
    QVERIFY(MovePatientRows(db, "在院", "出院", a, &d, "内科"));
    const MovingPatient b = admit(db, "在院", "乙", "2", 2);  // numbers drawn while 甲 is away
    QVERIFY(MovePatientRows(db, "出院", "在院", a, nullptr, "内科"));
    QVERIFY(MovePatientRows(db, "在院", "出院", b, &d, "内科"));
    QVERIFY(MovePatientRows(db, "在院", "出院", a, &d, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 出院病人"), 2);
    QCOMPARE(count(db, "SELECT count(DISTINCT 编号) FROM 出院病历"), 4);
  }

  void deletion() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, "待结", "张三", "100", 2);
    // Deleting removes the patient and its records but keeps the 体温单 row. The log text has no
    // trailing space, unlike the move texts.
    QVERIFY(DeletePatientRows(db, "待结", m, "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 待结病人"), 0);
    QCOMPARE(count(db, "SELECT count(*) FROM 待结病历"), 0);
    QCOMPARE(count(db, "SELECT count(*) FROM 体温单"), 1);
    QCOMPARE(db.scalar("SELECT CZNR FROM 操作日志 WHERE CZSX='删除患者'").toString(),
             QString("删除患者：张三"));
  }

  void transfer() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    const MovingPatient m = admit(db, "在院", "张三", "100", 1);
    // Another patient holds the same number (an older file allowed it): only
    // the row named by its 编号 and key changes hands.
    const MovingPatient twin = admit(db, "在院", "李四", "100", 0);
    // Only the row with m's number and key gets the new department and doctor; the twin with the
    // same 住院号 keeps 内科 and 王.
    QVERIFY(TransferPatientRow(db, m, "外科", "赵医生", "内科"));
    QCOMPARE(db.scalar("SELECT 科室 || 主管医生 FROM 在院病人 WHERE 编号=?", {m.id}).toString(),
             QString("外科赵医生"));
    QCOMPARE(db.scalar("SELECT 科室 || 主管医生 FROM 在院病人 WHERE 编号=?", {twin.id}).toString(),
             QString("内科王"));
    QCOMPARE(db.scalar("SELECT CZNR FROM 操作日志").toString(), QString("患者转科：内科→外科"));
    QCOMPARE(db.scalar("SELECT BZ FROM 操作日志").toString(), QString("内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病历 WHERE 检索='张三100'"), 1);
    // A patient no longer in hospital is not reported as transferred, nor is
    // the row whose 编号 now holds another patient (the file was replaced).
    MovingPatient gone{m.id, "王五", "999"};
    QVERIFY(!TransferPatientRow(db, gone, "外科", "赵医生", "内科"));
    QVERIFY(db.exec("UPDATE 在院病人 SET 姓名='王五' WHERE 编号=?", {twin.id}));
    // The twin keeps 住院号 100, but its row now says 王五, so its key no longer matches and the
    // transfer is refused.
    QVERIFY(!TransferPatientRow(db, twin, "儿科", "钱医生", "内科"));
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人 WHERE 科室='儿科'"), 0);
    // Only the first transfer was logged.
    QCOMPARE(count(db, "SELECT count(*) FROM 操作日志"), 1);
  }

  void backupWhileInUse() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    admit(db, "在院", "张三", "100", 2);
    // Another unit holds an open read while the copy is taken.
    wb::Database reader;
    QVERIFY(reader.open(p.mainPath()));
    wb::Query q = reader.query("SELECT * FROM 在院病人");
    QVERIFY(q.next());
    const QString target = p.folder() + "/backup/copy.mdb";
    QDir().mkpath(p.folder() + "/backup");
    QString error;
    QVERIFY2(wb::copyDatabase(p.mainPath(), target, {}, &error), qPrintable(error));
    // The copy is checked against the main database rules and holds both records.
    QVERIFY(wb::checkDatabase(target, MainDatabaseRules(), &error));
    wb::Database copy;
    QVERIFY(copy.open(target));
    QCOMPARE(copy.scalar("SELECT count(*) FROM 在院病历").toInt(), 2);
    // Overwriting an earlier backup works; the live file itself is refused.
    copy.close();
    QVERIFY(wb::copyDatabase(p.mainPath(), target, {}, &error));
    // The target names the live file through /./ and is refused, so the paths are compared after
    // normalising.
    QVERIFY(!wb::copyDatabase(p.mainPath(), p.folder() + "/./dzbl.mdb", {}, &error));
    // The live file is unchanged by the refused copy.
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 1);
  }

  void restore() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    admit(db, "在院", "旧", "1", 1);
    const QString saved = p.folder() + "/saved.mdb";
    QString error;
    // The saved copy holds only 旧, because 新 is admitted after it.
    QVERIFY(wb::copyDatabase(p.mainPath(), saved, {}, &error));
    admit(db, "在院", "新", "2", 1);

    // A text file and a truncated database are refused and the live file stays.
    const QString text = p.folder() + "/text.mdb";
    QFile t(text);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("not a database");
    t.close();
    QVERIFY(!wb::restoreDatabase(text, p.mainPath(), MainDatabaseRules(), &error));
    QFile full(saved);
    QVERIFY(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    const QString truncated = p.folder() + "/truncated.mdb";
    QFile cut(truncated);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    QVERIFY(!wb::restoreDatabase(truncated, p.mainPath(), MainDatabaseRules(), &error));
    // The format database and the live file itself are refused as sources too.
    QVERIFY(!wb::restoreDatabase(p.formatPath(), p.mainPath(), MainDatabaseRules(), &error));
    QVERIFY(!wb::restoreDatabase(p.mainPath(), p.mainPath(), MainDatabaseRules(), &error));
    // After each refusal the live connection is still open and both patients are there.
    QVERIFY(db.isOpen());
    QCOMPARE(count(db, "SELECT count(*) FROM 在院病人"), 2);

    QVERIFY2(wb::restoreDatabase(saved, p.mainPath(), MainDatabaseRules(), &error),
             qPrintable(error));
    QVERIFY(!db.isOpen());  // every unit on the file was let go
    // The caller reopens the connection after a restore. The restored file holds only the patient
    // saved before 新 was admitted.
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM 在院病人").toString(), QString("旧"));
  }
};

// QTEST_MAIN creates the application object and runs every private slot of TstMoves.
QTEST_MAIN(TstMoves)
#include "tst_moves.moc"
