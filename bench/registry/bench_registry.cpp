// The patient pane on a busy department: 20,000 patients, 5,000 of them in
// hospital, about 1,000 of those the logged-in doctor's own.
//   (a) 确  定 on the login window -> main window painted with its list  < 300 ms
//   (b) the department tab's in-hospital list (5,000 rows), painted     < 100 ms
//   (c) a search by name initials, painted                              <  50 ms
//   (d) choosing a patient (fields, info label, gating)                 <  50 ms
// Usage: bench_registry [runs]. Prints the figures; always exits 0.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "platform/text/text.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/login_window.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "startup/patient_registry.h"
#include "startup/start_program.h"
#include "tests/support/test_program.h"

namespace {

const QString kDepartment = QStringLiteral("内科");
const QString kDoctor = QStringLiteral("王医生");
constexpr int kPatients = 20000;
constexpr int kInHospital = 5000;
// Ids 5001–8000 are 待结. The remaining 12,000 (ids 8001–20000) are discharged.
constexpr int kPending = 3000;  // the rest are discharged
constexpr int kRecordsPerInpatient = 3;
// With 3 rows per in-hospital patient, this makes 15,000 record rows of 4096 bytes each.
constexpr int kRecordBytes = 4096;

struct Stats {
  double median = 0, max = 0, min = 0;
};

// Sorts a copy of the samples and takes the element at size/2 as the median; at least one sample
// is required. With 15 runs that is the eighth smallest.
Stats stats(QVector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms.at(ms.size() / 2), ms.last(), ms.first()};
}

// The verdict follows the median. "met (median; max over)" means the median is under the target
// but at least one run was not.
void report(const char* what, const QVector<double>& ms, double target) {
  const Stats s = stats(ms);
  std::printf(
      "%-62s median %7.1f ms  max %7.1f ms  min %7.1f ms  (%d runs)  target < %.0f ms  %s\n", what,
      s.median, s.max, s.min, static_cast<int>(ms.size()), target,
      s.median >= target ? "MISSED"
      : s.max < target   ? "met"
                         : "met (median; max over)");
}

// Prints a figure that has no target, indented under the report line it breaks down.
void note(const char* what, const QVector<double>& ms) {
  const Stats s = stats(ms);
  std::printf("    %-58s median %7.1f ms  max %7.1f ms\n", what, s.median, s.max);
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Notes paints of the main window and of the patient list's viewport.
class PaintWatch : public QObject {
 public:
  // These are null until main sets them after the main window exists. Since a paint event always
  // targets a real object, nothing is flagged before then.
  QObject* window = nullptr;
  QObject* listViewport = nullptr;
  bool windowPainted = false, listPainted = false;
  // The two flags are set independently, so the login loop can wait until both the window and the
  // list viewport have painted.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      if (o == window) windowPainted = true;
      if (o == listViewport) listPainted = true;
    }
    // Returns false, so the watcher never blocks the paint.
    return false;
  }
};

// A department's worth of patients, written in one transaction.
void fillDepartment(wb::Database& db) {
  // Names are built as surname + given name, picked by index. Surnames of two characters are
  // included, so names vary in length.
  static const char* const surnames[] = {
      "王", "李", "张", "刘", "陈", "杨", "黄", "赵",   "吴",   "周",  "徐", "孙", "马", "朱", "胡",
      "郭", "何", "高", "林", "罗", "郑", "梁", "谢",   "宋",   "唐",  "许", "韩", "冯", "邓", "曹",
      "彭", "曾", "肖", "田", "董", "袁", "潘", "于",   "蒋",   "蔡",  "余", "杜", "叶", "程", "苏",
      "魏", "吕", "丁", "任", "沈", "姚", "卢", "姜",   "崔",   "钟",  "谭", "陆", "汪", "范", "金",
      "石", "廖", "贾", "夏", "韦", "方", "白", "邹",   "孟",   "熊",  "秦", "邱", "江", "尹", "薛",
      "段", "雷", "侯", "龙", "史", "陶", "黎", "贺",   "顾",   "毛",  "郝", "龚", "邵", "万", "钱",
      "严", "武", "戴", "莫", "孔", "向", "汤", "欧阳", "司马", "诸葛"};
  static const char* const given[] = {
      "伟",   "芳",   "娜",   "秀英", "敏",   "静",   "丽",   "强",   "磊",   "军",   "洋",
      "勇",   "艳",   "杰",   "娟",   "涛",   "明",   "超",   "秀兰", "霞",   "平",   "刚",
      "桂英", "建华", "建国", "志强", "淑珍", "玉兰", "文",   "辉",   "海燕", "红梅", "国庆",
      "春生", "德胜", "晓东", "小明", "子涵", "浩然", "雨欣", "梓萱", "宇轩", "嘉怡", "思远",
      "俊杰", "佳琪", "欣怡", "天佑", "淑芬", "秀梅", "凤英", "振华", "永福", "金花"};
  static const char* const diagnoses[] = {"社区获得性肺炎",
                                          "高血压病3级",
                                          "2型糖尿病",
                                          "冠状动脉粥样硬化性心脏病",
                                          "慢性阻塞性肺疾病急性加重",
                                          "脑梗死",
                                          "急性心肌梗死",
                                          "心房颤动",
                                          "慢性心力衰竭",
                                          "支气管哮喘",
                                          "上消化道出血",
                                          "肝硬化失代偿期",
                                          "急性胰腺炎",
                                          "慢性肾功能不全",
                                          "尿路感染",
                                          "缺铁性贫血",
                                          "甲状腺功能亢进症",
                                          "类风湿关节炎",
                                          "病毒性心肌炎",
                                          "肺结核",
                                          "支气管扩张伴感染",
                                          "胆囊结石伴慢性胆囊炎",
                                          "急性胃肠炎",
                                          "短暂性脑缺血发作",
                                          "帕金森病",
                                          "痛风性关节炎",
                                          "系统性红斑狼疮",
                                          "肺癌",
                                          "胃癌",
                                          "结肠息肉"};
  static const char* const wards[] = {"一病区", "二病区", "三病区", "四病区"};
  static const char* const jobs[] = {"农民", "工人", "教师", "退休",
                                     "职员", "学生", "个体", "无业"};
  static const char* const relations[] = {"配偶", "子女", "父母", "兄弟", "本人"};
  // Each array length is computed from sizeof. The wards, jobs and relations arrays are indexed
  // with fixed counts (4, 8, 5) that match their sizes.
  const int nSurnames = sizeof surnames / sizeof *surnames, nGiven = sizeof given / sizeof *given,
            nDiagnoses = sizeof diagnoses / sizeof *diagnoses;
  // A fixed seed gives the same names and fields on every run, so the search counts in (c) repeat.
  std::mt19937 rng(20130305);
  // Returns a value in 0..n-1, taken as the 32-bit output modulo n.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // kDoctor is at index 0. The other five doctors occupy indexes 1–5, which is the range that 1 +
  // pick(5) draws from.
  QStringList doctors{kDoctor};
  for (const char* d : {"赵医生", "钱医生", "孙医生", "李医生", "周医生"})
    doctors << QString::fromUtf8(d);

  // One random 4096-byte buffer is shared by every record; only its first byte changes from row to
  // row.
  QByteArray document(kRecordBytes, '\0');
  for (char& c : document) c = static_cast<char>(rng());
  static const char* const recordTitles[] = {"入院记录", "首次病程记录", "病程记录"};

  const bool ok = db.transaction([&] {
    qint64 recordId = 0;
    for (int i = 1; i <= kPatients; ++i) {
      // The state follows the id: 1–5000 in hospital, 5001–8000 待结, and the rest discharged.
      const QString state = i <= kInHospital              ? PatientStatus::InHospital
                            : i <= kInHospital + kPending ? PatientStatus::AwaitingSettlement
                                                          : PatientStatus::Discharged;
      const QString name =
          QString::fromUtf8(surnames[pick(nSurnames)]) + QString::fromUtf8(given[pick(nGiven)]);
      const QString no = QString::number(2013000000 + i);
      // One in-hospital patient in five is the logged-in doctor's; the others share the rest.
      const QString doctor = i % 5 == 0 ? kDoctor : doctors.at(1 + pick(doctors.size() - 1));
      const int age = 1 + pick(95);
      const QString sex = pick(2) ? QStringLiteral("男") : QStringLiteral("女");
      // Admission dates fall within 430 days from 1 January 2012, at times from 08:00 to 17:59.
      const QDate admitted = QDate(2012, 1, 1).addDays(pick(430));
      const QDateTime admittedAt(admitted, QTime(8 + pick(10), pick(60)));
      const QString admittedText = wb::platformDateText(admittedAt);
      // Only discharged patients get a discharge time, 3–22 days after admission. The others get a
      // null QVariant.
      const QVariant discharged = state == PatientStatus::Discharged
                                      ? QVariant(wb::isoDateTime(admittedAt.addDays(3 + pick(20))))
                                      : QVariant();
      // The table is chosen per state by patientTable. There are 29 placeholders for the 29 listed
      // columns, in the same order as the values below.
      if (!db.exec(
              QStringLiteral(
                  "INSERT INTO %1 "
                  "(编号,姓名,姓名检索,性别,年龄,住院号,住址,诊断,主诉,入院日期,日期部分,"
                  "月部分,床号,病室,科室,主管医生,医疗证号,职业,出生日期,联系电话,身份证号,联系人,"
                  "患者关系,体温,脉搏,呼吸,血压,费用,出院日期) "
                  "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                  .arg(PatientStatus::patientTable(state)),
              {i,
               name,
               wb::MakePinyinInitials(name),
               sex,
               QString::number(age) + QStringLiteral("岁"),
               no,
               QStringLiteral("某省某市某区幸福路%1号").arg(pick(900) + 1),
               QString::fromUtf8(diagnoses[pick(nDiagnoses)]),
               QStringLiteral("反复咳嗽、咳痰%1天").arg(1 + pick(30)),
               admittedText,
               wb::isoDateTime(admittedAt),
               QString::number(admitted.month()) + QStringLiteral("月"),
               QString::number(1 + (i % 120)),
               QString::fromUtf8(wards[pick(4)]),
               kDepartment,
               doctor,
               QStringLiteral("NH%1").arg(1000000 + i),
               QString::fromUtf8(jobs[pick(8)]),
               wb::platformDateText(admittedAt.addYears(-age)),
               QStringLiteral("138%1").arg(10000000 + i),
               QStringLiteral("3201021960%1").arg(10000000 + i),
               QString::fromUtf8(surnames[pick(nSurnames)]) + QStringLiteral("某"),
               QString::fromUtf8(relations[pick(5)]),
               QStringLiteral("36.8℃"),
               QStringLiteral("78次/分"),
               QStringLiteral("18次/分"),
               QStringLiteral("120/80mmHg"),
               1000 + pick(30000),
               discharged}))
        return false;
      // Only in-hospital patients get record rows.
      if (state != PatientStatus::InHospital) continue;
      for (int r = 0; r < kRecordsPerInpatient; ++r) {
        const QString title = QString::fromUtf8(recordTitles[r]);
        // Sets the first byte to the low 8 bits of the record id, so neighbouring rows differ. The
        // value repeats every 256 rows.
        document[0] = static_cast<char>(++recordId);
        if (!db.exec(QStringLiteral("INSERT INTO 在院病历 (编号,检索,病历,顺序,病历次数,标题,数据) "
                                    "VALUES (?,?,?,?,?,?,?)"),
                     {recordId, name + no, title, r, name + no + title, no + title, document}))
          return false;
      }
    }
    // Sets the counters to 20000 patients and to the last record id written, which is 15,000 here.
    return db.exec(QStringLiteral("UPDATE 编号序列 SET 当前=? WHERE 名称='病人'"), {kPatients}) &&
           db.exec(QStringLiteral("UPDATE 编号序列 SET 当前=? WHERE 名称='病历'"), {recordId});
  });
  if (!ok) qFatal("cannot fill the department: %s", qPrintable(db.lastError()));
}

// Looks up a main-window child by its object name and casts it to T. The main window must already
// exist.
template <class T>
T* unit(const char* name) {
  return mainWindow()->unitAs<T>(QString::fromUtf8(name));
}

// Starts from the department tab with an empty list and no state chosen.
void emptyDepartmentTab() {
  auto* tabs = unit<QTabBar>("患者选择夹");
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // At least 3 runs, default 15. An argument that is not a number reads as 0 and becomes 3.
  const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;

  wbtest::TestProgram program;
  InstallProgramLook();
  program.addDepartment(kDepartment, QStringLiteral("√"));
  // The five other doctors are added with a 5-element permission list; kDoctor gets eight trues.
  for (const char* u : {"赵医生", "钱医生", "孙医生", "李医生", "周医生"})
    program.addUser(QString::fromUtf8(u), QStringLiteral("1"), kDepartment,
                    {false, true, true, true, true});
  program.addUser(kDoctor, QStringLiteral("1"), kDepartment,
                  {true, true, true, true, true, true, true, true});
  QElapsedTimer setup;
  setup.start();
  fillDepartment(program.mainDb());
  std::printf(
      "setup: %d patients (%d in hospital), %d record rows of %d bytes, written in %.1f s\n",
      kPatients, kInHospital, kInHospital * kRecordsPerInpatient, kRecordBytes,
      setup.elapsed() / 1000.0);
  // kDoctor's in-hospital patients, counted straight from the table. This is the row count the
  // list must show after each login.
  const int own =
      program.mainDb()
          .scalar(QStringLiteral("SELECT count(*) FROM 在院病人 WHERE 主管医生=?"), {kDoctor})
          .toInt();
  // Hooks are reset and installed once, before the first login.
  hooks() = Hooks();
  InstallHooks();

  // (a) Login to the painted main window, a fresh login window each run.
  QVector<double> login;
  for (int i = 0; i < runs; ++i) {
    // From the second run on, deletes the previous main window and flushes deferred deletes, so
    // every login builds the window afresh.
    if (mainWindow()) {
      delete mainWindow();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto* window = new LoginWindow;
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) qFatal("login window not exposed");
    // Picks the doctor by their text in the user box, so the list after login is that doctor's
    // own.
    window->userBox()->setCurrentIndex(window->userBox()->findText(kDoctor));
    window->passwordBox()->setText(QStringLiteral("1"));
    PaintWatch watch;
    application.installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    window->okButton()->click();
    // The main window must exist as soon as click() returns; otherwise the bench stops.
    MainWindow* w = mainWindow();
    if (!w) qFatal("login did not open the main window");
    // The filter is installed before the click, but it flags nothing until these pointers are set.
    watch.window = w;
    watch.listViewport = w->patientTree()->viewport();
    // repaint() paints the window and its children synchronously. The loop then waits until both
    // flags are set or 5 s have passed.
    w->repaint();
    while ((!watch.windowPainted || !watch.listPainted) && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    login << msSince(t);
    application.removeEventFilter(&watch);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The tree must hold exactly `own` rows, the count read from the table.
    if (w->patientTree()->topLevelItemCount() != own)
      qFatal("the main window lists %d patients, expected %d",
             w->patientTree()->topLevelItemCount(), own);
  }
  MainWindow* w = mainWindow();
  QTreeWidget* tree = w->patientTree();

  // (b) The department tab's in-hospital list, from an empty list to painted.
  QVector<double> list, listQuery, listRaw, listFill, listPaint;
  // A second connection to the same main database file. The breakdown timings below run on it,
  // apart from the window's own queries.
  wb::Database probe;
  probe.open(program.mainPath());
  for (int i = 0; i < runs; ++i) {
    // The list is emptied and pending events are processed before the timer starts, so only the
    // click and the paint are measured.
    emptyDepartmentTab();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    w->inHospitalButton()->click();
    tree->viewport()->repaint();
    list << msSince(t);
    if (tree->topLevelItemCount() != kInHospital)
      qFatal("listed %d patients", tree->topLevelItemCount());
    // Where the time goes: the query alone, the fill alone, the paint alone.
    t.restart();
    // The parts of (b) timed one at a time: the query, a raw QSqlQuery read of the same SELECT,
    // the tree fill, and the paint. Their sum can be compared with the whole.
    const QVector<PatientListRow> rows =
        QueryPatientList(probe, PatientStatus::InHospital, kDepartment, QString());
    listQuery << msSince(t);
    // The same statement read straight through QSqlQuery, for comparison.
    t.restart();
    {
      QSqlQuery raw(probe.handle());
      raw.setForwardOnly(true);
      raw.prepare(
          QStringLiteral("select 姓名,性别,年龄,诊断,床号,住院号,编号 from 在院病人 where 科室=? "
                         "order by 编号 ASC"));
      raw.addBindValue(kDepartment);
      raw.exec();
      QVector<PatientListRow> direct;
      // Fills the first seven fields from the seven selected columns and leaves the last two
      // default. The row count must equal the count from QueryPatientList.
      while (raw.next())
        direct.push_back({raw.value(0).toString(),
                          raw.value(1).toString(),
                          raw.value(2).toString(),
                          raw.value(3).toString(),
                          raw.value(4).toString(),
                          raw.value(5).toString(),
                          raw.value(6).toLongLong(),
                          {},
                          {}});
      if (direct.size() != rows.size())
        qFatal("the direct read found %d rows", static_cast<int>(direct.size()));
    }
    listRaw << msSince(t);
    t.restart();
    FillPatientTree(rows, QStringLiteral("姓名"));
    listFill << msSince(t);
    t.restart();
    tree->viewport()->repaint();
    listPaint << msSince(t);
  }

  // (c) Searches by initials over the department's in-hospital patients.
  auto* box = unit<QLineEdit>("检索编辑框");
  auto* searchButton = unit<QToolButton>("按钮8");
  // Texts of real patients: one letter, a two-letter prefix, full initials.
  const QString sample =
      probe
          .scalar(QStringLiteral(
              "SELECT 姓名检索 FROM 在院病人 WHERE length(姓名检索)=3 ORDER BY 编号 LIMIT 1"))
          .toString();
  const QStringList texts{sample.left(1), sample.left(2), sample};
  QVector<double> search;
  QVector<QVector<double>> searchByText(texts.size());
  QVector<int> found(texts.size());
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < texts.size(); ++k) {
      // As a user does it: the department's list is shown, then the search.
      w->inHospitalButton()->click();
      if (unit<QWidget>("查询外形框")->isHidden()) unit<QToolButton>("查询按钮")->click();
      unit<QRadioButton>("单选框6")->setChecked(true);
      box->setText(texts.at(k).toLower());
      QCoreApplication::processEvents();
      QElapsedTimer t;
      t.start();
      searchButton->click();
      tree->viewport()->repaint();
      const double ms = msSince(t);
      search << ms;
      searchByText[k] << ms;
      // Overwritten on every run, so the count printed is from the last run.
      found[k] = tree->topLevelItemCount();
    }
  }

  // (d) Choosing patients all over the department's list.
  w->inHospitalButton()->click();
  QCoreApplication::processEvents();
  QVector<double> choose, choosePaint;
  // Makes at least 30 choices even when fewer runs are asked for.
  const int chooseRuns = std::max(runs, 30);
  for (int i = 0; i < chooseRuns; ++i) {
    // Steps through the list in strides of 977. With 5000 rows the picks are 13, 990, 1967, 2944,
    // 3921, 4898, then 875, wrapping around.
    QTreeWidgetItem* item = tree->topLevelItem((i * 977 + 13) % tree->topLevelItemCount());
    QElapsedTimer t;
    t.start();
    tree->setCurrentItem(item);
    choose << msSince(t);
    t.restart();
    w->repaint();
    choosePaint << msSince(t);
    // A choice counts only if the row's first column ends with the chosen patient name and 病历外形框
    // is shown.
    if (!item->text(0).endsWith(app().patientName) || unit<QWidget>("病历外形框")->isHidden())
      qFatal("choosing %s did not open it", qPrintable(item->text(0)));
  }
  probe.close();

  std::printf(
      "\nwardbook patient pane, %d patients in %s (%d in hospital, %d of them %s's), Release "
      "build\n",
      kPatients, qPrintable(kDepartment), kInHospital, own, qPrintable(kDoctor));
  report("(a) 确  定 on login -> main window painted with its list", login, 300);
  // The first login is printed separately because it includes first-time work such as loading
  // fonts, styles and pictures.
  std::printf("    first run (cold: fonts, styles, pictures) %.1f ms\n", login.first());
  report("(b) department tab: in-hospital list of 5,000, painted", list, 100);
  note("of which: QueryPatientList (5,000 rows)", listQuery);
  note("          (the same SELECT read directly through QSqlQuery)", listRaw);
  note("          FillPatientTree over a full list", listFill);
  note("          list viewport paint", listPaint);
  report("(c) search by initials (按钮8), painted", search, 50);
  for (int k = 0; k < texts.size(); ++k)
    note(qPrintable(
             QStringLiteral("\"%1\" -> %2 patients").arg(texts.at(k).toLower()).arg(found.at(k))),
         searchByText.at(k));
  report("(d) choosing a patient (OpenSelectedPatient)", choose, 50);
  note("then the main window repaint", choosePaint);
  // Any dialogs the test program did not expect are reported, so stray dialogs do not go
  // unnoticed.
  if (!program.dialogs().failures().isEmpty())
    std::printf("unexpected dialogs: %s\n",
                qPrintable(program.dialogs().failures().join(QStringLiteral("; "))));

  delete mainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
