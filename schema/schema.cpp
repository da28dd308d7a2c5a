#include "schema/schema.h"

#include "platform/db/database.h"
#include "schema/chart_upgrade.h"
#include "schema/name_initials.h"
#include "schema/starter_templates.h"

#include "platform/db/collation.h"
#include "platform/db/sql_functions.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

namespace wb::schema {

namespace {

// Text columns that compare without case, as the stored files' queries expect.
const char* const kNoCase = " TEXT COLLATE NOCASE";

QString patientColumnsSql() {
  return QStringLiteral(
      "编号 INTEGER PRIMARY KEY, 姓名 TEXT, 姓名检索 TEXT COLLATE NOCASE, 性别 TEXT, 年龄 TEXT, "
      "住院号 TEXT COLLATE NOCASE, 住址 TEXT, 诊断 TEXT, 主诉 TEXT, 入院日期 TEXT, 日期部分 TEXT, "
      "月部分 TEXT, 床号 TEXT, 病室 TEXT, 科室 TEXT COLLATE NOCASE, 主管医生 TEXT COLLATE NOCASE, "
      "医疗证号 TEXT, 职业 TEXT, 出生日期 TEXT, 联系电话 TEXT, 身份证号 TEXT, 联系人 TEXT, "
      "患者关系 TEXT, 体温 TEXT, 脉搏 TEXT, 呼吸 TEXT, 血压 TEXT, 通知 TEXT, 通知时间 TEXT, "
      "是否已读 TEXT, 标记 TEXT, 预交费用 TEXT, 费用 NUMERIC, 出院日期 TEXT");
}

QString recordColumnsSql() {
  return QStringLiteral(
      "编号 INTEGER PRIMARY KEY, 检索 TEXT COLLATE NOCASE, 病历 TEXT, 顺序 NUMERIC, "
      "病历次数 TEXT COLLATE NOCASE, 标题 TEXT COLLATE NOCASE, 数据 BLOB");
}

QStringList namesOf(const QString& columnsSql) {
  QStringList names;
  for (const QString& part : columnsSql.split(QLatin1Char(',')))
    names << part.trimmed().section(QLatin1Char(' '), 0, 0);
  return names;
}

QStringList headerRowsSql() {
  QStringList sql;
  const QStringList items = {QStringLiteral("姓名"), QStringLiteral("科室"), QStringLiteral("病室"),
                             QStringLiteral("床号"), QStringLiteral("住院号")};
  for (int i = 0; i < items.size(); ++i)
    sql << QStringLiteral("INSERT INTO 抬头 (编号, 项目, 选中) VALUES (%1, '%2', 1)")
               .arg(i + 1)
               .arg(items.at(i));
  return sql;
}

// The operation log as files before version 6 define it.
const QString kLogTableBefore6 = QStringLiteral(
    "CREATE TABLE 操作日志 (ID INTEGER PRIMARY KEY AUTOINCREMENT, CZSJ TEXT, ZYH TEXT, ZYID TEXT, "
    "HZXM TEXT, CZSX TEXT, CZRY TEXT, CZNR TEXT, BZ TEXT)");

// What an entry is about (CZDX) and which version of it the entry stored
// (BBZY), so that a question finds who stored a record or template by its own
// identity. A fresh file's definition is the one the upgrade's ALTER TABLE
// leaves in an older file, so that both files carry the same schema.
const QStringList kLogSubjectColumns = {QStringLiteral("CZDX"), QStringLiteral("BBZY")};

// A table's definition `before`, as an ALTER TABLE that adds each of
// `columns` (TEXT) leaves it in an older file.
QString widened(const QString& before, const QStringList& columns) {
  QString sql = before;
  sql.chop(1);
  for (const QString& column : columns)
    sql += QStringLiteral(", ") + column + QStringLiteral(" TEXT");
  return sql + QLatin1Char(')');
}

QString logTableSql() { return widened(kLogTableBefore6, kLogSubjectColumns); }

// The chart's rows as files before version 6 define them; version 6 adds who
// recorded each value (记录者明细), with the ALTER TABLE an older file gets, so
// that a fresh file and an upgraded one carry the same definition.
const QString kChartTableBefore6 = QStringLiteral(
    "CREATE TABLE 体温单 (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 检索 TEXT COLLATE NOCASE, "
    "时刻检索 TEXT, "
    "日期 TEXT, 时刻 TEXT, 住院日数 TEXT, 手术日数 TEXT, 体温类型 TEXT, 体温1 TEXT, 体温2 "
    "TEXT, 脉搏 TEXT, "
    "心率 TEXT, 呼吸 TEXT, 血压 TEXT, 体重 TEXT, 大便次数 TEXT, 小便次数 TEXT, 总入量 TEXT, "
    "总出量 TEXT, "
    "腹围 TEXT, 基础代谢率 TEXT, 药物过敏 TEXT, 脉象 TEXT, 舌质 TEXT, 舌苔 TEXT, 事项1 "
    "TEXT, 事项时间1 TEXT, "
    "事项2 TEXT, 事项时间2 TEXT, 扩展名称1 TEXT, 扩展1 TEXT, 记录者 TEXT, 排序1 NUMERIC, "
    "排序2 NUMERIC, "
    "排序3 NUMERIC, 排序4 NUMERIC)");

QString chartTableSql() { return widened(kChartTableBefore6, {kChartRecorderDetailColumn}); }

// Only entries that name what they are about are indexed: an older file's
// millions of rows without one cost nothing.
QString logSubjectIndexSql() {
  return QStringLiteral(
      "CREATE INDEX IF NOT EXISTS 操作日志_对象 ON 操作日志 (CZDX, BBZY) WHERE CZDX IS NOT NULL");
}

// The indexes the frequent actions need beyond the tables' own: the lists
// (a department's patients in 编号 order, so the discharged list reads only the
// newest rows), the patient key check over all states, the similar-records
// join, the re-keying of an information edit, the chart's slot and week lookups,
// and the log statistics by time. Created where missing, so older files get them too.
struct HotIndex {
  QString name, table, columns;
  QString where = {};  // a partial index: the rows it holds
  QString sql() const {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, columns) +
           (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
  }
};

const std::vector<HotIndex>& hotIndexes() {
  static const std::vector<HotIndex> indexes = [] {
    std::vector<HotIndex> s;
    for (const char* state : {"在院", "待结", "出院"}) {
      const QString patients = QString::fromUtf8(state) + QStringLiteral("病人");
      const QString records = QString::fromUtf8(state) + QStringLiteral("病历");
      s.push_back({patients + QStringLiteral("_科室编号"), patients, QStringLiteral("科室")});
      s.push_back({patients + QStringLiteral("_检索"), patients,
                   QStringLiteral("(姓名 || 住院号) COLLATE NOCASE")});
      // The doctor first: a doctor's similar records are looked up from that
      // doctor's patients; the whole ward's read it through from end to end.
      s.push_back({patients + QStringLiteral("_医生诊断"), patients,
                   QStringLiteral("主管医生, 诊断, 姓名, 住院号")});
      s.push_back({records + QStringLiteral("_病历"), records, QStringLiteral("检索, 病历")});
      // A search by initials reads the department's patients with those
      // initials only, not every patient of the department.
      s.push_back(
          {patients + QStringLiteral("_科室检索"), patients, QStringLiteral("科室, 姓名检索")});
      // The few numbers that an exact comparison may miss, so that the
      // duplicate check reads those alone, however many patients the ward has.
      s.push_back({patients + QStringLiteral("_另写住院号"), patients, QStringLiteral("住院号"),
                   unusualInpatientNoSql()});
    }
    // The log statistics read the ID and 住院号 of every row of a time range
    // from the index alone: a year of millions of rows without a row lookup each.
    s.push_back({QStringLiteral("操作日志_时间住院号"), QStringLiteral("操作日志"),
                 QStringLiteral("CZSJ, ZYH")});
    s.push_back(
        {QStringLiteral("操作日志_住院号"), QStringLiteral("操作日志"), QStringLiteral("ZYH")});
    s.push_back(
        {QStringLiteral("住院日志_住院号"), QStringLiteral("住院日志"), QStringLiteral("住院号")});
    // A slot's row by its key; a patient's rows by day (the chart's week, a
    // slot's row written under another form of the key, the day before).
    s.push_back({QStringLiteral("体温单_时刻检索"), QStringLiteral("体温单"),
                 QStringLiteral("时刻检索, 检索")});
    s.push_back(
        {QStringLiteral("体温单_日期"), QStringLiteral("体温单"), QStringLiteral("检索, 日期")});
    return s;
  }();
  return indexes;
}

QStringList hotIndexesSql() {
  QStringList s;
  for (const HotIndex& i : hotIndexes()) s << i.sql();
  return s;
}

}  // namespace

QString unusualInpatientNoSql() { return QStringLiteral("住院号 GLOB '*[^!-~]*'"); }

namespace {

QString versionSql() { return QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion); }

QStringList mainDatabaseSql() {
  QStringList s;
  s << QStringLiteral(
           "CREATE TABLE 科室 (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 科室%1, 床位 NUMERIC, 默认 "
           "TEXT)")
           .arg(kNoCase)
    << QStringLiteral("CREATE TABLE 备份 (医院名称 TEXT, 备份地址 TEXT)")
    << QStringLiteral(
           "CREATE TABLE 用户 (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 用户%1, 密码 TEXT, 级别 "
           "TEXT, 科室%1, "
           "XTGL INTEGER NOT NULL DEFAULT 0, SXBL INTEGER NOT NULL DEFAULT 0, XGBL INTEGER NOT "
           "NULL DEFAULT 0, "
           "CYBL INTEGER NOT NULL DEFAULT 0, HZTW INTEGER NOT NULL DEFAULT 0, YZCF INTEGER NOT "
           "NULL DEFAULT 0, "
           "YZWH INTEGER NOT NULL DEFAULT 0, TJCX INTEGER NOT NULL DEFAULT 0)")
           .arg(kNoCase);
  for (const char* state : {"在院", "待结", "出院"}) {
    s << QStringLiteral("CREATE TABLE %1病人 (%2)")
             .arg(QString::fromUtf8(state), patientColumnsSql());
    s << QStringLiteral("CREATE TABLE %1病历 (%2)")
             .arg(QString::fromUtf8(state), recordColumnsSql());
    s << QStringLiteral("CREATE INDEX %1病历_检索 ON %1病历 (检索)").arg(QString::fromUtf8(state));
    s << QStringLiteral("CREATE INDEX %1病人_住院号 ON %1病人 (住院号)")
             .arg(QString::fromUtf8(state));
    s << QStringLiteral("CREATE INDEX %1病人_科室 ON %1病人 (科室, 主管医生)")
             .arg(QString::fromUtf8(state));
  }
  s << logTableSql() << logSubjectIndexSql()
    << QStringLiteral(
           "CREATE TABLE 住院日志 (姓名 TEXT, 主管医生 TEXT COLLATE NOCASE, 年龄 TEXT, 住院号 TEXT "
           "COLLATE NOCASE, "
           "住址 TEXT, 入院诊断 TEXT, 性别 TEXT, 联系电话 TEXT, 职业 TEXT, 就诊日期 TEXT)")
    << chartTableSql() << QStringLiteral("CREATE INDEX 体温单_检索 ON 体温单 (检索)");
  for (const char* t : {"疾病模板", "示例病历"})
    s << QStringLiteral(
             "CREATE TABLE %1 (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 名称1 TEXT, 名称2 TEXT, "
             "所有者 TEXT COLLATE NOCASE, "
             "加密 TEXT, 内容 BLOB)")
             .arg(QString::fromUtf8(t));
  s << QStringLiteral(
           "CREATE TABLE SXZS (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 所属 TEXT COLLATE NOCASE, "
           "模块主表 TEXT, "
           "模块名称 TEXT, 加密 TEXT, 内容 TEXT, 属性 TEXT)")
    << QStringLiteral(
           "CREATE TABLE 外科手术记录 (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 诊断 TEXT, 加密 "
           "TEXT, "
           "所有者 TEXT COLLATE NOCASE, 科室 TEXT COLLATE NOCASE, 内容 TEXT)")
    << QStringLiteral(
           "CREATE TABLE 抬头 (编号 INTEGER PRIMARY KEY, 项目 TEXT COLLATE NOCASE, 选中 INTEGER "
           "NOT NULL DEFAULT 0)")
    // Rows move between the three tables of a trio, so each trio draws its
    // numbers from one sequence: a row that returns never meets its old number.
    << QStringLiteral("CREATE TABLE 编号序列 (名称 TEXT PRIMARY KEY, 当前 INTEGER NOT NULL)")
    << QStringLiteral("INSERT INTO 编号序列 (名称, 当前) VALUES ('病人', 0), ('病历', 0)");

  // The stored views cover all three states, each row marked with its state.
  auto allStates = [](const QString& suffix) {
    return QStringLiteral(
               "SELECT '在院' AS ZT, * FROM 在院%1 UNION ALL SELECT '待结' AS ZT, * FROM 待结%1 "
               "UNION ALL SELECT '出院' AS ZT, * FROM 出院%1")
        .arg(suffix);
  };
  s << QStringLiteral("CREATE VIEW 病人查询 AS %1").arg(allStates(QStringLiteral("病人")))
    << QStringLiteral(
           "CREATE VIEW 床位查询 AS SELECT p.科室 AS 科室, "
           "(SELECT k.床位 FROM 科室 k WHERE k.科室 = p.科室 ORDER BY k.编号 LIMIT 1) AS 床位, "
           "p.入院日期 AS 入院日期, p.日期部分 AS 日期部分, p.出院日期 AS 出院日期, p.ZT AS ZT "
           "FROM 病人查询 p WHERE EXISTS (SELECT 1 FROM 科室 k WHERE k.科室 = p.科室)")
    << QStringLiteral(
           "CREATE VIEW 科室查询 AS SELECT 科室 FROM 科室 UNION ALL SELECT 科室 FROM 在院病人")
    << QStringLiteral("CREATE VIEW 结构查询 AS SELECT 科室, 日期部分, 费用, 性别, ZT FROM 病人查询")
    << QStringLiteral(
           "CREATE VIEW 相关病历 AS SELECT r.编号 AS 编号, r.ZT AS ZT, r.病历 AS 病历, p.姓名 AS "
           "姓名, "
           "p.住院号 AS 住院号, p.诊断 AS 诊断, p.主管医生 AS 主管医生 FROM (%1) r "
           "JOIN 病人查询 p ON p.ZT = r.ZT AND r.检索 = p.姓名 || p.住院号")
           .arg(allStates(QStringLiteral("病历")));
  s << hotIndexesSql();
  s << QStringLiteral("INSERT INTO 备份 (医院名称, 备份地址) VALUES ('', '')");
  s << headerRowsSql();
  s << versionSql();
  return s;
}

QStringList formatDatabaseSql() {
  QStringList s;
  for (const char* t : {"A格式模板", "B格式模板"})
    s << QStringLiteral(
             "CREATE TABLE %1 (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 检索 TEXT COLLATE NOCASE, "
             "标题 TEXT COLLATE NOCASE, 病历标题 TEXT, 页眉 TEXT, 添加 TEXT, 选中 INTEGER NOT NULL "
             "DEFAULT 0, "
             "删除 INTEGER NOT NULL DEFAULT 0, 顺序 NUMERIC, 数据 BLOB)")
             .arg(QString::fromUtf8(t));
  s << QStringLiteral(
           "CREATE TABLE 基础模板 (编号 INTEGER PRIMARY KEY, A4数据 BLOB, B5数据 BLOB, 纸张数据 "
           "INTEGER NOT NULL DEFAULT 1)")
    << QStringLiteral(
           "CREATE TABLE 抬头 (编号 INTEGER PRIMARY KEY, 项目 TEXT COLLATE NOCASE, 选中 INTEGER "
           "NOT NULL DEFAULT 0)")
    << QStringLiteral("CREATE TABLE 系统设置 (项目 TEXT COLLATE NOCASE, 备注 TEXT COLLATE NOCASE)");
  s << headerRowsSql();
  s << versionSql();
  return s;
}

// Builds the file under a temporary name beside the target and moves it into
// place only when complete, so a failed build never leaves a half-made database.
bool buildFile(const QString& path, const QStringList& statements,
               const std::function<bool(QSqlDatabase&, QString*)>& extra, QString* error) {
  const QFileInfo target(path);
  if (target.exists()) {
    *error = QStringLiteral("%1 already exists").arg(path);
    return false;
  }
  if (!QDir().mkpath(target.absolutePath())) {
    *error = QStringLiteral("cannot create folder %1").arg(target.absolutePath());
    return false;
  }
  const QString temp = target.absolutePath() +
                       QStringLiteral("/.%1.%2.new")
                           .arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128));
  const QString conn = QStringLiteral("wbschema-") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = true;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
    db.setDatabaseName(temp);
    if (!db.open() || !registerCollations(db)) {
      *error =
          db.isOpen() ? QStringLiteral("cannot register the collations") : db.lastError().text();
      ok = false;
    } else {
      QSqlQuery q(db);
      ok = q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.exec(QStringLiteral("BEGIN"));
      for (const QString& sql : statements) {
        if (!ok) break;
        if (!q.exec(sql)) {
          *error = q.lastError().text() + QStringLiteral(" in: ") + sql;
          ok = false;
        }
      }
      if (ok && extra) ok = extra(db, error);
      if (ok && !q.exec(QStringLiteral("COMMIT"))) {
        *error = q.lastError().text();
        ok = false;
      }
      q = QSqlQuery();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(conn);
  if (ok && QFileInfo::exists(path)) {
    *error = QStringLiteral("%1 already exists").arg(path);
    ok = false;
  }
  if (ok && !QFile::rename(temp, path)) {
    *error = QStringLiteral("cannot move %1 into place").arg(path);
    ok = false;
  }
  if (!ok) QFile::remove(temp);
  return ok;
}

// Whether the file holds a schema object of `type` ("table", "index") named `name`.
bool hasSchemaObject(wb::Database& db, const char* type, const QString& name) {
  return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type=? AND name=?"),
                   {QString::fromLatin1(type), name})
             .toInt() > 0;
}

// The upgrade's steps, each weighed by the work it does, so that the progress
// it reports moves evenly; SQLite's ticks, or the step itself, move it within
// a step. A step whose work is known only later (from a reader beside the
// upgrade) is weighed again then: the bar keeps where it stands and spreads
// what is left of it over the work that is left, so it never goes back.
class Steps {
 public:
  // How far the running step has come, from 0 to 1.
  using Within = std::function<void(double)>;

  Steps(wb::Database& db, const UpgradeProgress& progress) : db_(db), progress_(progress) {}

  // A step that goes through the rows of `table`: each costs `costPerRow`
  // (weighed against a row of an index made) and some `machineSteps` of
  // SQLite's machine.
  size_t add(const QString& table, double costPerRow, double machineSteps,
             std::function<bool()> run) {
    const double rows = tableRows(table);
    return add(rows * costPerRow, rows * machineSteps,
               [run = std::move(run)](const Within&) { return run(); });
  }

  // A step of `weight` that tells how far it has come itself.
  size_t addTelling(double weight, std::function<bool(const Within&)> run) {
    return add(weight, 0, std::move(run));
  }

  // The rows of `table` as SQLite numbers them (an estimate of its size that
  // costs no count).
  double tableRows(const QString& table) {
    return std::max(1.0,
                    db_.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(table)).toDouble());
  }

  // Asked before each step and now and then within one, with the step that
  // runs or comes next: it may weigh again the steps that have not run.
  void setCheck(std::function<void(size_t next)> check) { check_ = std::move(check); }
  void reweigh(size_t step, double weight) {
    // From here on the rest of the bar stands for the rest of the work.
    shownBase_ = shown();
    workBase_ = done_ + within_ * current().weight;
    total_ += weight - steps_[step].weight;
    steps_[step].weight = weight;
  }

  bool run() {
    report();
    for (step_ = 0; step_ < steps_.size(); ++step_) {
      within_ = 0;
      if (check_) check_(step_);
      const Step& step = current();
      // Within a step the bar moves by the machine's steps done so far (or as
      // the step says), and never past the step's end.
      double ticks = 0;
      db_.setProgressHandler([&] {
        ticks += 1;
        if (check_) check_(step_);
        if (step.machineSteps > 0) {
          within_ = std::min(0.95, ticks * wb::Database::kProgressSteps / step.machineSteps);
          report();
        }
      });
      const bool ok = step.run([this](double within) {
        within_ = std::clamp(within, within_, 1.0);
        report();
      });
      db_.setProgressHandler({});
      if (!ok) return false;
      done_ += step.weight;
      within_ = 0;
      report();
    }
    return true;
  }

 private:
  struct Step {
    double weight, machineSteps;
    std::function<bool(const Within&)> run;
  };
  size_t add(double weight, double machineSteps, std::function<bool(const Within&)> run) {
    steps_.push_back({weight, machineSteps, std::move(run)});
    total_ += weight;
    return steps_.size() - 1;
  }
  const Step& current() const { return steps_[std::min(step_, steps_.size() - 1)]; }
  double shown() const {
    const double done = done_ + (step_ < steps_.size() ? within_ * current().weight : 0);
    const double left = total_ - workBase_;
    if (left <= 0) return 1;
    return std::clamp(shownBase_ + (1 - shownBase_) * (done - workBase_) / left, 0.0, 1.0);
  }
  void report() {
    if (progress_) progress_(steps_.empty() ? 1.0 : shown());
  }
  wb::Database& db_;
  const UpgradeProgress& progress_;
  std::vector<Step> steps_;
  std::function<void(size_t)> check_;
  size_t step_ = 0;
  double total_ = 0, done_ = 0, within_ = 0;
  double shownBase_ = 0, workBase_ = 0;
};

// Stored dates in the one form the program writes into their columns, so that
// every comparison of dates as text sees them: the date-time columns hold ISO
// text (2013-03-05 08:07:09), the chart's 日期 included. Text columns that hold
// the platform's date text (入院日期, 出生日期) keep their text, and so does the
// date in the chart's slot key 时刻检索 (a slot's row is also found by its day
// and 时刻). A value the one reader cannot read is left as it is.
const std::vector<std::pair<QString, QStringList>>& storedDates() {
  static const std::vector<std::pair<QString, QStringList>> tables = [] {
    std::vector<std::pair<QString, QStringList>> t;
    for (const char* state : {"在院", "待结", "出院"})
      t.push_back({QString::fromUtf8(state) + QStringLiteral("病人"),
                   {QStringLiteral("日期部分"), QStringLiteral("出院日期")}});
    t.push_back({QStringLiteral("操作日志"), {QStringLiteral("CZSJ")}});
    t.push_back({QStringLiteral("住院日志"), {QStringLiteral("就诊日期")}});
    t.push_back({QStringLiteral("体温单"), {QStringLiteral("日期")}});
    return t;
  }();
  return tables;
}

// The rows of a table whose stored dates are not shaped as the stored form,
// as a reader found them: how many, where they start, and where each run of
// kRowsAtOnce of them ends. The writer rewrites them a run at a time, so that
// the bar moves with the rows rewritten.
struct OffShapeRows {
  static constexpr qint64 kRowsAtOnce = 2000;
  qint64 count = 0, first = 0;
  std::vector<qint64> runEnds;
};

QString offShapeSql(const QStringList& columns) {
  QStringList offShape;
  for (const QString& c : columns) offShape << wb::notIsoShapedSql(c);
  return offShape.join(QStringLiteral(" OR "));
}

// The shape alone is tested as quickly as the rows are read.
bool findOffShapeDates(wb::Database& db, const QString& table, const QStringList& columns,
                       OffShapeRows* rows) {
  *rows = {};
  qint64 last = 0;
  const bool ok = db.readRows(QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid")
                                  .arg(table, offShapeSql(columns)),
                              {}, [&](const wb::RowView& r) {
                                last = r.integer(1);
                                if (rows->count++ == 0) rows->first = last;
                                if (rows->count % OffShapeRows::kRowsAtOnce == 0)
                                  rows->runEnds.push_back(last);
                              });
  if (rows->count % OffShapeRows::kRowsAtOnce != 0) rows->runEnds.push_back(last);
  return ok;
}

// What rewriting the rows costs, weighed against a row of an index made: each
// row rewritten, and each row between them that is looked at.
double rewriteWeight(const OffShapeRows& rows) {
  if (rows.count == 0) return 0;
  return double(rows.count) * 5 + double(rows.runEnds.back() - rows.first) * 0.1;
}

// Rewrites the dates that the one reader reads in another form, one run of
// rows after the other, each in one statement per table. Each date is read
// once: one that does not read is written back as it stands, which costs
// less than reading every date twice to pass over the few rows that hold one.
bool rewriteStoredDates(wb::Database& db, const QString& table, const QStringList& columns,
                        const OffShapeRows& rows, const Steps::Within& within) {
  if (rows.count == 0) return true;
  QStringList set;
  for (const QString& c : columns)
    set << QStringLiteral("%1 = CASE WHEN %2 THEN coalesce(%3, %1) ELSE %1 END")
               .arg(c, wb::notIsoShapedSql(c), wb::storedIsoDateSql(c));
  QSqlQuery write(db.handle());
  if (!write.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid BETWEEN ? AND ? AND (%3)")
                         .arg(table, set.join(QStringLiteral(", ")), offShapeSql(columns))))
    return false;
  qint64 from = rows.first;
  for (size_t i = 0; i < rows.runEnds.size(); ++i) {
    write.bindValue(0, from);
    write.bindValue(1, rows.runEnds[i]);
    if (!write.exec()) return false;
    from = rows.runEnds[i] + 1;
    within(double(i + 1) / double(rows.runEnds.size()));
  }
  return true;
}

// The patient rows of `table` whose 费用 is a text that reads as a number get
// the number (a text that does not read stays as it is: no statistic adds
// it), and those whose 日期部分 is empty get their 入院日期 where it reads:
// the statistics of admissions find a patient by 日期部分 alone.
bool readStoredPatientValues(wb::Database& db, const QString& table) {
  struct Change {
    qint64 row;
    QVariant cost;  // null: left as it is
    QString day;    // null: left as it is
  };
  std::vector<Change> changes;
  {
    QSqlQuery read(db.handle());
    if (!read.exec(QStringLiteral("SELECT rowid, 费用, typeof(费用), 日期部分, 入院日期 FROM %1 "
                                  "WHERE typeof(费用)='text' OR trim(coalesce(日期部分,''))=''")
                       .arg(table)))
      return false;
    while (read.next()) {
      Change c{read.value(0).toLongLong(), QVariant(), QString()};
      double cost = 0;
      if (read.value(2).toString() == QStringLiteral("text") &&
          wb::readPlainNumber(read.value(1).toString(), &cost))
        c.cost = cost;
      if (wb::trimBlanks(read.value(3).toString()).isEmpty())
        c.day = wb::isoDateTimeFromText(read.value(4).toString());
      if (c.cost.isValid() || !c.day.isNull()) changes.push_back(c);
    }
    if (read.lastError().isValid()) return false;
  }
  QSqlQuery write(db.handle());
  if (!write.prepare(
          QStringLiteral("UPDATE %1 SET 费用=coalesce(?,费用), 日期部分=coalesce(?,日期部分) "
                         "WHERE rowid=?")
              .arg(table)))
    return false;
  for (const Change& c : changes) {
    write.bindValue(0, c.cost.isValid() ? c.cost : QVariant(QMetaType(QMetaType::Double)));
    write.bindValue(1, c.day);
    write.bindValue(2, c.row);
    if (!write.exec()) return false;
  }
  return true;
}

// For the length of an upgrade: SQLite sorts the rows of an index on worker
// threads while it reads on, which makes a large file's indexes in a good
// deal less time where the computer has cores to spare. Put back afterwards.
class UpgradeSettings {
 public:
  explicit UpgradeSettings(wb::Database& db) : db_(db) {
    threads_ = db_.scalar(QStringLiteral("PRAGMA threads"));
    const int spare = std::clamp(QThread::idealThreadCount() - 1, 0, 4);
    QSqlQuery(db_.handle()).exec(QStringLiteral("PRAGMA threads=%1").arg(spare));
  }
  ~UpgradeSettings() {
    if (threads_.isValid())
      QSqlQuery(db_.handle()).exec(QStringLiteral("PRAGMA threads=%1").arg(threads_.toInt()));
  }
  UpgradeSettings(const UpgradeSettings&) = delete;
  UpgradeSettings& operator=(const UpgradeSettings&) = delete;

 private:
  wb::Database& db_;
  QVariant threads_;
};

// Whether `index` holds a stored date: one the dates' rewrite would change in
// every row it rewrites. Such an index is made after the rewrite.
bool holdsStoredDate(const HotIndex& index) {
  for (const auto& [table, columns] : storedDates())
    if (table == index.table)
      for (const QString& column : index.columns.split(QLatin1Char(',')))
        if (columns.contains(column.trimmed())) return true;
  return false;
}

// Steps that make the hot indexes the file lacks, of those that hold stored
// dates or of the others. The record tables' come first: they read the most
// pages (each row carries the start of its document), and every page read
// looks into the write-ahead log, which the upgrade fills as it goes.
void addHotIndexSteps(wb::Database& db, Steps& steps, bool ofStoredDates) {
  for (const bool records : {true, false}) {
    for (const HotIndex& index : hotIndexes()) {
      if (index.table.endsWith(QStringLiteral("病历")) != records ||
          holdsStoredDate(index) != ofStoredDates || hasSchemaObject(db, "index", index.name))
        continue;
      // A record row carries the start of its document on its page: reading
      // the table takes several times the pages of a row of another table.
      steps.add(index.table, records ? 4 : 1, 10,
                [&db, sql = index.sql()] { return db.exec(sql); });
    }
  }
}

// Version 6: the log's subject columns and their index, where the file lacks them.
bool addLogSubjects(wb::Database& db) {
  for (const QString& column : kLogSubjectColumns)
    if (!addTextColumn(db, QStringLiteral("操作日志"), column)) return false;
  return db.exec(logSubjectIndexSql());
}

}  // namespace

bool addTextColumn(wb::Database& db, const QString& table, const QString& column) {
  const QVariant has = db.scalar(
      QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name=? COLLATE NOCASE"),
      {table, column});
  if (!has.isValid()) return false;
  return has.toInt() > 0 ||
         db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(table, column));
}

bool upgradeDatabase(wb::Database& db, int fromVersion) {
  return upgradeWithProgress(db, fromVersion, {});
}

bool upgradeWithProgress(wb::Database& db, int fromVersion, const UpgradeProgress& progress) {
  const bool main = hasSchemaObject(db, "table", QStringLiteral("在院病人"));
  const bool format = hasSchemaObject(db, "table", QStringLiteral("基础模板"));
  if (main == format) return false;
  // dzbl.mdb: versions 1 to 4 and 6 each added indexes of the frequent
  // actions (whichever the file lacks is made); version 4 also writes its
  // stored dates in one form; version 5 stores numbers and admission days
  // that older files hold in a form the statistics cannot count; version 6
  // adds columns and fills what they and the initials need. One run of
  // steps, so that the progress goes one way.
  if (main && fromVersion < 6) {
    const UpgradeSettings settings(db);
    Steps steps(db, progress);
    // The dates to rewrite are looked for by a reader beside the upgrade
    // while the indexes without dates are made: it reads whole tables, on a
    // core of its own. The writer changes no date until it has the reader's
    // answer, and weighs the rewrite by it as soon as it has it. The indexes
    // of dates are made after the rewrite, which would otherwise move every
    // rewritten row's entry in them.
    const auto& dates = storedDates();
    std::vector<OffShapeRows> offShape(dates.size());
    std::vector<size_t> rewrites;
    std::future<bool> lookedFor;
    bool weighed = false, found = true;
    if (fromVersion < 4) {
      lookedFor = db.readAside([&offShape, &dates](wb::Database& reader) {
        for (size_t i = 0; i < dates.size(); ++i)
          if (!findOffShapeDates(reader, dates[i].first, dates[i].second, &offShape[i]))
            return false;
        return true;
      });
    }
    addHotIndexSteps(db, steps, false);
    if (fromVersion < 4) {
      // Until the reader answers, a few rows in a hundred are guessed.
      for (size_t i = 0; i < dates.size(); ++i)
        rewrites.push_back(steps.addTelling(
            steps.tableRows(dates[i].first) * 0.03, [&, i](const Steps::Within& within) {
              return found &&
                     rewriteStoredDates(db, dates[i].first, dates[i].second, offShape[i], within);
            }));
      steps.setCheck([&](size_t next) {
        using namespace std::chrono_literals;
        if (weighed ||
            (next < rewrites.front() && lookedFor.wait_for(0s) != std::future_status::ready))
          return;
        weighed = true;
        found = lookedFor.get();
        for (size_t i = 0; i < rewrites.size(); ++i)
          steps.reweigh(rewrites[i], rewriteWeight(offShape[i]));
      });
    }
    addHotIndexSteps(db, steps, true);
    // After the dates' rewrite: an admission day is filled in the one form.
    if (fromVersion < 5) {
      for (const char* state : {"在院", "待结", "出院"}) {
        const QString table = QString::fromUtf8(state) + QStringLiteral("病人");
        steps.add(table, 0.01, 4, [&db, table] { return readStoredPatientValues(db, table); });
      }
    }
    // Version 6: who recorded each chart value, and events in their pair;
    // initials from the compatibility form of a name; log entries that name
    // what they are about (the index reads the whole log, adding no entry of
    // an older one).
    steps.add(QStringLiteral("体温单"), 0.05, 4, [&db] { return upgradeChartRows(db); });
    for (const char* state : {"在院", "待结", "出院"}) {
      const QString table = QString::fromUtf8(state) + QStringLiteral("病人");
      steps.add(table, 0.05, 4, [&db, table] { return retakeCompatibilityInitials(db, table); });
    }
    steps.add(QStringLiteral("操作日志"), 0.2, 4, [&db] { return addLogSubjects(db); });
    const bool ok = steps.run();
    // A failed step leaves the reader beside it to finish before its data goes.
    if (lookedFor.valid()) lookedFor.wait();
    if (!ok) return false;
  }
  // fwqdz.mdb, version 4: the starter templates an earlier build shipped,
  // untouched by the ward, are replaced by the mended ones.
  if (format && fromVersion < 4 && !ReplaceShippedStarterTemplates(db)) return false;
  return true;
}

const QStringList& patientColumns() {
  static const QStringList names = namesOf(patientColumnsSql());
  return names;
}

const QStringList& recordColumns() {
  static const QStringList names = namesOf(recordColumnsSql());
  return names;
}

bool createMainDatabase(const QString& path, QString* error) {
  return buildFile(path, mainDatabaseSql(), {}, error);
}

bool createFormatDatabase(const QString& path, const QByteArray& blankA4, const QByteArray& blankB5,
                          QString* error) {
  return buildFile(
      path, formatDatabaseSql(),
      [&](QSqlDatabase& db, QString* err) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "INSERT INTO 基础模板 (编号, A4数据, B5数据, 纸张数据) VALUES (1, ?, ?, 1)"));
        q.addBindValue(blankA4);
        q.addBindValue(blankB5);
        if (!q.exec()) {
          *err = q.lastError().text();
          return false;
        }
        for (const auto& [table, paper] : {std::pair{QStringLiteral("A格式模板"), Paper::A4},
                                           std::pair{QStringLiteral("B格式模板"), Paper::B5}}) {
          for (const StarterTemplate& t : starterTemplates(paper)) {
            QSqlQuery insert(db);
            insert.prepare(
                QStringLiteral(
                    "INSERT INTO %1 (检索, 标题, 病历标题, 页眉, 添加, 选中, 删除, 顺序, 数据) "
                    "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)")
                    .arg(table));
            for (const QVariant& v : QVariantList{t.key, t.title, t.recordTitle, t.header,
                                                  t.repeatable, t.shown ? 1 : 0, t.order, t.data})
              insert.addBindValue(v);
            if (!insert.exec()) {
              *err = insert.lastError().text();
              return false;
            }
          }
        }
        return true;
      },
      error);
}

const std::vector<std::pair<QString, QString>>& earlierTableForms() {
  static const std::vector<std::pair<QString, QString>> forms = {
      {QStringLiteral("操作日志"), kLogTableBefore6},
      {QStringLiteral("体温单"), kChartTableBefore6}};
  return forms;
}

bool writeShippedDatabases(const QString& folder, const QByteArray& blankA4,
                           const QByteArray& blankB5, QString* error) {
  const QString main = folder + QStringLiteral("/dzbl.mdb");
  const QString format = folder + QStringLiteral("/fwqdz.mdb");
  if (!QFileInfo::exists(main) && !createMainDatabase(main, error)) return false;
  if (!QFileInfo::exists(format) && !createFormatDatabase(format, blankA4, blankB5, error))
    return false;
  return true;
}

}  // namespace wb::schema
