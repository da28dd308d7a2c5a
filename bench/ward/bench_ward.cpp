// The frequent actions on a ward database of a given size, each timed in the
// program (the real main window, offscreen) beside raw SQLite running the same
// statements on one open connection, and their ratio:
//   patient lists, search, choosing a patient, opening a 1 MB record, the
//   information save, the discharged list, the similar-records list, saving a
//   5 MB record.
// Targets at 100,000 patients: each under 50 ms (the 5 MB save under 40 ms),
// within 3 x raw SQLite, growing with what the action shows, not with the file.
//
// Usage: bench_ward PATIENTS|FOLDER [runs [ACTION]]  (ACTION: run only actions whose
//   name holds it). PATIENTS (1000, 20000, 100000): a fixture of that many patients
//   from the shared generator, made once under the system's temporary folder and
//   kept for later runs (delete it by hand). FOLDER: a fixture made by wbfixture
//   (keep it out of the repository). The bench works as the doctor with most patients in hospital,
//   adds a 1 MB and a 5 MB record to one of them and saves into the fixture.
// Run on a release build with QT_QPA_PLATFORM=offscreen. The program's time is
// the routine until it returns (a record opening: until its first page is
// painted); the work the program leaves to its idle time after a save (folding
// the write-ahead log) is shown apart. Always exits 0: the figures are the result.
//
// The quick actions (lists, search, choosing a patient) open a connection for
// every read, as the program does; their floor on a warm connection leaves that
// out. For them two more columns compare like with like: the data side alone
// (the widget-free reading the window calls: open, query, rows, close) and raw
// SQLite opening a connection of its own for each of the program's opens, with
// the program's pragmas (busy timeout, journal mode, full sync), running the
// same statements and closing it. Both run while another connection holds the
// file (the program's own keeper; the warm raw connection), so neither close
// folds the write-ahead log.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "bench/fixture/paint_watch.h"
#include "bench/fixture/ward_fixture.h"
#include "platform/db/database.h"
#include "platform/document/document.h"
#include "records/assistant_templates.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/general_info_form.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "startup/patient_registry.h"
#include "startup/patient_selection.h"
#include "tests/support/test_program.h"

namespace {

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double median(QVector<double> v) {
  if (v.isEmpty()) return 0;
  std::sort(v.begin(), v.end());
  return v.at(v.size() / 2);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_ward: %s\n", what);
  std::exit(1);
}

// ---- raw SQLite: the floor ----------------------------------------------------

class Raw {
 public:
  // A connection with the program's settings; a `holder` only holds the file
  // open, as the program's keeper does between the reads of an action.
  explicit Raw(const QString& path, bool holder = false) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
      fail("raw SQLite cannot open the fixture");
    run("PRAGMA busy_timeout=5000");
    if (holder) {
      run("PRAGMA user_version");
      return;
    }
    run("PRAGMA journal_mode=WAL");
    run("PRAGMA synchronous=FULL");
  }
  ~Raw() { sqlite3_close(db_); }

  // Runs one statement with its values bound and reads every column of every
  // row (or of the first `limit` rows that `keep` accepts). Returns the rows read.
  int run(const QString& sql, const QVariantList& values = {}, int limit = -1,
          const std::function<bool(sqlite3_stmt*)>& keep = {}) {
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "raw: %s in %s\n", sqlite3_errmsg(db_), text.constData());
      fail("a raw statement does not prepare");
    }
    QList<QByteArray> keepAlive;
    for (int i = 0; i < values.size(); ++i) {
      const QVariant& v = values.at(i);
      if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        keepAlive << b;
        sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_STATIC);
      } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(st, i + 1, v.toLongLong());
      } else {
        keepAlive << v.toString().toUtf8();
        sqlite3_bind_text(st, i + 1, keepAlive.last().constData(), int(keepAlive.last().size()),
                          SQLITE_STATIC);
      }
    }
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_BLOB) sqlite3_column_blob(st, c);
        else sqlite3_column_text(st, c);
      }
      if (!keep || keep(st)) ++rows;
      if (limit >= 0 && rows >= limit) break;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      std::fprintf(stderr, "raw: %s in %s\n", sqlite3_errmsg(db_), text.constData());
      fail("a raw statement failed");
    }
    sqlite3_finalize(st);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// ---- the program ----------------------------------------------------------------

MainWindow& mw() { return *mainWindow(); }
QTabBar* patientTabs() { return mw().unitAs<QTabBar>(QStringLiteral("患者选择夹")); }
QTabBar* recordTabs() { return mw().unitAs<QTabBar>(QStringLiteral("病历选择夹")); }

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

int treeRowOf(qint64 id) {
  QTreeWidget* tree = mw().patientTree();
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id) return i;
  return -1;
}

void choose(qint64 id) {
  const int row = treeRowOf(id);
  if (row < 0) fail("the chosen patient is not in the list");
  mw().patientTree()->setCurrentItem(mw().patientTree()->topLevelItem(row));
}

int recordTab(const QString& caption) {
  for (int i = 0; i < recordTabs()->count(); ++i)
    if (recordTabs()->tabText(i) == caption) return i;
  fail("a record tab is missing");
}

using wbfixture::PaintWatch;

struct Row {
  QString action;
  double program = 0, raw = 0, idle = 0, target = 50;
  double data = 0, rawOpen = 0;  // 0: not measured (an action without a data side)
};

QVector<Row> results;
QString only;  // runs only the actions whose name holds this text (for profiling)

// The statements one connection of the program runs in an action.
using RawStep = std::function<int(Raw&)>;

// Times `program` and `raw` `runs` times each (after one run of each that
// warms up and is not counted); `before` runs untimed ahead of each program run.
// A quick action also times `data`, its data side, and `opens`, the statements
// of each connection the program opens, as raw SQLite on a connection of its
// own per open; the warm floor runs all of them on one connection.
// `rawBefore` runs untimed ahead of each raw run.
void measure(const QString& action, int runs, const std::function<void()>& before,
             const std::function<void()>& program, const QString& path,
             const std::function<int(Raw&)>& raw, double target = 50,
             const std::function<void()>& data = {},
             const std::function<void(Raw&)>& rawBefore = {}) {
  Row r;
  r.action = action;
  r.target = target;
  if (!action.contains(only)) return;
  QVector<double> p, idle, q, d, o;
  for (int i = 0; i <= runs; ++i) {
    if (before) before();
    QElapsedTimer t;
    t.start();
    program();
    const double ms = msSince(t);
    t.restart();
    settle();
    if (i > 0) {
      p << ms;
      idle << msSince(t);
    }
  }
  {
    // The raw connection is open only while it is timed: the program's own
    // connections then meet the file as they do in use.
    Raw floor(path);
    for (int i = 0; i <= runs; ++i) {
      if (rawBefore) rawBefore(floor);
      QElapsedTimer t;
      t.start();
      raw(floor);
      if (i > 0) q << msSince(t);
    }
  }
  r.program = median(p);
  r.idle = median(idle);
  r.raw = median(q);
  if (data) {
    // `before` prepares the window: the data side does not go through it.
    for (int i = 0; i <= runs; ++i) {
      QElapsedTimer t;
      t.start();
      data();
      if (i > 0) d << msSince(t);
      settle();  // the program's keeper is let go between actions
    }
    r.data = median(d);
  }
  results << r;
  std::fprintf(stderr, "  %-40s %8.2f ms   raw %8.2f ms\n", qPrintable(action), r.program, r.raw);
}

// A quick action: the program, its data side, and `opens` run as raw SQLite
// both on one warm connection and on a connection opened per program open.
void measureQuick(const QString& action, int runs, const std::function<void()>& before,
                  const std::function<void()>& program, const std::function<void()>& data,
                  const QString& path, const QVector<RawStep>& opens) {
  if (!action.contains(only)) return;
  measure(
      action, runs, before, program, path,
      [&](Raw& r) {
        int rows = 0;
        for (const RawStep& step : opens) rows += step(r);
        return rows;
      },
      50, data);
  QVector<double> o;
  {
    Raw holder(path);  // as the program's keeper: no close below is the file's last
    for (int i = 0; i <= runs; ++i) {
      QElapsedTimer t;
      t.start();
      for (const RawStep& step : opens) {
        Raw fresh(path);
        step(fresh);
      }
      if (i > 0) o << msSince(t);
    }
  }
  results.last().rawOpen = median(o);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ward PATIENTS|FOLDER [runs [ACTION]]\n");
    return 2;
  }
  const QString where = QString::fromLocal8Bit(argv[1]);
  bool isSize = false;
  const int patients = where.toInt(&isSize);
  QString folder = QFileInfo(where).absoluteFilePath();
  if (isSize && patients > 0) {
    wbfixture::Options o;
    o.patients = patients;
    folder = wbfixture::keptWardDatabases(
        QDir::tempPath() + QStringLiteral("/wardbook-bench-ward-%1").arg(patients), o);
  }
  const int runs = argc > 2 ? std::max(3, atoi(argv[2])) : 11;
  if (argc > 3) only = QString::fromLocal8Bit(argv[3]);
  const QString mainPath = folder + QStringLiteral("/dzbl.mdb");
  if (!QFileInfo::exists(mainPath)) fail("no dzbl.mdb in the folder (make one with wbfixture)");

  wbtest::TestProgram p(false);
  wbtest::ScriptedDialogs& dialogs = p.dialogs();
  AppState& s = app();
  s.programFolder = folder;

  // The doctor, the department and two of the doctor's in-hospital patients.
  wb::Database db;
  QElapsedTimer firstOpen;
  firstOpen.start();
  if (!db.open(mainPath)) fail("the fixture does not open");
  const double firstOpenMs = msSince(firstOpen);
  // The doctor with most patients in hospital, and that doctor's department.
  QString department, doctor;
  {
    wb::Query q = db.query(QStringLiteral(
        "SELECT 科室, 主管医生 FROM 在院病人 GROUP BY 科室, 主管医生 ORDER BY count(*) DESC, 科室, "
        "主管医生 LIMIT 1"));
    if (!q.next()) fail("the fixture has nobody in hospital");
    department = q.text(1);
    doctor = q.text(2);
  }
  QVector<qint64> ids;
  QStringList keys, numbers;
  {
    wb::Query q =
        db.query(QStringLiteral("SELECT 编号, 姓名, 住院号 FROM 在院病人 WHERE 科室=? AND "
                                "主管医生=? ORDER BY 编号 LIMIT 2"),
                 {department, doctor});
    while (q.next()) {
      ids << q.integer(QStringLiteral("编号"));
      keys << q.text(QStringLiteral("姓名")) + q.text(QStringLiteral("住院号"));
      numbers << q.text(QStringLiteral("住院号"));
    }
  }
  if (ids.size() < 2) fail("the fixture has fewer than two in-hospital patients of one doctor");
  const qint64 patientA = ids.at(0), patientB = ids.at(1);
  const QString keyA = keys.at(0);

  // A 1 MB and a 5 MB record for patient A, made afresh by every run.
  const QString bigCaption = QStringLiteral("长病程记录"),
                hugeCaption = QStringLiteral("超长病程记录");
  const QByteArray big = wbfixture::longRecord(55, 4);
  const QByteArray huge = wbfixture::longRecord(250, 20);
  qint64 bigId = 0, hugeId = 0;
  if (!db.transaction([&] {
        if (!db.exec(QStringLiteral("DELETE FROM 在院病历 WHERE 检索=? AND 病历 IN (?, ?)"),
                     {keyA, bigCaption, hugeCaption}))
          return false;
        for (auto [caption, data, id] :
             {std::tuple{bigCaption, big, &bigId}, std::tuple{hugeCaption, huge, &hugeId}}) {
          *id = db.nextNumber(QStringLiteral("病历"));
          if (*id <= 0 ||
              !db.exec(QStringLiteral("INSERT INTO 在院病历 (编号,检索,病历,顺序,标题,数据) VALUES "
                                      "(?,?,?,'9',?,?)"),
                       {*id, keyA, caption, numbers.at(0) + caption, data}))
            return false;
        }
        return true;
      }))
    fail("the large records cannot be stored");
  auto count = [&](const char* table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromUtf8(table)))
        .toLongLong();
  };
  std::printf(
      "%s: %.2f GB; patients %lld in hospital, %lld awaiting, %lld discharged; records %lld; log "
      "rows %lld; chart rows %lld; department %s, doctor %s\n",
      qPrintable(folder), QFileInfo(mainPath).size() / 1e9, count("在院病人"), count("待结病人"),
      count("出院病人"), count("在院病历") + count("待结病历") + count("出院病历"),
      count("操作日志"), count("体温单"), qPrintable(department), qPrintable(doctor));
  db.close();
  settle();

  s.currentUserName = doctor;
  s.currentDepartment = department;
  s.hospitalName = QStringLiteral("第一医院");
  s.rightSystemAdmin = s.rightWriteOthersRecords = s.rightReviseOthersRecords =
      s.rightReadDischargedRecords = s.rightDrawTemperatureChart = s.rightStatisticsQuery = true;
  hooks() = Hooks();
  InstallHooks();
  OpenMainWindow(nullptr);
  settle();

  const QString listSql =
      QStringLiteral("select 姓名,性别,年龄,诊断,床号,住院号,编号 from %1 where 科室=?");
  // The data side of a list or search, as the window reads it: its database
  // unit opened, the rows read, the unit closed.
  wb::Database unit;
  auto readList = [&](const QString& status, bool own, PatientSearch search = PatientSearch::None,
                      const QString& text = QString()) {
    return [&, status, own, search, text] {
      if (!unit.open(mainPath)) fail("the data side cannot open the fixture");
      bool ok = false;
      QueryPatientList(unit, status, department, own ? doctor : QString(), search, text, &ok);
      unit.close();
      if (!ok) fail("the data side cannot read a list");
    };
  };

  // ---- lists ----
  patientTabs()->setCurrentIndex(1);
  settle();
  measureQuick(QStringLiteral("在院 list, department"), runs, {}, [] { ListInHospitalPatients(); },
               readList(PatientStatus::InHospital, false), mainPath, {[&](Raw& r) {
                 return r.run(listSql.arg("在院病人") + " order by 编号 ASC", {department});
               }});
  measureQuick(QStringLiteral("待结 list, department"), runs, {}, [] { ListPendingPatients(); },
               readList(PatientStatus::AwaitingSettlement, false), mainPath, {[&](Raw& r) {
                 return r.run(listSql.arg("待结病人") + " order by 编号 ASC", {department});
               }});
  measureQuick(QStringLiteral("出院 list (newest 201), department"), runs, {},
               [] { ListDischargedPatients(); }, readList(PatientStatus::Discharged, false),
               mainPath, {[&](Raw& r) {
                 return r.run(listSql.arg("出院病人") + " order by 编号 DESC limit 201",
                              {department});
               }});
  patientTabs()->setCurrentIndex(0);
  settle();
  measureQuick(QStringLiteral("在院 list, own patients"), runs, {},
               [] { ListInHospitalPatients(); }, readList(PatientStatus::InHospital, true),
               mainPath, {[&](Raw& r) {
                 return r.run(listSql.arg("在院病人") + " and 主管医生=? order by 编号 ASC",
                              {department, doctor});
               }});
  measureQuick(
      QStringLiteral("出院 list, own patients"), runs, {}, [] { ListDischargedPatients(); },
      readList(PatientStatus::Discharged, true), mainPath, {[&](Raw& r) {
        return r.run(listSql.arg("出院病人") + " and 主管医生=? order by 编号 DESC limit 201",
                     {department, doctor});
      }});

  // ---- search over the discharged, department ----
  patientTabs()->setCurrentIndex(1);
  settle();
  mw().dischargedButton()->click();
  settle();
  auto* searchBox = mw().unitAs<QLineEdit>(QStringLiteral("检索编辑框"));
  for (const auto& [byName, text] :
       {std::pair{true, QStringLiteral("W")}, std::pair{false, QStringLiteral("肺炎")}}) {
    const bool name = byName;
    const QString typed = text;
    measureQuick(
        name ? QStringLiteral("search 出院 by initials \"W\"")
             : QStringLiteral("search 出院 by diagnosis \"肺炎\""),
        runs,
        [&] {
          mw().unitAs<QRadioButton>(name ? QStringLiteral("单选框6") : QStringLiteral("单选框7"))
              ->setChecked(true);
          searchBox->setText(typed);
        },
        [] { OnButton8Clicked(); },
        readList(PatientStatus::Discharged, false,
                 name ? PatientSearch::NameInitials : PatientSearch::Diagnosis, typed),
        mainPath, {[&](Raw& r) {
          return r.run(listSql.arg("出院病人") +
                           (name ? " and ifnull(姓名检索,'') like ? escape '\\'"
                                 : " and 诊断 like ? escape '\\'") +
                           " order by 编号 DESC limit 201",
                       {department, name ? typed + "%" : "%" + typed + "%"});
        }});
  }

  // ---- choosing a patient ----
  ListInHospitalPatients();
  settle();
  bool onA = false;
  const QString patientSql = QStringLiteral("select * from 在院病人 where 编号=?"),
                tabsSql = QStringLiteral(
                    "select 编号, 病历 from 在院病历 where 检索=? order by 顺序 ASC, 编号 ASC");
  // One read of the choice on the unit opened for it, every column read as the
  // window reads it; the texts read.
  const auto readOnItsUnit = [&](const QString& sql, const QVariant& value) {
    if (!unit.open(mainPath)) fail("the data side cannot open the fixture");
    wb::Query q = unit.query(sql, {value});
    QStringList texts;
    while (q.next())
      for (int c = 1; c <= q.columnCount(); ++c) texts << q.text(c);
    q = wb::Query();
    unit.close();
    return texts;
  };
  measureQuick(
      QStringLiteral("choose a patient (一般信息 shown)"), runs, {},
      [&] {
        onA = !onA;
        choose(onA ? patientA : patientB);
      },
      // The two reads of the choice (the patient's row; the record tabs), each
      // on the unit opened for it, every column read as the window reads it.
      [&] {
        onA = !onA;
        if (readOnItsUnit(patientSql, onA ? patientA : patientB).isEmpty() ||
            readOnItsUnit(tabsSql, onA ? keyA : keys.at(1)).isEmpty())
          fail("the data side did not read the chosen patient");
      },
      mainPath,
      {[&](Raw& r) {
         onA = !onA;
         return r.run(patientSql, {onA ? patientA : patientB});
       },
       [&](Raw& r) { return r.run(tabsSql, {onA ? keyA : keys.at(1)}); }});
  if (ShownRecordId() != 0 || app().patientName + app().patientInpatientNo != keyA) {
    choose(patientB);
    settle();
    choose(patientA);
    settle();
  }

  // ---- opening a 1 MB record ----
  QTextEdit* body = recordEditor()->textEdit();
  PaintWatch watch;
  watch.target = body->viewport();
  application.installEventFilter(&watch);
  const int bigTab = recordTab(bigCaption);
  measure(
      QStringLiteral("open a 1 MB record (first page painted)"), runs,
      [&] {
        recordTabs()->setCurrentIndex(0);
        settle();
        watch.painted = false;
      },
      [&] {
        recordTabs()->setCurrentIndex(bigTab);
        QCoreApplication::processEvents();
        if (!watch.painted) body->viewport()->repaint();
        if (ShownRecordId() != bigId) fail("the 1 MB record was not shown");
      },
      mainPath,
      [&](Raw& r) {
        return r.run(QStringLiteral("select 数据 from 在院病历 where 编号=?"), {bigId});
      });
  application.removeEventFilter(&watch);

  // ---- the information save ----
  recordTabs()->setCurrentIndex(0);
  settle();
  const QString stateIn = QStringLiteral("在院");
  const PatientInfoValues shownInfo = ReadGeneralInfoForm();
  const QString nameA = shownInfo.name;
  // The statements of the save, with the values it binds: the checks, the
  // write and its log entry in one commit. Then the reload's two reads (the
  // patient's row; the record tabs).
  const QVector<RawStep> saveOpens{
      [&](Raw& r) {
        r.run("BEGIN IMMEDIATE");
        r.run(
            "select count(1) from 病人查询 where 住院号=? collate nocase and not (ZT=? and 编号=?)",
            {numbers.at(0), stateIn, patientA});
        r.run(
            "select count(1) from 病人查询 where 姓名 || 住院号 = ? collate nocase and not (ZT=? "
            "and 编号=?)",
            {keyA, stateIn, patientA});
        r.run(
            "UPDATE 在院病人 SET 姓名=?,姓名检索=姓名检索,主管医生=主管医生,年龄=年龄,病室=病室,"
            "医疗证号=医疗证号,住院号=?,住址=住址,诊断=诊断,主诉=主诉,性别=性别,床号=床号,科室=?,"
            "体温=体温,脉搏=脉搏,呼吸=呼吸,血压=血压,联系电话=联系电话,身份证号=身份证号,职业=职业,"
            "联系人=联系人,患者关系=患者关系,入院日期=入院日期,日期部分=日期部分,月部分=月部分,"
            "出生日期=出生日期 WHERE 编号=? and ifnull(姓名,'')||ifnull(住院号,'')=?",
            {nameA, numbers.at(0), department, patientA, keyA});
        r.run(
            "UPDATE 住院日志 SET 姓名=?,主管医生=主管医生,年龄=年龄,住院号=?,住址=住址,入院诊断="
            "入院诊断,性别=性别,联系电话=联系电话,职业=职业,就诊日期=就诊日期 WHERE 住院号=?",
            {nameA, numbers.at(0), numbers.at(0)});
        r.run(
            "INSERT INTO 操作日志 (CZSJ,ZYH,ZYID,HZXM,CZSX,CZRY,CZNR,BZ) values "
            "(?,?,?,?,?,?,?,?)",
            {QStringLiteral("2013-03-05 08:07:09"), numbers.at(0), numbers.at(0), nameA,
             QStringLiteral("修改信息"), doctor, QStringLiteral("修改信息：") + nameA, department});
        return r.run("COMMIT");
      },
      [&](Raw& r) { return r.run(patientSql, {patientA}); },
      [&](Raw& r) { return r.run(tabsSql, {keyA}); }};
  measure(
      QStringLiteral("information save (and the reload)"), runs, [&] { dialogs.confirmOk(); },
      [] { SavePatientInfo(); }, mainPath,
      [&](Raw& r) {
        int rows = 0;
        for (const RawStep& step : saveOpens) rows += step(r);
        return rows;
      },
      50,
      // The data side: the save on its unit, then the reload's two reads, each
      // on the unit opened for it.
      [&] {
        if (!unit.open(mainPath)) fail("the data side cannot open the fixture");
        const PatientInfoSaveResult saved = SavePatientInfoValues(
            unit, stateIn, patientA, nameA, numbers.at(0), shownInfo, department);
        unit.close();
        if (saved != PatientInfoSaveResult::Saved) fail("the data side did not save");
        readOnItsUnit(patientSql, patientA);
        readOnItsUnit(tabsSql, keyA);
      },
      // The program's save meets the file as its idle time left it: the log
      // folded, so the commit starts the log afresh.
      [](Raw& r) { r.run("PRAGMA wal_checkpoint(TRUNCATE)"); });
  if (QStringLiteral("information save (and the reload)").contains(only)) {
    // Raw SQLite as the program meets the file between actions (no connection
    // open, no log beside it): a connection per open of the program, a holder
    // from the first open on, and the log folded by the holder afterwards.
    QVector<double> o;
    for (int i = 0; i <= runs; ++i) {
      QElapsedTimer t;
      t.start();
      std::optional<Raw> holder;
      for (const RawStep& step : saveOpens) {
        Raw fresh(mainPath);
        if (!holder) holder.emplace(mainPath, true);
        step(fresh);
      }
      if (i > 0) o << msSince(t);
      holder->run("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    results.last().rawOpen = median(o);
  }
  if (QStringLiteral("information save").contains(only) &&
      !dialogs.lastText().contains(QStringLiteral("修改成功")))
    fail("the information save did not succeed");

  // ---- the similar-records list ----
  recordTabs()->setCurrentIndex(recordTab(QStringLiteral("住院病历")));
  settle();
  OnAssistantTabsClicked();
  settle();
  mw().unitAs<QTabBar>(QStringLiteral("助手选择夹"))->setCurrentIndex(2);
  settle();
  const QString diagnosis = app().patientDiagnosis.mid(1);
  const QString similarSql = QStringLiteral(
      "select 编号, ZT, 姓名, 住院号 from 相关病历 where ZT=? and %1诊断 like ? escape '\\' and "
      "病历=? order by 编号 DESC");
  auto similarRaw = [&](Raw& r, bool personal) {
    int shown = 0;
    for (const char* state : {"在院", "待结", "出院"}) {
      QVariantList values{QString::fromUtf8(state), "%" + diagnosis + "%",
                          QStringLiteral("住院病历")};
      if (personal) values.insert(1, doctor);
      shown += r.run(similarSql.arg(personal ? "主管医生=? and " : ""), values, 200 - shown,
                     [&](sqlite3_stmt* st) {
                       return QString::fromUtf8(reinterpret_cast<const char*>(
                                  sqlite3_column_text(st, 3))) != numbers.at(0);
                     });
      if (shown >= 200) break;
    }
    return shown;
  };
  measure(
      QStringLiteral("similar records, own patients"), runs, {}, [] { ListPersonalTemplates(); },
      mainPath, [&](Raw& r) { return similarRaw(r, true); });
  measure(
      QStringLiteral("similar records, department"), runs, {},
      [] { OnDepartmentRadioButtonClicked(); }, mainPath,
      [&](Raw& r) { return similarRaw(r, false); });

  // ---- saving a 5 MB record ----
  recordTabs()->setCurrentIndex(recordTab(hugeCaption));
  settle();
  if (ShownRecordId() != hugeId) fail("the 5 MB record was not shown");
  measure(
      QStringLiteral("save a 5 MB record"), runs,
      [&] {
        body->moveCursor(QTextCursor::End);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("。"));
        QApplication::sendEvent(body, &press);
        dialogs.confirmOk();
      },
      [] { SaveCurrentRecord(); }, mainPath,
      [&, grown = false](Raw& r) mutable {
        // The program stores a document one character longer each run: bytes of
        // the same length would let SQLite compare the pages and write none.
        grown = !grown;
        const QByteArray bytes = grown ? huge + QByteArray("\xe3\x80\x82") : huge;
        r.run("PRAGMA secure_delete=FAST");
        r.run("PRAGMA wal_autocheckpoint=0");
        r.run("BEGIN IMMEDIATE");
        r.run("UPDATE 在院病历 SET 数据=? where 编号=? and 检索=?", {bytes, hugeId, keyA});
        r.run(
            "INSERT INTO 操作日志 (CZSJ,ZYH,ZYID,HZXM,CZSX,CZRY,CZNR,BZ) values "
            "(?,?,?,?,?,?,?,?)",
            {QStringLiteral("2013-03-05 08:07:09"), numbers.at(0), numbers.at(0), keyA,
             QStringLiteral("修改病历"), doctor, QStringLiteral("修改并保存病历：超长病程记录"),
             department});
        r.run("COMMIT");
        // As the program does when idle: outside the timing of the next run only.
        r.run("PRAGMA wal_checkpoint(TRUNCATE)");
        return 1;
      },
      40);
  if (QStringLiteral("save a 5 MB record").contains(only) &&
      !dialogs.lastText().endsWith(QStringLiteral("保存成功！")))
    fail("the 5 MB save did not succeed");

  // ---- the table ----
  std::printf("\nfirst open of the file by the program (an upgrade, when it is older): %.0f ms\n",
              firstOpenMs);
  std::printf(
      "(data side: the reading the window calls; raw+open: raw SQLite opening a connection per "
      "open of the program; like/like: data side / raw+open)\n");
  std::printf("%-42s %10s %10s %7s %10s %8s  %-22s %10s %10s %9s\n", "action", "program",
              "raw SQLite", "ratio", "idle after", "target", "verdict", "data side", "raw+open",
              "like/like");
  for (const Row& r : results) {
    const double ratio = r.raw > 0 ? r.program / r.raw : 0;
    const QString verdict = QString::fromLatin1(r.program < r.target ? "met" : "MISSED") +
                            QString::fromLatin1(ratio > 3 ? " (over 3x raw)" : "");
    std::printf("%-42s %7.2f ms %7.2f ms %6.1fx %7.2f ms %5.0f ms  %-22s", qPrintable(r.action),
                r.program, r.raw, ratio, r.idle, r.target, qPrintable(verdict));
    if (r.data > 0 && r.rawOpen > 0)
      std::printf(" %7.2f ms %7.2f ms %8.1fx\n", r.data, r.rawOpen, r.data / r.rawOpen);
    else std::printf(" %10s %10s %9s\n", "-", "-", "-");
  }
  if (!dialogs.failures().isEmpty() || dialogs.pending() != 0)
    std::printf("warning: dialog script: %s (pending %d)\n",
                qPrintable(dialogs.failures().join(QStringLiteral("; "))), dialogs.pending());
  delete mainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  wb::Database::closeAllOn(mainPath);
  wb::Database::closeAllOn(folder + QStringLiteral("/fwqdz.mdb"));
  return 0;
}
