#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <QTest>

#include <functional>
#include <tuple>

#include "admin/bar_chart.h"
#include "admin/statistics_window.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

struct Patient {
  const char* state;
  const char* name;
  const char* department;
  const char* doctor;
  const char* sex;
  const char* age;
  const char* diagnosis;
  const char* admitted;    // ISO
  const char* discharged;  // ISO or nullptr
  double cost;
};

}  // namespace

class TstAdminStatistics : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  void addPatient(const Patient& x) {
    wb::Database& db = p->mainDb();
    db.transaction([&] {
      const qint64 id = db.nextNumber("病人");
      const QDateTime admitted =
          QDateTime::fromString(QString::fromUtf8(x.admitted), "yyyy-MM-dd HH:mm:ss");
      const QString admittedText = QStringLiteral("%1年%2月%3日")
                                       .arg(admitted.date().year())
                                       .arg(admitted.date().month())
                                       .arg(admitted.date().day());
      return db.exec(
          QString("INSERT INTO %1病人 "
                  "(编号,姓名,姓名检索,住院号,主管医生,科室,性别,年龄,诊断,入院日期,日期部分,"
                  "出院日期,费用,住址) "
                  "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,'东街')")
              .arg(QString::fromUtf8(x.state)),
          {id, QString::fromUtf8(x.name), QString::fromUtf8(x.name).left(1) == "张" ? "ZS" : "LS",
           QString::number(id), QString::fromUtf8(x.doctor), QString::fromUtf8(x.department),
           QString::fromUtf8(x.sex), QString::fromUtf8(x.age), QString::fromUtf8(x.diagnosis),
           admittedText, QString::fromUtf8(x.admitted),
           x.discharged ? QVariant(QString::fromUtf8(x.discharged)) : QVariant(), x.cost});
    });
  }

  // `count` record entries for 张三 logged at one time; entry n gets the
  // in-patient number and the content `entry` gives it.
  void logRecordEntries(int count, const std::function<QStringList(int n)>& entry) {
    wb::Database& db = p->mainDb();
    db.transaction([&] {
      for (int n = 1; n <= count; ++n) {
        const QStringList numberAndContent = entry(n);
        db.exec("insert into 操作日志 (CZSJ,ZYH,HZXM,CZSX,CZRY,CZNR,BZ) values (?,?,?,?,?,?,?)",
                {"2013-03-04 11:12:13", numberAndContent.at(0), "张三", "保存病历", "王医生",
                 numberAndContent.at(1), "内科"});
      }
      return true;
    });
  }

  StatisticsWindow* open(bool right = true) {
    p.reset();
    p = std::make_unique<TestProgram>();
    p->addDepartment("内科", "√");
    p->addDepartment("外科");
    p->mainDb().exec("update 科室 set 床位=0 where 科室='外科'");
    const Patient patients[] = {
        {"在院", "张三", "内科", "王医生", "男", "30岁", "肺炎", "2013-03-01 08:00:00", nullptr, 0},
        {"待结", "张四", "内科", "王医生", "女", "5月", "肺炎", "2013-02-20 08:00:00", nullptr, 0},
        {"出院", "李五", "内科", "赵医生", "男", "10岁", "感冒", "2013-02-25 08:00:00",
         "2013-03-02 10:00:00", 1234.5},
        {"出院", "李六", "内科", "王医生", "女", "60岁", "肺炎", "2013-01-05 08:00:00",
         "2013-03-03 09:00:00", 1000},
        {"出院", "李七", "外科", "孙医生", "男", "12小时", "骨折", "2013-03-04 08:00:00",
         "2013-03-04 18:00:00", 500},
        {"出院", "李八", "外科", "孙医生", "女", "45岁", "骨折", "2012-01-01 08:00:00",
         "2012-02-01 08:00:00", 700},
    };
    for (const Patient& x : patients) addPatient(x);
    AppState& s = app();
    s.currentUserName = "王医生";
    s.currentDepartment = "内科";
    s.rightStatisticsQuery = right;
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    callHook(hooks().onStatisticsMenuStatisticDataSelected);
    auto* w = qobject_cast<StatisticsWindow*>(wb::loadedWindow("StatisticsWindow"));
    if (w) {
      w->startDateBox()->setDate(QDate(2013, 3, 1));
      w->endDateBox()->setDate(QDate(2013, 3, 5));
    }
    return w;
  }

  QStringList run(StatisticsWindow* w, int group, int item) {
    w->chooseStatistic(group, item);
    w->OnStatisticsButtonClicked();
    return gridRows(w);
  }
  QStringList gridRows(StatisticsWindow* w) {
    QStringList out;
    wb::GridUnit* g = w->grid();
    for (int r = 1; r < g->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < g->columnCount(); ++c) cells << g->GetGridCell(r, c);
      out << cells.join("|");
    }
    return out;
  }
  QStringList bars(StatisticsWindow* w) {
    wb::BarChart* c = w->chart();
    QStringList out;
    for (int i = 0; i < c->categoryCount(); ++i) {
      c->setCurrentCategory(i);
      QStringList values;
      for (int k = 0; k < c->seriesCount(); ++k) {
        c->setCurrentSeries(k);
        values << QString::number(c->value());
      }
      out << c->categoryLabel() + "=" + values.join(",");
    }
    c->setCurrentSeries(0);
    return out;
  }
  bool shown(StatisticsWindow* w, const char* name) {
    return w->unit(QString::fromUtf8(name))->isVisible();
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  // Opening disables the home tool bar and the menu frame and starts at
  // 主管人数; leaving enables them again and hides the frame.
  void openAndLeave() {
    StatisticsWindow* w = open();
    QVERIFY(w);
    MainWindow* m = mainWindow();
    QVERIFY(!m->unit("主页工具条")->isEnabled() && !m->menuFrame()->isEnabled());
    QVERIFY(m->settingsFrame()->isVisible());
    QCOMPARE(w->parentWidget(), m->settingsFrame());
    QCOMPARE(w->currentGroup(), 0);
    QCOMPARE(w->findChild<QListWidget*>("卷帘组0")->currentItem()->text(),
             QStringLiteral("主管人数"));
    QCOMPARE(w->grid()->GetGridCell(0, 5), QStringLiteral("就诊人数"));
    w->OnStatisticsWindowExitButtonClicked();
    QVERIFY(m->unit("主页工具条")->isEnabled() && m->menuFrame()->isEnabled());
    QVERIFY(!m->settingsFrame()->isVisible());
  }

  void needsStatisticsRight() {
    QVERIFY(!open(false));
    QVERIFY(!mainWindow()->settingsFrame()->isVisible());
    // The right taken away while the page is open: 统计 reads nothing.
    StatisticsWindow* w = open();
    w->chooseStatistic(4, 1);
    app().rightStatisticsQuery = false;
    w->OnStatisticsButtonClicked();
    QCOMPARE(w->grid()->rowCount(), 1);
    w->chooseStatistic(1, 0);
    w->OnStatisticsButtonClicked();
    QCOMPARE(w->grid()->rowCount(), 1);
  }

  // Which inputs and which frame each kind of statistic shows.
  void setUp() {
    StatisticsWindow* w = open();
    w->chooseStatistic(4, 4);
    QVERIFY(shown(w, "编辑框1") && shown(w, "检索标签") && !shown(w, "起始日期框") &&
            !shown(w, "终止时间标签"));
    w->chooseStatistic(2, 2);
    QVERIFY(!shown(w, "编辑框1") && !shown(w, "起始日期框") && shown(w, "图表外形框") &&
            !shown(w, "人数外形框"));
    // The menu highlights the chosen statistic only.
    QCOMPARE(w->findChild<QListWidget*>("卷帘组2")->currentRow(), 2);
    QVERIFY(w->findChild<QListWidget*>("卷帘组4")->selectedItems().isEmpty());
    QCOMPARE(w->chart()->chartTitle(), QStringLiteral("各科室在院病人数量比较表"));
    QCOMPARE(bars(w), QStringList{"=0"});
    w->chooseStatistic(2, 4);
    QVERIFY(shown(w, "起始日期框") && w->chart()->showLegend());
    QCOMPARE(w->chart()->seriesCount(), 2);
    w->chart()->setCurrentSeries(1);
    QCOMPARE(w->chart()->seriesName(), QStringLiteral("女性"));
    w->chooseStatistic(1, 0);
    QVERIFY(!shown(w, "图表外形框") && shown(w, "人数外形框") && shown(w, "终止日期框"));
    // Choosing again empties the grid of an earlier result.
    QVERIFY(!run(w, 1, 0).isEmpty());
    w->chooseStatistic(1, 0);
    QCOMPARE(w->grid()->rowCount(), 1);
  }

  void counting() {
    StatisticsWindow* w = open();
    // Patients without a discharge date count whatever the range; 李八 left before it.
    QCOMPARE(run(w, 0, 0),
             QStringList({"1|外科|孙医生|0|0|1", "2|内科|王医生|1|1|3", "3|内科|赵医生|0|0|1"}));
    QCOMPARE(run(w, 0, 1), QStringList({"1|外科|孙医生|0", "2|内科|王医生|2", "3|内科|赵医生|0"}));
    QCOMPARE(run(w, 0, 2), QStringList({"1|外科|孙医生|1", "2|内科|王医生|1", "3|内科|赵医生|1"}));
    QCOMPARE(run(w, 1, 0), QStringList({"1|内科|1|1|4", "2|外科|0|0|1"}));
    // 内科 admitted one in the range and discharged two: a negative difference.
    QCOMPARE(run(w, 1, 1), QStringList({"1|内科|1|2|-1", "2|外科|1|1|0"}));
  }

  void moneyAndStays() {
    StatisticsWindow* w = open();
    QCOMPARE(run(w, 1, 2), QStringList({"1|内科|2234.5", "2|外科|500"}));
    // Large sums are written out in full.
    p->mainDb().exec("update 出院病人 set 费用=9998999.5 where 姓名='李五'");
    p->mainDb().exec("update 出院病人 set 费用=1000.5 where 姓名='李六'");
    QCOMPARE(run(w, 1, 2), QStringList({"1|内科|10000000", "2|外科|500"}));
    p->mainDb().exec("update 出院病人 set 费用=1234.5 where 姓名='李五'");
    p->mainDb().exec("update 出院病人 set 费用=1000 where 姓名='李六'");
    // Stays in whole days from the admission day: 5 and 57; 0.
    QCOMPARE(run(w, 1, 3), QStringList({"1|内科|2|31", "2|外科|1|0"}));
    QCOMPARE(run(w, 1, 5), QStringList({"1|内科|2|2234.5|1117.25", "2|外科|1|500|500.00"}));
    // Sums of money show no floating-point noise: in binary 1234.56 + 66.6
    // is 1301.1599999999999.
    p->mainDb().exec("update 出院病人 set 费用=1234.56 where 姓名='李五'");
    for (const auto& [fee, sum, average] :
         {std::tuple{"1002.62", "2237.18", "1118.59"}, std::tuple{"66.6", "1301.16", "650.58"}}) {
      p->mainDb().exec("update 出院病人 set 费用=? where 姓名='李六'", {QString(fee)});
      QCOMPARE(run(w, 1, 2), QStringList({QString("1|内科|") + sum, "2|外科|500"}));
      QCOMPARE(run(w, 1, 5),
               QStringList({QString("1|内科|2|%1|%2").arg(sum, average), "2|外科|1|500|500.00"}));
    }
  }

  // A fee another tool left as text is never added, and a date shaped like
  // the stored form that names no real day or hour is in no range, as it is
  // unreadable everywhere else; the count beside an average is of the
  // patients the average covers: 李五 paid 1234.5 and left on 3月2日, 李六 paid
  // 1000 and left on 3月3日; 张四 was admitted on 2月20日.
  void textsAndImpossibleDatesCountForNothing_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("rows");
    const QDate march(2013, 3, 1), february(2013, 2, 1);
    const QString textFee = "update 出院病人 set 费用='1,234.50' where 姓名='李六'";
    QTest::newRow("fee as text, income")
        << textFee << march << 1 << 2 << QStringList{"1|内科|1234.5", "2|外科|500"};
    QTest::newRow("fee as text, average")
        << textFee << march << 1 << 5
        << QStringList{"1|内科|1|1234.5|1234.50", "2|外科|1|500|500.00"};
    QTest::newRow("discharged at hour 25")
        << "update 出院病人 set 出院日期='2013-03-02 25:00:00' where 姓名='李五'" << march << 1 << 2
        << QStringList{"1|内科|1000", "2|外科|500"};
    QTest::newRow("admitted on 30 February")
        << "update 待结病人 set 日期部分='2013-02-30 08:00:00' where 姓名='张四'" << february << 2
        << 0 << QStringList{"1|肺炎|1|0", "2|感冒|1|1234.5"};
    // 李五's stay of 5 days has no readable start: 李六's 57 days alone, and
    // the count beside the average is of the patients it covers.
    QTest::newRow("stay from 30 February")
        << "update 出院病人 set 日期部分='2013-02-30 08:00:00' where 姓名='李五'" << march << 1 << 3
        << QStringList{"1|内科|1|57", "2|外科|1|0"};
  }
  void textsAndImpossibleDatesCountForNothing() {
    QFETCH(QString, change);
    QFETCH(QDate, first);
    QFETCH(int, group);
    QFETCH(int, item);
    QFETCH(QStringList, rows);
    StatisticsWindow* w = open();
    QVERIFY(p->mainDb().exec(change));
    w->startDateBox()->setDate(first);
    QCOMPARE(run(w, group, item), rows);
  }

  // The rate is 100 × t ÷ (b × (d + 1)): b beds, t stay days of the patients
  // discharged in the range, d whole days from the first to the last day.
  // 内科 has 40 beds; 李五 stayed 5 days (out 3月2日), 李六 57 (out 3月3日);
  // 外科 has no beds and 李七 left on 3月4日.
  void bedUsage_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("same day") << QDate(2013, 3, 3) << QDate(2013, 3, 3)
                              << QStringList{"1|内科|40|142.50%"};  // 5700 ÷ 40
    QTest::newRow("one day") << QDate(2013, 3, 2) << QDate(2013, 3, 3)
                             << QStringList{"1|内科|40|77.50%"};  // 6200 ÷ 80
    QTest::newRow("ten days") << QDate(2013, 2, 23) << QDate(2013, 3, 5)
                              << QStringList{"1|内科|40|14.09%",  // 6200 ÷ 440
                                             "2|外科|请维护床位数|0"};
  }
  void bedUsage() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, rows);
    StatisticsWindow* w = open();
    w->startDateBox()->setDate(first);
    w->endDateBox()->setDate(last);
    QCOMPARE(run(w, 1, 4), rows);
  }

  void rankings() {
    StatisticsWindow* w = open();
    QCOMPARE(run(w, 2, 0), QStringList({"1|肺炎|1|0"}));
    w->startDateBox()->setDate(QDate(2012, 1, 1));
    QCOMPARE(run(w, 2, 0), QStringList({"1|肺炎|3|1000", "2|感冒|1|1234.5"}));
    QCOMPARE(run(w, 2, 1),
             QStringList({"1|内科|肺炎|3|1000", "2|内科|感冒|1|1234.5", "3|外科|骨折|2|1200"}));
  }

  // Settings entries and record entries are told apart by the in-patient
  // number; an empty number is a settings entry only.
  void operationLog() {
    StatisticsWindow* w = open();
    wb::Database& db = p->mainDb();
    db.exec(
        "insert into 操作日志 (CZSJ,ZYH,HZXM,CZSX,CZRY,CZNR,BZ) values "
        "('2013-03-02 09:10:11',NULL,'','系统设置','王医生','保存设置：科室设置','内科'),"
        "('2013-03-03 10:00:00','','','系统设置','王医生','删除设置：诊断名称—x','内科'),"
        "('2013-03-04 11:12:13','101','张三','保存病历','王医生','保存病历：入院记录','内科'),"
        "('2013-03-06 00:00:00','102','李四','保存病历','王医生','late','内科')");
    QCOMPARE(run(w, 3, 0),
             QStringList({"1|系统设置|保存设置：科室设置|王医生|内科|2013-03-02 09:10",
                          "2|系统设置|删除设置：诊断名称—x|王医生|内科|2013-03-03 10:00"}));
    QCOMPARE(run(w, 3, 1),
             QStringList({"1|张三|101|保存病历|保存病历：入院记录|王医生|内科|2013-03-04 11:12"}));
  }

  // A long list is read a block at a time as it is shown: every row keeps its
  // own entry and number across the blocks, the settings entries in between
  // left out.
  void longOperationLog() {
    StatisticsWindow* w = open();
    logRecordEntries(700, [](int n) {
      return QStringList{n % 3 ? QString::number(n) : QString(""), QString("第%1条").arg(n)};
    });
    const QStringList rows = run(w, 3, 1);
    QCOMPARE(rows.size(), 467);
    for (int r : {0, 255, 256, 466}) {
      const int n = r + r / 2 + 1;  // the r-th entry with a number
      QCOMPARE(
          rows.at(r),
          QString("%1|张三|%2|保存病历|第%2条|王医生|内科|2013-03-04 11:12").arg(r + 1).arg(n));
    }
    QVERIFY(w->grid()->isCellReadOnly(300, 4));
  }

  void patientLists() {
    StatisticsWindow* w = open();
    // States in pinyin order: 出院, 待结, 在院.
    QCOMPARE(
        run(w, 4, 0),
        QStringList({"1|出院|李六|女|60岁|肺炎|2013年1月5日|东街|王医生|内科|2013年3月3日|57|1000",
                     "2|待结|张四|女|5月|肺炎|2013年2月20日|东街|王医生|内科|||0",
                     "3|在院|张三|男|30岁|肺炎|2013年3月1日|东街|王医生|内科|||0"}));
    QCOMPARE(run(w, 4, 1).size(), 4);
    QCOMPARE(run(w, 4, 3), run(w, 4, 1));
    QCOMPARE(run(w, 4, 2).size(), 3);
    w->chooseStatistic(4, 4);
    QCOMPARE(run(w, 4, 4), QStringList());
    w->nameBox()->setText("zs");
    const QStringList found = run(w, 4, 4);
    QCOMPARE(found.size(), 2);
    // 待结 sorts before 在院.
    QVERIFY(found.at(0).contains("张四") && found.at(1).contains("张三"));
    // Initials typed in full width are the same letters.
    w->nameBox()->setText("ＺＳ");
    QCOMPARE(run(w, 4, 4), found);
    // A quote, a % and a _ are only text here.
    w->nameBox()->setText("z'");
    QCOMPARE(run(w, 4, 4), QStringList());
    p->mainDb().exec("update 在院病人 set 姓名检索='Z_S' where 姓名='张三'");
    w->nameBox()->setText("_");
    QCOMPARE(run(w, 4, 4).size(), 1);
    QVERIFY(run(w, 4, 4).first().contains("张三"));
    w->nameBox()->setText("%");
    QCOMPARE(run(w, 4, 4), QStringList());
    // A cost kept as a floating-point number shows in full.
    p->mainDb().exec("update 出院病人 set 费用=1e20 where 姓名='李六'");
    QVERIFY(run(w, 4, 0).first().endsWith("|100000000000000000000"));
    // Same-day stay: 0 days.
    w->startDateBox()->setDate(QDate(2013, 3, 4));
    app().currentDepartment = "外科";
    QCOMPARE(run(w, 4, 3),
             QStringList(
                 {"1|出院|李七|男|12小时|骨折|2013年3月4日|东街|孙医生|外科|2013年3月4日|0|500"}));
  }

  // A long result keeps its captions in view while it scrolls, and a column
  // is as wide as its usual texts: a 住院号 shows whole.
  void captionsStayAndColumnsFit() {
    StatisticsWindow* w = open();
    logRecordEntries(80, [](int n) {
      return QStringList{QString::number(2013010000 + n), "保存病历：入院记录"};
    });
    QCOMPARE(run(w, 3, 1).size(), 80);
    QTableView* view = w->grid()->view();
    const QModelIndex number = view->model()->index(0, 2);
    QCOMPARE(number.data().toString(), QStringLiteral("2013010001"));
    // The view draws a cell's text inside a margin on either side.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QString shown = view->fontMetrics().elidedText(
        "2013010001", Qt::ElideRight, view->visualRect(number).width() - 2 * margin);
    QCOMPARE(shown, QStringLiteral("2013010001"));
    QCOMPARE(w->grid()->columnWidth(1), 80);  // never narrower than its own width
    w->grid()->scrollToRow(80);
    QVERIFY(view->verticalScrollBar()->value() > 0);
    QVERIFY(view->horizontalHeader()->isVisible());
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("住院号"));
  }

  void charts() {
    StatisticsWindow* w = open();
    run(w, 2, 2);
    // One row per department row and per in-hospital patient, less the department itself.
    QCOMPARE(bars(w), QStringList({"内科=1", "外科=0"}));
    QCOMPARE(w->chart()->valueAxisMaximum(), 3.0);  // the largest is SL itself, 2
    run(w, 2, 3);
    QCOMPARE(bars(w), QStringList({"内科=0", "外科=500"}));
    QCOMPARE(w->chart()->valueAxisMaximum(), 510.0);
    run(w, 2, 4);
    QCOMPARE(bars(w), QStringList({"内科=1,0", "外科=1,0"}));
    w->startDateBox()->setDate(QDate(2012, 1, 1));
    run(w, 2, 5);
    const QStringList ages{"<10岁=1",   "10-20岁=1", "20-30岁=0", "30-40岁=1",
                           "40-50岁=0", "50-60岁=0", "≥60岁=1"};
    QCOMPARE(bars(w), ages);
    QCOMPARE(w->chart()->valueAxisMaximum(), 2.0);
    // Ages an older file holds in full-width digits fall in the same bands.
    QVERIFY(p->mainDb().exec("update 出院病人 set 年龄='６０岁' where 姓名='李六'"));
    QVERIFY(p->mainDb().exec("update 在院病人 set 年龄=' ３０岁' where 姓名='张三'"));
    run(w, 2, 5);
    QCOMPARE(bars(w), ages);
    // No rows: the seven labels stay with 0, the other charts show one empty category.
    w->startDateBox()->setDate(QDate(2014, 1, 1));
    w->endDateBox()->setDate(QDate(2014, 1, 2));
    run(w, 2, 5);
    QCOMPARE(bars(w).first(), QStringLiteral("<10岁=0"));
    QCOMPARE(w->chart()->valueAxisMaximum(), 1.0);
    run(w, 2, 3);
    QCOMPARE(bars(w), QStringList({"内科=0", "外科=0"}));
  }

  // Choosing a chart again leaves no bar of the earlier result in any series,
  // also when that result had the one category that a fresh chart shows.
  void chartChosenAgainIsEmpty() {
    StatisticsWindow* w = open();
    p->mainDb().exec("delete from 出院病人 where 科室='外科'");
    w->startDateBox()->setDate(QDate(2013, 1, 1));
    run(w, 2, 4);
    QCOMPARE(bars(w), QStringList({"内科=2,2"}));
    w->chooseStatistic(2, 4);
    QCOMPARE(bars(w), QStringList{"=0,0"});
  }

  // Departments and doctors in pinyin order, in the grids and the charts.
  void namesInPinyinOrder() {
    StatisticsWindow* w = open();
    for (const char* d : {"眼科", "急诊科", "骨科", "儿科"}) p->addDepartment(d);
    const Patient more[] = {
        {"在院", "周一", "眼科", "陈医生", "男", "3岁", "肺炎", "2013-03-02 08:00:00", nullptr, 0},
        {"在院", "吴二", "急诊科", "安医生", "男", "3岁", "肺炎", "2013-03-02 08:00:00", nullptr,
         0},
        {"在院", "郑三", "骨科", "陈医生", "男", "3岁", "肺炎", "2013-03-02 08:00:00", nullptr, 0},
        {"在院", "冯四", "儿科", "安医生", "男", "3岁", "肺炎", "2013-03-02 08:00:00", nullptr, 0},
    };
    for (const Patient& x : more) addPatient(x);
    const QStringList departments{"儿科", "骨科", "急诊科", "内科", "外科", "眼科"};
    auto columns = [](const QStringList& rows, int from, int count) {
      QStringList out;
      for (const QString& r : rows) out << r.split('|').mid(from, count).join('|');
      return out;
    };
    QCOMPARE(columns(run(w, 1, 0), 1, 1), departments);
    QCOMPARE(columns(run(w, 0, 0), 1, 2),
             QStringList({"儿科|安医生", "急诊科|安医生", "骨科|陈医生", "眼科|陈医生",
                          "外科|孙医生", "内科|王医生", "内科|赵医生"}));
    run(w, 2, 2);
    QStringList labels;
    for (const QString& bar : bars(w)) labels << bar.section('=', 0, 0);
    QCOMPARE(labels, departments);
  }

  // Damaged rows (no name, age, department or dates, text where numbers
  // belong) never stop a statistic: every one of the 22 runs to its end.
  void damagedRowsRunThrough() {
    StatisticsWindow* w = open();
    wb::Database& db = p->mainDb();
    db.transaction([&] {
      const qint64 id = db.nextNumber("病人");
      return db.exec(
          "INSERT INTO 在院病人 (编号,姓名,姓名检索,年龄,科室,主管医生,入院日期,日期部分,费用) "
          "VALUES (?,NULL,'ZS',NULL,NULL,NULL,'昨天','2013-03-02 08:00:00','abc')",
          {id});
    });
    db.exec(
        "insert into 出院病人 (编号,姓名,年龄,科室,入院日期,日期部分,出院日期,费用) values "
        "(900,'坏','岁','内科','x','2013-03-02 08:00:00','2013-03-03 09:00:00',NULL)");
    db.exec("update 科室 set 床位='很多' where 科室='内科'");
    db.exec("insert into 操作日志 (CZSJ,ZYH,CZNR) values ('2013-03-03 00:00:00','7',NULL)");
    w->nameBox()->setText("z");
    const int counts[5] = {3, 6, 6, 2, 5};
    for (int g = 0; g < 5; ++g)
      for (int i = 0; i < counts[g]; ++i) {
        w->chooseStatistic(g, i);
        w->OnStatisticsButtonClicked();
        if (g == 2 && i >= 2) QVERIFY(w->chart()->categoryCount() >= 1);
      }
    // The bed count that is no number asks for maintenance; the damaged
    // discharge still lists with its dates.
    QVERIFY(run(w, 1, 4).contains("1|内科|请维护床位数|0"));
    QVERIFY(run(w, 4, 3).join("\n").contains("|坏|"));
  }

  void withoutDatabaseNothingChanges() {
    StatisticsWindow* w = open();
    QVERIFY(!run(w, 1, 0).isEmpty());
    const QStringList before = gridRows(w);
    QFile::remove(p->mainPath());
    w->OnStatisticsButtonClicked();
    QCOMPARE(gridRows(w), before);
  }
};

QTEST_MAIN(TstAdminStatistics)
#include "tst_admin_statistics.moc"
