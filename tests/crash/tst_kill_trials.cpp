// Each action is stopped dead (as by kill -9) before every change it makes to
// a file in turn, and the files are checked after each stop: they open, SQLite
// finds them sound, every record still decodes, and the action is either all
// there or not there at all.
#include <QCryptographicHash>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextCursor>

#include "admin/settings_rows.h"
#include "chart/chart_rows.h"
#include "platform/db/backup.h"
#include "platform/db/database.h"
#include "platform/db/journal.h"
#include "platform/document/document_model.h"
#include "platform/text/text.h"
#include "records/document_saves.h"
#include "schema/schema.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/confirm_dialog.h"
#include "startup/patient_moves.h"
#include "startup/patient_registry.h"
#include "tests/support/kill_points.h"
#include "tests/support/test_program.h"

using wbtest::KillRun;
using wbtest::TestProgram;

namespace {

const MovingPatient kPatient{0, QStringLiteral("张三"), QStringLiteral("1001")};
constexpr int kRecords = 3;

QByteArray recordBytes(int i) {
  wb::Document d;
  QTextCursor c(d.body());
  // Large enough to reach overflow pages, so a move writes many pages.
  c.insertText(QStringLiteral("病程记录%1 ").arg(i).repeated(300));
  return d.toBytes();
}

// A patient in hospital with records and a chart row.
qint64 admit(wb::Database& db, const QString& name, const QString& no) {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病人");
    if (!db.exec("INSERT INTO 在院病人 (编号,姓名,住院号,科室,主管医生,入院日期) VALUES "
                 "(?,?,?,'内科','王','2013年3月1日8时')",
                 {id, name, no}))
      return false;
    for (int i = 0; i < kRecords; ++i)
      if (!db.exec("INSERT INTO 在院病历 (编号,检索,病历,标题,数据) VALUES (?,?,?,?,?)",
                   {db.nextNumber("病历"), name + no, QString("记录%1").arg(i),
                    no + QString("记录%1").arg(i), recordBytes(i)}))
        return false;
    return db.exec("INSERT INTO 体温单 (检索) VALUES (?)", {name + no});
  });
  return id;
}

int count(wb::Database& db, const QString& sql, const QVariantList& v = {}) {
  const QVariant n = db.scalar(sql, v);
  return n.isValid() ? n.toInt() : -1;
}

// What is wrong with the main database file open in `db`, as a whole.
QString unsound(wb::Database& db) {
  if (db.scalar("PRAGMA integrity_check").toString() != "ok") return "integrity check failed";
  for (const char* table : {"在院病历", "待结病历", "出院病历"}) {
    wb::Query q = db.query(QString("SELECT 编号, 数据 FROM %1").arg(table));
    if (!q.ok()) return q.error();
    while (q.next()) {
      // The same bytes decode the same way: each is decoded once.
      static QSet<QByteArray> decoded;
      const QByteArray bytes = q.bytes("数据");
      const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
      if (decoded.contains(digest)) continue;
      wb::Document d;
      QString error;
      if (d.fromBytes(bytes, &error)) decoded.insert(digest);
      else
        return QString("record %1 of %2 does not decode: %3")
            .arg(q.integer("编号"))
            .arg(table, error);
    }
  }
  return {};
}

// Runs `sql` on the file at `path` through a connection of the test's own (a
// unit of the program would upgrade an older file as it opens it); the rows
// come back as text, columns joined by |.
QStringList rawRows(const QString& path, const QStringList& sql) {
  QStringList out;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      for (const QString& statement : sql) {
        if (!q.exec(statement)) out << "failed: " + statement;
        while (q.next()) {
          QStringList columns;
          for (int i = 0; i < q.record().count(); ++i) columns << q.value(i).toString();
          out << columns.join('|');
        }
      }
    } else {
      out << "does not open";
    }
  }
  QSqlDatabase::removeDatabase("raw");
  return out;
}

int logRows(wb::Database& db, const QString& kind) {
  return count(db, "SELECT count(*) FROM 操作日志 WHERE CZSX=?", {kind});
}

}  // namespace

class TstKillTrials : public QObject {
  Q_OBJECT

  std::unique_ptr<TestProgram> program_;
  QTemporaryDir seed_;
  qint64 patientId_ = 0;
  // What a trial adds to the seed's files before each run (none when empty).
  std::function<void(wb::Database&)> arrange_;

  qint64 recordId_ = 0;  // the patient's first record

  QString live() const { return program_->mainPath(); }

  // The save of the patient's first record as the window opened it, writing
  // recordBytes(9) with its log entry.
  RecordDocumentSave firstRecordSave() const {
    RecordDocumentSave s;
    s.table = "在院病历";
    s.id = recordId_;
    s.patientKey = kPatient.key();
    s.kind = kPatient.inpatientNo + "记录0";
    s.document = recordBytes(9);
    s.modified = true;
    s.title = "记录0";
    s.inpatientNo = kPatient.inpatientNo;
    s.patientName = kPatient.name;
    s.department = "内科";
    return s;
  }

  // That save, whose check of the stored document expects `expected`.
  DocumentSaveResult saveRecord(wb::Database& db, const QByteArray& expected) {
    return SaveRecordDocument(db, firstRecordSave(), expected);
  }
  QByteArray storedRecord(wb::Database& db) {
    return db.scalar("SELECT 数据 FROM 在院病历 WHERE 编号=?", {recordId_}).toByteArray();
  }

  void letGo() {
    wb::Database::closeAllOn(program_->mainPath());
    wb::Database::closeAllOn(program_->formatPath());
  }

  // The files of a run, as the seed holds them; nothing of an earlier run stays.
  void prepare() {
    letGo();
    const QDir dir(program_->folder());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
      QFile::remove(dir.filePath(name));
    for (const QString& name : QDir(seed_.path()).entryList(QDir::Files | QDir::Hidden))
      QFile::copy(seed_.filePath(name), dir.filePath(name));
    if (!arrange_) return;
    {
      wb::Database db;
      if (db.open(live())) arrange_(db);
    }
    letGo();
  }

  // Runs `action` on a unit of its own, stopped at every point in turn;
  // `check` gets the main database after each run.
  void trial(const std::function<bool(wb::Database&)>& action,
             const std::function<QString(wb::Database&, KillRun)>& check) {
    QString failure;
    const int points = wbtest::runKillTrials([&] { prepare(); },
                                             [&] {
                                               bool ok = false;
                                               {
                                                 wb::Database db;
                                                 ok = db.open(live()) && action(db);
                                               }
                                               // Lets go of the files as the program does at idle
                                               // time (the log is folded).
                                               letGo();
                                               return ok;
                                             },
                                             [&](KillRun run, long) {
                                               QString wrong;
                                               {
                                                 wb::Database db;
                                                 if (!db.open(live()))
                                                   return QString("the database does not open");
                                                 wrong = unsound(db);
                                                 if (wrong.isEmpty()) wrong = check(db, run);
                                               }
                                               letGo();
                                               return wrong;
                                             },
                                             &failure);
    QVERIFY2(points > 1, qPrintable(failure));
  }

 private Q_SLOTS:
  void initTestCase() {
    program_ = std::make_unique<TestProgram>();
    app().currentUserName = "王";
    app().currentDepartment = "内科";
    // Made once, outside the trials, rather than in every child.
    MainDatabaseRules();
    wb::MakePinyinInitials("张");
    wb::gbkLength("张");
    {
      wb::Database db;
      QVERIFY(db.open(live()));
      patientId_ = admit(db, kPatient.name, kPatient.inpatientNo);
      QVERIFY(patientId_ > 0);
      recordId_ =
          db.scalar("SELECT 编号 FROM 在院病历 WHERE 标题=?", {kPatient.inpatientNo + "记录0"})
              .toLongLong();
      QVERIFY(recordId_ > 0);
    }
    letGo();
    for (const char* name : {"dzbl.mdb", "fwqdz.mdb"})
      QVERIFY(QFile::copy(program_->folder() + "/" + name, seed_.filePath(name)));
    // A backup of another state of the ward, to restore from and to back up over.
    {
      wb::Database db;
      QVERIFY(db.open(live()));
      QVERIFY(db.exec("DELETE FROM 在院病历"));
      QVERIFY(db.exec("UPDATE 在院病人 SET 姓名='王五', 住院号='7'"));
    }
    QString error;
    QVERIFY2(wb::copyDatabase(live(), seed_.filePath("backup.mdb"), {}, &error), qPrintable(error));
    letGo();
  }

  void cleanupTestCase() { program_.reset(); }

  // The admission and its log entry.
  void admission() {
    trial(
        [](wb::Database& db) {
          AdmissionValues v;
          v.name = "李四";
          v.inpatientNo = "2002";
          v.admitted = TestProgram::fixedNow();
          return InsertAdmittedPatient(db, v, "内科") == AdmissionResult::Admitted;
        },
        [](wb::Database& db, KillRun run) -> QString {
          const int rows = count(db, "SELECT count(*) FROM 在院病人 WHERE 住院号='2002'");
          const int logged = logRows(db, LogKind::PatientAdmitted);
          if (rows != logged || rows > 1)
            return QString("%1 rows, %2 log rows").arg(rows).arg(logged);
          if (run == KillRun::Completed && rows != 1) return "not admitted";
          return {};
        });
  }

  // The hand-over to another department and its log entry.
  void transfer() {
    trial(
        [&](wb::Database& db) {
          MovingPatient p = kPatient;
          p.id = patientId_;
          return TransferPatientRow(db, p, "外科", "李", "内科");
        },
        [](wb::Database& db, KillRun run) -> QString {
          const int moved = count(db, "SELECT count(*) FROM 在院病人 WHERE 科室='外科'");
          const int logged = logRows(db, LogKind::PatientTransferred);
          if (moved != logged) return QString("moved %1, logged %2").arg(moved).arg(logged);
          if (run == KillRun::Completed && moved != 1) return "not moved";
          return {};
        });
  }

  // The discharge moves the patient and every record, whole, with its log entry.
  void discharge() {
    trial(
        [&](wb::Database& db) {
          MovingPatient p = kPatient;
          p.id = patientId_;
          DischargeDetails d{TestProgram::fixedNow(), "300"};
          return MovePatientRows(db, PatientStatus::InHospital, PatientStatus::Discharged, p, &d,
                                 "内科");
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const QString key = kPatient.key();
          const int in = count(db, "SELECT count(*) FROM 在院病人 WHERE 编号=?", {patientId_});
          const int out = count(db, "SELECT count(*) FROM 出院病人 WHERE 编号=?", {patientId_});
          const int inRecords = count(db, "SELECT count(*) FROM 在院病历 WHERE 检索=?", {key});
          const int outRecords = count(db, "SELECT count(*) FROM 出院病历 WHERE 检索=?", {key});
          const int logged = logRows(db, LogKind::PatientDischarged);
          const bool before =
              in == 1 && out == 0 && inRecords == kRecords && outRecords == 0 && logged == 0;
          const bool after =
              in == 0 && out == 1 && inRecords == 0 && outRecords == kRecords && logged == 1;
          if (!before && !after)
            return QString("patient %1/%2, records %3/%4, log %5")
                .arg(in)
                .arg(out)
                .arg(inRecords)
                .arg(outRecords)
                .arg(logged);
          if (run == KillRun::Completed && !after) return "not discharged";
          return {};
        });
  }

  // The deletion takes the patient, the records and writes its log entry at once.
  void deletion() {
    trial(
        [&](wb::Database& db) {
          MovingPatient p = kPatient;
          p.id = patientId_;
          return DeletePatientRows(db, PatientStatus::InHospital, p, "内科");
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const int rows = count(db, "SELECT count(*) FROM 在院病人 WHERE 编号=?", {patientId_});
          const int records =
              count(db, "SELECT count(*) FROM 在院病历 WHERE 检索=?", {kPatient.key()});
          const int logged = logRows(db, LogKind::PatientDeleted);
          const bool before = rows == 1 && records == kRecords && logged == 0;
          const bool after = rows == 0 && records == 0 && logged == 1;
          if (!before && !after)
            return QString("rows %1, records %2, log %3").arg(rows).arg(records).arg(logged);
          if (run == KillRun::Completed && !after) return "not deleted";
          return {};
        });
  }

  // A new 住院号 re-keys the records and the chart row with the patient.
  void informationSave() {
    trial(
        [&](wb::Database& db) {
          PatientInfoValues v;
          v.name = kPatient.name;
          v.inpatientNo = "1009";
          return SavePatientInfoValues(db, PatientStatus::InHospital, patientId_, kPatient.name,
                                       kPatient.inpatientNo, v,
                                       "内科") == PatientInfoSaveResult::Saved;
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const QString no =
              db.scalar("SELECT 住院号 FROM 在院病人 WHERE 编号=?", {patientId_}).toString();
          const QString key = kPatient.name + no;
          const int records = count(db, "SELECT count(*) FROM 在院病历 WHERE 检索=?", {key});
          const int chart = count(db, "SELECT count(*) FROM 体温单 WHERE 检索=?", {key});
          if ((no != "1001" && no != "1009") || records != kRecords || chart != 1)
            return QString("number %1, records %2, chart rows %3").arg(no).arg(records).arg(chart);
          if (run == KillRun::Completed && no != "1009") return "not saved";
          return {};
        });
  }

  // A record save checks the stored document inside its write: the new
  // document with its log entry, or the old one without, as `stored` and
  // `logged` say after a run.
  static QString savedWholeOrNotAtAll(const QByteArray& stored, int logged, KillRun run) {
    const bool before = stored == recordBytes(0) && logged == 0;
    const bool after = stored == recordBytes(9) && logged == 1;
    if (!before && !after)
      return QString("%1 bytes stored, %2 log rows").arg(stored.size()).arg(logged);
    if (run == KillRun::Completed && !after) return "not saved";
    return {};
  }

  // The same of the patient's first record where the window opened it.
  QString recordSavedWhole(wb::Database& db, KillRun run) {
    return savedWholeOrNotAtAll(storedRecord(db), logRows(db, LogKind::RecordModified), run);
  }

  void recordSave() {
    trial(
        [&](wb::Database& db) {
          return saveRecord(db, recordBytes(0)).outcome == DocumentSaveOutcome::Saved;
        },
        [&](wb::Database& db, KillRun run) { return recordSavedWhole(db, run); });
  }

  // The same save while other units of the program open the file and close it
  // again beside the one that writes (as a window's look-up does): the writer
  // keeps its locks and its log throughout.
  void recordSaveBesideOtherUnits() {
    const auto openBeside = [&] {
      wb::Database beside;
      return beside.open(live()) && beside.scalar("SELECT count(*) FROM 在院病人").toInt() == 1;
    };
    trial(
        [&](wb::Database& db) {
          return openBeside() &&
                 saveRecord(db, recordBytes(0)).outcome == DocumentSaveOutcome::Saved &&
                 openBeside();
        },
        [&](wb::Database& db, KillRun run) { return recordSavedWhole(db, run); });
  }

  // A chart save into a stored slot and a new one, with the patient check,
  // the stay check and a replacement agreed to in the question: both slots
  // written, or neither.
  void chartSave() {
    const QDate day(2013, 3, 4);
    const chart::ChartPatient patient{
        kPatient.key(), kPatient.inpatientNo, "在院病人", patientId_, {}};
    arrange_ = [&](wb::Database& db) {
      db.exec(
          "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,体温类型,体温1,记录者) VALUES "
          "(?,?,?,'上4','口温','38.6','王护士')",
          {kPatient.key(), chart::slotKey(day, "上4", kPatient.inpatientNo), chart::dayStart(day)});
    };
    // Only this trial's runs start from the stored slot.
    const auto reset = qScopeGuard([&] { arrange_ = {}; });
    trial(
        [&](wb::Database& db) {
          chart::ChartRows rows(db, patient);
          chart::SlotWrite stored;
          stored.date = day;
          stored.slot = "上4";
          stored.values = {{"体温类型", "腋温"}, {"体温1", "37.2"}, {"呼吸", "20"}};
          stored.recorder = "李护士";
          chart::SlotWrite fresh = stored;
          fresh.slot = "上8";
          fresh.insertValues = {{"日期", chart::dayStart(day)}, {"时刻", "上8"}};
          // The question's road: the first save finds the stored 38.6 and
          // writes nothing; the second, agreed to, writes (and 王护士, none
          // of whose values remain, leaves 记录者).
          const chart::SaveOutcome asked = rows.saveSlots({stored, fresh});
          if (asked.state != chart::SaveOutcome::Replaces) return false;
          return rows.saveSlots({stored, fresh}, asked.replacements).state ==
                 chart::SaveOutcome::Saved;
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const QString key = kPatient.key();
          const QString slot =
              db.scalar(
                    "SELECT 体温1||'|'||ifnull(呼吸,'')||'|'||记录者 FROM 体温单 WHERE 检索=? "
                    "AND 时刻='上4'",
                    {key})
                  .toString();
          const int fresh =
              count(db, "SELECT count(*) FROM 体温单 WHERE 检索=? AND 时刻='上8'", {key});
          const bool before = slot == "38.6||王护士" && fresh == 0;
          const bool after = slot == "37.2|20|李护士" && fresh == 1;
          if (!before && !after) return QString("stored slot %1, new rows %2").arg(slot).arg(fresh);
          if (run == KillRun::Completed && !after) return "not saved";
          return {};
        });
  }

  // A record save after another computer moved the patient to 待结 and gave
  // them a new number finds the record there and writes it whole with its log
  // entry, or leaves it as the move left it.
  void recordSaveFollowingItsPatient() {
    arrange_ = [&](wb::Database& db) {
      MovingPatient p = kPatient;
      p.id = patientId_;
      MovePatientRows(db, PatientStatus::InHospital, PatientStatus::AwaitingSettlement, p, nullptr,
                      "内科");
      db.exec("UPDATE 待结病人 SET 住院号='2001' WHERE 编号=?", {patientId_});
      db.exec("UPDATE 待结病历 SET 检索='张三2001', 标题='2001'||substr(标题,5)");
    };
    const auto reset = qScopeGuard([&] { arrange_ = {}; });
    trial(
        [&](wb::Database& db) {
          RecordDocumentSave s = firstRecordSave();
          KnownPatient where;
          where.status = PatientStatus::InHospital;
          where.id = patientId_;
          where.name = kPatient.name;
          where.inpatientNo = kPatient.inpatientNo;
          where.admitted = "2013年3月1日8时";  // with the name, shows them after a new number
          return SaveRecordDocumentWhereItLies(db, &s, &where, recordBytes(0)).outcome ==
                     DocumentSaveOutcome::Saved &&
                 s.table == "待结病历";
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const QByteArray stored =
              db.scalar("SELECT 数据 FROM 待结病历 WHERE 编号=? AND 标题='2001记录0'", {recordId_})
                  .toByteArray();
          const int logged = count(db, "SELECT count(*) FROM 操作日志 WHERE CZSX=? AND ZYH='2001'",
                                   {LogKind::RecordModified});
          if (count(db, "SELECT count(*) FROM 在院病历") != 0) return "a record in 在院病历";
          return savedWholeOrNotAtAll(stored, logged, run);
        });
  }

  // A save over a record that someone else stored since writes nothing,
  // wherever it stops.
  void recordSaveOverAnotherUsersVersion() {
    trial(
        [&](wb::Database& db) {
          const DocumentSaveResult r = saveRecord(db, recordBytes(5));
          return r.outcome == DocumentSaveOutcome::ChangedByOthers &&
                 r.stored.toByteArray() == recordBytes(0);
        },
        [&](wb::Database& db, KillRun) -> QString {
          const int logged = logRows(db, LogKind::RecordModified);
          if (storedRecord(db) != recordBytes(0) || logged != 0)
            return QString("written over: %1 log rows").arg(logged);
          return {};
        });
  }

  // The same save after the question, answered 确定: the question reads the
  // log and both documents, and the save then replaces the version it named,
  // whole with its log entry, or not at all.
  void recordSaveAgreedAfterTheQuestion() {
    trial(
        [&](wb::Database& db) {
          wbtest::ScriptedDialogs dialogs;
          dialogs.confirmOk();
          const ReplaceQuestion question{"《记录0》", recordBytes(9), [&](const QVariant& stored) {
                                           return LastRecordSave(db, recordId_, stored);
                                         }};
          const DocumentSaveResult r = SaveDocumentAsking(
              question, recordBytes(5),
              [&](const QVariant& expected) { return saveRecord(db, expected.toByteArray()); });
          return r.outcome == DocumentSaveOutcome::Saved && dialogs.asked().size() == 1;
        },
        [&](wb::Database& db, KillRun run) { return recordSavedWhole(db, run); });
  }

  // The information save that carries what the form showed: its check of the
  // stored row and its writes (the patient row, the re-keyed records and chart
  // row, the log entry) land whole or not at all; a field someone else changed
  // since it was shown stops it before anything is written.
  void informationSaveCheckedAgainstShown_data() {
    QTest::addColumn<bool>("othersChanged");
    QTest::newRow("saved") << false;
    QTest::newRow("changed by another since shown") << true;
  }
  void informationSaveCheckedAgainstShown() {
    QFETCH(bool, othersChanged);
    trial(
        [&](wb::Database& db) {
          ShownPatientInfo shown;
          {
            wb::Query q = db.query("SELECT * FROM 在院病人 WHERE 编号=?", {patientId_});
            if (!q.next()) return false;
            for (int i = 1; i <= q.columnCount(); ++i)
              shown.stored.insert(q.columnName(i), q.value(i));
          }
          shown.form.name = kPatient.name;
          shown.form.inpatientNo = kPatient.inpatientNo;
          shown.form.doctor = "王";
          // The form showed bed 5, which another computer has emptied since.
          if (othersChanged) shown.stored.insert("床号", "5");
          PatientInfoValues v = shown.form;
          v.inpatientNo = "1009";
          v.bed = "12";
          const PatientInfoSaveResult r =
              SavePatientInfoValues(db, PatientStatus::InHospital, patientId_, kPatient.name,
                                    kPatient.inpatientNo, v, "内科", &shown);
          return r == (othersChanged ? PatientInfoSaveResult::ChangedByOthers
                                     : PatientInfoSaveResult::Saved);
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const QString row =
              db.scalar("SELECT 住院号 || '|' || ifnull(床号, '') FROM 在院病人 WHERE 编号=?",
                        {patientId_})
                  .toString();
          const QString key = kPatient.name + row.section('|', 0, 0);
          const int records = count(db, "SELECT count(*) FROM 在院病历 WHERE 检索=?", {key});
          const int chart = count(db, "SELECT count(*) FROM 体温单 WHERE 检索=?", {key});
          const int logged = logRows(db, LogKind::PatientEdited);
          const bool before = row == "1001|" && logged == 0;
          const bool after = row == "1009|12" && logged == 1;
          if ((!before && !after) || records != kRecords || chart != 1)
            return QString("row %1, records %2, chart rows %3, log %4")
                .arg(row)
                .arg(records)
                .arg(chart)
                .arg(logged);
          if (run == KillRun::Completed && (othersChanged ? !before : !after))
            return othersChanged ? "written over another's change" : "not saved";
          return {};
        });
  }

  // A large record written, and its log folded into the file by another thread
  // once the program is idle: the record is the old one or the new one, whole.
  void largeWriteFoldedWhenIdle() {
    wb::Document d;
    QTextCursor(d.body()).insertText(QStringLiteral("出院记录 ").repeated(20000));
    const QByteArray larger = d.toBytes();
    const QString record = "SELECT 数据 FROM 在院病历 WHERE 检索=? AND 病历='记录0'";
    trial(
        [&](wb::Database& db) {
          bool ok = false;
          {
            const wb::Database::LargeWrite large(db);
            ok = db.transaction([&] {
              int changed = 0;
              return db.exec("UPDATE 在院病历 SET 数据=? WHERE 检索=? AND 病历='记录0'",
                             {larger, kPatient.key()}, &changed) &&
                     changed == 1;
            });
          }
          db.close();
          QCoreApplication::processEvents();
          wb::Database::waitForIdleWork();
          // Folded and let go of at idle, before the program's end.
          return ok && !QFile::exists(live() + "-wal");
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const QByteArray stored = db.scalar(record, {kPatient.key()}).toByteArray();
          if (stored != larger && stored != recordBytes(0)) return "the record is mixed";
          if (run == KillRun::Completed && stored != larger) return "not written";
          return {};
        });
  }

  // A settings grid saved over a row another computer changed since it was
  // filled, the replacement agreed to: the changed, added and deleted rows
  // with their log entry, or none of them.
  void settingsSave() {
    arrange_ = [](wb::Database& db) {
      db.exec("INSERT INTO 科室 (编号,科室,床位) VALUES (1,'内科',30),(2,'外科',50),(3,'眼科',8)");
    };
    const auto reset = qScopeGuard([&] { arrange_ = {}; });
    const auto row = [](qint64 key, const QString& name, int shownBeds, int beds) {
      SettingsRow r;
      r.key = key;
      r.label = name;
      r.shown = {{"科室", name}, {"床位", shownBeds}};
      r.mine = {{"科室", name}, {"床位", beds}};
      return r;
    };
    trial(
        [&](wb::Database& db) {
          // 外科 was filled with 20 beds; another computer has stored 50 since.
          QVector<SettingsRow> rows{row(1, "内科", 30, 40), row(2, "外科", 20, 25),
                                    row(3, "眼科", 8, 8)};
          rows[2].deleted = true;
          SettingsRow added;
          added.mine = {{"科室", "儿科"}, {"床位", 10}};
          rows << added;
          const SettingsTable table{"科室", "编号", {}, true};
          int asked = 0;
          const SettingsOutcome outcome = StoreSettingsRows(
              &rows,
              [&](QVector<SettingsConflict>* conflicts) {
                return db.transaction([&] {
                  QString refusal;
                  return WriteSettingsRows(db, table, rows, conflicts) &&
                         DepartmentNamesFree(db, rows, &refusal) &&
                         WriteSettingsLogEntry(db, LogKind::Settings, "科室");
                });
              },
              [&](const QVector<SettingsConflict>&) { return ++asked == 1; });
          return outcome == SettingsOutcome::Stored && asked == 1;
        },
        [&](wb::Database& db, KillRun run) -> QString {
          QStringList rows;
          wb::Query q = db.query("SELECT 科室||床位 FROM 科室 ORDER BY 科室");
          while (q.next()) rows << q.text(1);
          const QString now =
              rows.join(",") + "|" + QString::number(logRows(db, LogKind::Settings));
          const bool before = now == "内科30,外科50,眼科8|0";
          const bool after = now == "儿科10,内科40,外科25|1";
          if (!before && !after) return "half applied: " + now;
          if (run == KillRun::Completed && !after) return "not saved: " + now;
          return {};
        });
  }

  // The first open of a file an earlier build left, with a chart day in
  // another form: the file is the older one as it was or the upgraded one
  // (its indexes, its dates and its version), never a part of the upgrade.
  void upgrade() {
    const QStringList later = {"体温单_日期", "操作日志_时间住院号", "在院病人_科室检索"};
    const QString state =
        "SELECT (SELECT user_version FROM pragma_user_version) || ' ' || "
        "(SELECT count(*) FROM sqlite_master WHERE name IN ('" +
        later.join("','") + "')) || ' ' || (SELECT group_concat(日期) FROM 体温单)";
    const QString older = "3 0 2013-3-4";
    const QString upgraded =
        QString("%1 %2 2013-03-04 00:00:00").arg(wb::schema::kSchemaVersion).arg(later.size());
    QString failure;
    const int points = wbtest::runKillTrials(
        [&] {
          prepare();
          QStringList sql;
          for (const QString& index : later) sql << "DROP INDEX " + index;
          sql << "UPDATE 体温单 SET 日期='2013-3-4'"
              << "PRAGMA user_version=3";
          rawRows(live(), sql);
        },
        [&] {
          bool ok = false;
          {
            wb::Database db;
            ok = db.open(live()) &&
                 db.scalar("PRAGMA user_version").toInt() == wb::schema::kSchemaVersion;
          }
          // The log the upgrade wrote is folded at idle.
          letGo();
          return ok;
        },
        [&](KillRun run, long) -> QString {
          const QStringList now = rawRows(live(), {"PRAGMA integrity_check", state});
          if (now.value(0) != "ok") return "integrity check: " + now.join("; ");
          if (now.value(1) != older && now.value(1) != upgraded)
            return "half upgraded: " + now.value(1);
          if (run == KillRun::Completed && now.value(1) != upgraded) return "not upgraded";
          return {};
        },
        &failure);
    QVERIFY2(points > 1, qPrintable(failure));
  }

  // A backup over an older one leaves either that one or a whole new copy.
  void backup() {
    const QString target = program_->folder() + "/backup.mdb";
    trial(
        [&](wb::Database&) {
          QString error;
          return wb::copyDatabase(live(), target, {live()}, &error);
        },
        [&](wb::Database&, KillRun run) -> QString {
          wb::removeLeftOverCopies(program_->folder());
          wb::Database copy;
          if (!copy.open(target)) return "the backup does not open";
          const QString wrong = unsound(copy);
          if (!wrong.isEmpty()) return "backup: " + wrong;
          const QString name = copy.scalar("SELECT 姓名 FROM 在院病人").toString();
          const int records = count(copy, "SELECT count(*) FROM 在院病历");
          if (!(name == "王五" && records == 0) && !(name == kPatient.name && records == kRecords))
            return QString("backup holds %1 with %2 records").arg(name).arg(records);
          if (run == KillRun::Completed && name != kPatient.name) return "not backed up";
          return {};
        });
    QVERIFY(QDir(program_->folder()).entryList({".*.tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
  }

  // A restore, just after a change was committed, leaves either the old file
  // with that change or the restored one, never a mix of the two. The old file
  // is held and settled through SQLite (in write-ahead mode, taken out of it)
  // and a file opened over the network passes its mark to the copy: either
  // file carries the mark.
  void restore_data() {
    QTest::addColumn<bool>("overNetwork");
    QTest::newRow("write-ahead log") << false;
    QTest::newRow("opened over the network") << true;
  }
  void restore() {
    QFETCH(bool, overNetwork);
    if (overNetwork)
      arrange_ = [](wb::Database& db) {
        db.exec(QString("PRAGMA application_id=%1").arg(wb::kOpenedOverNetworkMark));
      };
    const auto reset = qScopeGuard([&] { arrange_ = {}; });
    const QString backupFile = program_->folder() + "/backup.mdb";
    trial(
        [&](wb::Database& db) {
          if (!db.exec("UPDATE 在院病人 SET 床号='12' WHERE 编号=?", {patientId_})) return false;
          QString error;
          return wb::restoreDatabase(backupFile, live(), MainDatabaseRules(), &error);
        },
        [&](wb::Database& db, KillRun run) -> QString {
          const QString name = db.scalar("SELECT 姓名 FROM 在院病人").toString();
          const int records = count(db, "SELECT count(*) FROM 在院病历");
          const bool restored = name == "王五" && records == 0;
          const bool old = name == kPatient.name && records == kRecords;
          if (!restored && !old) return QString("%1 with %2 records").arg(name).arg(records);
          if (run == KillRun::Completed && !restored) return "not restored";
          if (overNetwork && count(db, "PRAGMA application_id") != wb::kOpenedOverNetworkMark)
            return QString("the %1 file lost its mark").arg(restored ? "restored" : "old");
          return {};
        });
  }
};

QTEST_MAIN(TstKillTrials)
#include "tst_kill_trials.moc"
