#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "chart/chart_canvas.h"
#include "chart/chart_geometry.h"
#include "chart/temperature_chart_window.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/database_access.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_selection.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using chart::TemperatureChartWindow;
using wb::GridUnit;
using wbtest::TestProgram;

namespace {

TemperatureChartWindow* win() { return temperatureChartWindow(); }
GridUnit* grid(const char* name) { return win()->unitAs<GridUnit>(QString::fromUtf8(name)); }
QPushButton* button(const char* name) {
  return win()->unitAs<QPushButton>(QString::fromUtf8(name));
}

// Types `text` into a cell through its editor, as the user does.
void type(GridUnit* g, int row, int column, const QString& text) {
  g->EditGridCell(row, column);
  if (auto* date = g->findChild<QDateEdit*>()) date->setDate(QDate::fromString(text, "yyyy-M-d"));
  else if (auto* list = g->findChild<QComboBox*>()) list->setCurrentText(text);
  else g->findChild<QLineEdit*>()->setText(text);
  g->CommitOpenEditor();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor goes
}

// The grid of a tab (0 temperatures, 1 other data, 2 events) and its buttons.
GridUnit* gridOf(int tab) {
  static const char* grids[] = {"体温表格", "数据表格", "事项表格"};
  return grid(grids[tab]);
}
QPushButton* op(const char* operation, int tab) {
  static const char* what[] = {"体温", "数据", "事项"};
  return button((QByteArray(operation) + what[tab] + "按钮").constData());
}

QStringList rowCells(GridUnit* g, int r) {
  QStringList t;
  for (int c = 0; c < g->columnCount(); ++c) t << g->GetGridCell(r, c);
  return t;
}

}  // namespace

class TstGridUnits : public QObject {
  Q_OBJECT

  std::unique_ptr<TestProgram> p;

  // 王医生's patient 张三 (100), admitted 2013-03-02 09:00, its chart open on
  // `tab`; `arrange` runs on the file before the program opens it.
  void open(int tab, const std::function<void(wb::Database&)>& arrange = {}) {
    p = std::make_unique<TestProgram>();
    wb::Database& db = p->mainDb();
    db.transaction([&] {
      const qint64 id = db.nextNumber("病人");
      return db.exec(
          "INSERT INTO 在院病人 (编号,姓名,姓名检索,住院号,主管医生,科室,床号,入院日期,出生日期) "
          "VALUES (?,'张三','ZS','100','王医生','内科','12','2013-03-02 09:00:00','1983年5月6日')",
          {id});
    });
    if (arrange) arrange(db);
    app().currentUserName = "王医生";
    app().currentDepartment = "内科";
    app().rightDrawTemperatureChart = true;
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    mainWindow()->patientTree()->setCurrentItem(mainWindow()->patientTree()->topLevelItem(0));
    OnPatientListPopupTemperatureChartSelected();
    win()->tabs()->setCurrentIndex(tab);
  }

  // The chart of 张三 with one stored temperature (编号 7, 37 at 上8 on
  // 2013-03-04) listed in its grid.
  GridUnit* openWithOneTemperatureListed() {
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温1,排序4) VALUES "
        "(7,'张三100','2013-3-4上8100','2013-03-04 00:00:00','上8','37',2)");
    GridUnit* g = grid("体温表格");
    button("浏览体温按钮")->click();
    return g;
  }

  QVariant db(const QString& sql, const QVariantList& values = {}) {
    return p->mainDb().scalar(sql, values);
  }
  int rows() { return db("SELECT count(*) FROM 体温单").toInt(); }
  // The database refuses every write to the chart (as a locked or full file would).
  void refuseChartWrites(bool refuse) {
    for (const char* what : {"INSERT", "UPDATE"}) {
      const QString name = QString("拒绝%1").arg(what);
      if (refuse)
        QVERIFY(p->mainDb().exec(QString("CREATE TRIGGER %1 BEFORE %2 ON 体温单 BEGIN SELECT "
                                         "RAISE(ABORT, 'refused'); END")
                                     .arg(name, what)));
      else QVERIFY(p->mainDb().exec(QString("DROP TRIGGER %1").arg(name)));
    }
  }
  QString last() { return p->dialogs().lastText(); }
  // On tab `tab`, enters one row (a temperature of 36.8, a weight of 60, an
  // operation) dated `date` (today when empty) and saves it, the message
  // answered.
  void enterAndSave(int tab, const QString& date = {}) {
    win()->tabs()->setCurrentIndex(tab);
    GridUnit* g = gridOf(tab);
    op("新增", tab)->click();
    if (!date.isEmpty()) g->SetGridCell(1, 1, date);
    if (tab == 0) g->SetGridCell(1, 4, "36.8");
    if (tab == 1) {
      type(g, 1, 3, "体重");
      g->SetGridCell(1, 4, "60");
    }
    if (tab == 2) type(g, 1, 3, "手术");
    p->dialogs().confirmOk();
    op("保存", tab)->click();
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  void temperatureAddProposesTheSlot_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("slot");
    QTest::newRow("02:59") << QTime(2, 59) << "下12";
    QTest::newRow("03:00") << QTime(3, 0) << "上4";
    QTest::newRow("18:59") << QTime(18, 59) << "下4";
    QTest::newRow("19:00") << QTime(19, 0) << "下8";
    QTest::newRow("23:00") << QTime(23, 0) << "下12";
  }
  void temperatureAddProposesTheSlot() {
    QFETCH(QTime, time);
    QFETCH(QString, slot);
    open(0);
    wb::clock::setFixed(QDateTime(QDate(2013, 5, 6), time));
    GridUnit* g = grid("体温表格");
    QCOMPARE(rowCells(g, 0), QStringList({"编号", "日期", "时刻", "体温类型", "体温", "降温后",
                                          "脉搏", "心率", "呼吸", "记录者"}));
    button("新增体温按钮")->click();
    button("新增体温按钮")->click();  // twice: still one new row
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(rowCells(g, 1),
             QStringList({"1", "2013-5-6", slot, "腋温", "", "", "", "", "", "王医生"}));
    QVERIFY(g->isCellReadOnly(1, 9));
    QVERIFY(!g->isCellReadOnly(1, 4));
    QCOMPARE(g->columnInputKind(1), GridUnit::DateInput);
    QCOMPARE(g->columnChoices(2), QStringList({"上4", "上8", "上12", "下4", "下8", "下12"}));
    QCOMPARE(g->columnChoices(3), QStringList({"腋温", "口温", "肛温"}));
    QVERIFY(button("保存体温按钮")->isEnabled() && button("取消体温按钮")->isEnabled());
    QVERIFY(!button("修改体温按钮")->isEnabled());
    button("取消体温按钮")->click();
    QCOMPARE(g->rowCount(), 1);
  }

  void temperatureSave() {
    open(0);
    GridUnit* g = grid("体温表格");
    // Nothing to save: nothing happens.
    button("保存体温按钮")->setEnabled(true);
    button("保存体温按钮")->click();
    QCOMPARE(rows(), 0);
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "37.2");
    g->SetGridCell(1, 5, "38");
    g->SetGridCell(1, 6, "80");
    g->SetGridCell(1, 8, "18'");     // a quote is stored as typed
    g->SetGridCell(1, 9, "李护士");  // not typed by the user: the logged-in user is written
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存成功"));
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(
        db("SELECT "
           "检索||'|'||时刻检索||'|'||日期||'|'||时刻||'|'||住院日数||'|'||ifnull(手术日数,'')||'|'"
           "||体温1||'|'||体温2||'|'||脉搏||'|'||呼吸||'|'||记录者||'|'||排序1||'|'||排序2||'|'||"
           "排序3||'|'||排序4 FROM 体温单")
            .toString(),
        QString(
            "张三100|2013-3-5上8100|2013-03-05 00:00:00|上8|4||37.2|38|80|18'|王医生|2013|3|5|2"));
    // The same slot again updates that row and keeps its day counts and the
    // cooled value the entry leaves empty; the temperature is replaced after
    // the question.
    p->mainDb().exec("UPDATE 体温单 SET 住院日数='X', 手术日数='Y'");
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "38.5");
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存成功"));
    QCOMPARE(rows(), 1);
    QCOMPARE(db("SELECT 体温1||住院日数||手术日数||体温2 FROM 体温单").toString(),
             QString("38.5XY38"));
    // A slot outside the six or an unreadable date is refused with the reason;
    // nothing is written and the typed row stays.
    for (const auto& [column, text] :
         QList<QPair<int, QString>>{{2, "中午"}, {1, "2013-2-30"}, {1, "昨天"}}) {
      button("新增体温按钮")->click();
      g->SetGridCell(1, column, text);
      g->SetGridCell(1, 4, "36.6");
      p->dialogs().confirmOk();
      button("保存体温按钮")->click();
      QVERIFY2(last().startsWith("患者张三（12床，住院号100）体温数据保存失败：第 1 行") &&
                   last().contains(text),
               qPrintable(last()));
      QCOMPARE(rows(), 1);
      QCOMPARE(g->rowCount(), 2);
      QCOMPARE(g->GetGridCell(1, column), text);
    }
  }

  // The plotted columns take numbers only (full-width digits as ASCII), and
  // only readings the chart's scale can show at their value: a temperature
  // from 25 ℃ (below 35 ℃ drawn with its arrow) to 42 ℃, a cooled one on the
  // scale, a pulse or heart rate from 20 to 180. The respiration stays free
  // text.
  void measurementsMustBeNumbers_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // null: refused
    QTest::addColumn<QString>("why");     // the refusal's reason
    const QString notANumber = "不是数字";
    const QString celsius = "超出体温单的刻度：应在 25～42 ℃ 之间";
    const QString cooled = "超出体温单的刻度：应在 34～42 ℃ 之间";
    const QString beats = "超出体温单的刻度：应在 20～180 次/分 之间";
    QTest::newRow("temperature with a letter") << 4 << "3x.5" << QString() << notANumber;
    QTest::newRow("temperature as a word") << 4 << "正常" << QString() << notANumber;
    QTest::newRow("cooled with a unit") << 5 << "37.5℃" << QString() << notANumber;
    QTest::newRow("pulse with a quote") << 6 << "80'" << QString() << notANumber;
    QTest::newRow("heart rate, two points") << 7 << "1.0.0" << QString() << notANumber;
    QTest::newRow("temperature, the point left out") << 4 << "386" << QString() << celsius;
    QTest::newRow("temperature above the scale") << 4 << "42.1" << QString() << celsius;
    QTest::newRow("temperature below any reading") << 4 << "24.9" << QString() << celsius;
    QTest::newRow("cooled below the scale") << 5 << "33.9" << QString() << cooled;
    QTest::newRow("cooled, a full stop first") << 5 << "。5" << QString() << cooled;
    QTest::newRow("pulse of twenty digits") << 6 << "99999999999999999999" << QString() << beats;
    QTest::newRow("pulse above the scale") << 6 << "181" << QString() << beats;
    QTest::newRow("heart rate below the scale") << 7 << "19" << QString() << beats;
    QTest::newRow("temperature at the top") << 4 << "42"
                                            << "42" << QString();
    QTest::newRow("low temperature, drawn with its arrow") << 4 << "25"
                                                           << "25" << QString();
    QTest::newRow("pulse at the bottom") << 6 << "20"
                                         << "20" << QString();
    QTest::newRow("full-width temperature") << 4 << "３７．５"
                                            << "37.5" << QString();
    QTest::newRow("full-width pulse, blanks") << 6 << "　８０ "
                                              << "80" << QString();
    QTest::newRow("empty") << 7 << ""
                           << "" << QString();
    QTest::newRow("respiration as a sign") << 8 << "机"
                                           << "机" << QString();
  }
  void measurementsMustBeNumbers() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, why);
    open(0);
    GridUnit* g = grid("体温表格");
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "36.8");
    g->SetGridCell(1, column, typed);
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    static const char* columns[] = {"", "", "", "", "体温1", "体温2", "脉搏", "心率", "呼吸"};
    if (stored.isNull()) {
      QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存失败：第 1 行“%1”中的“%2”%3")
                           .arg(g->GetGridCell(0, column), typed, why));
      QCOMPARE(rows(), 0);
      QCOMPARE(g->GetGridCell(1, column), typed);
      return;
    }
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存成功"));
    QCOMPARE(db(QString("SELECT %1 FROM 体温单").arg(columns[column])).toString(), stored);
    if (stored == "37.5") {
      // Drawn where 37.5 ℃ belongs: day 4 of the stay, 上8, at (342, 420).
      win()->tabs()->setCurrentIndex(3);
      QCOMPARE(win()->canvas()->picture().pixel(342, 420), qRgb(0, 0, 255));
    }
  }

  // Two patients share a 住院号 (the registry refuses only the same name and
  // number): each keeps its own reading in the same slot, through every grid.
  void patientsSharingAnInpatientNumberKeepTheirOwnRows() {
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温1,事项1,血压,排序4) VALUES "
        "(50,'李四100','2013-3-5上8100','2013-03-05 00:00:00','上8','39.9','入院','90/60',2)");
    GridUnit* g = grid("体温表格");
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "36.5");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    win()->tabs()->setCurrentIndex(1);
    button("新增数据按钮")->click();
    grid("数据表格")->SetGridCell(1, 3, "血压");
    grid("数据表格")->SetGridCell(1, 4, "120/80");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    win()->tabs()->setCurrentIndex(2);
    button("新增事项按钮")->click();
    type(grid("事项表格"), 1, 3, "手术");
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(last(), QString("患者 手术 数据保存成功"));
    QCOMPARE(rows(), 2);
    QCOMPARE(db("SELECT 体温1||'|'||事项1||'|'||血压 FROM 体温单 WHERE 编号=50").toString(),
             QString("39.9|入院|90/60"));
    QCOMPARE(db("SELECT 体温1||'|'||事项1||'|'||血压 FROM 体温单 WHERE 检索='张三100'").toString(),
             QString("36.5|手术|120/80"));
    // A listed row that changed hands meanwhile (a file restored by another
    // copy of the program) is not written over: the modify says so.
    win()->tabs()->setCurrentIndex(0);
    button("浏览体温按钮")->click();
    p->mainDb().exec("UPDATE 体温单 SET 检索='李四100' WHERE 检索='张三100'");
    g->setCurrentCell(1, 4);
    g->SetGridCell(1, 4, "40");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QVERIFY2(last().contains("体温数据修改失败") && last().contains("已不属于该患者"),
             qPrintable(last()));
    QCOMPARE(db("SELECT count(*) FROM 体温单 WHERE 体温1='40'").toInt(), 0);
    QCOMPARE(g->GetGridCell(1, 4), QString("40"));
  }

  // The slot is found by its date, however the date cell shows it: the add
  // default, the date editor's form, the listed form and a key written in
  // another form before all reach one row.
  void oneSlotIsOneRowWhateverTheDateForm() {
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,体温1,排序4) VALUES "
        "('张三100','2013-03-04下4100','2013-03-04 00:00:00','下4','37.0',4)");
    GridUnit* g = grid("体温表格");
    button("新增体温按钮")->click();  // 2013-3-5, 上8
    g->SetGridCell(1, 4, "36.5");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    button("新增体温按钮")->click();
    type(g, 1, 1, "2013-3-5");  // the date editor writes 2013-03-05
    QCOMPARE(g->GetGridCell(1, 1), QString("2013-03-05"));
    g->SetGridCell(1, 4, "36.7");
    g->SetGridCell(1, 6, "90");
    p->dialogs().confirmOk();  // replaces 36.5
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(rows(), 2);
    QCOMPARE(db("SELECT 体温1||'|'||脉搏||'|'||时刻检索 FROM 体温单 WHERE 时刻='上8'").toString(),
             QString("36.7|90|2013-3-5上8100"));
    // The other grids find the same row from a padded or listed date.
    win()->tabs()->setCurrentIndex(1);
    button("新增数据按钮")->click();
    GridUnit* data = grid("数据表格");
    data->SetGridCell(1, 1, "2013年3月5日");
    data->SetGridCell(1, 3, "体重");
    data->SetGridCell(1, 4, "60");
    button("新增数据按钮")->click();
    data->SetGridCell(2, 1, "2013-03-05");
    data->SetGridCell(2, 3, "血压");
    data->SetGridCell(2, 4, "120/80");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("患者 体重 血压 数据保存成功"));
    QCOMPARE(rows(), 2);
    // The day before, stored with a padded key, takes a reading into its row.
    win()->tabs()->setCurrentIndex(0);
    button("新增体温按钮")->click();
    g->SetGridCell(1, 1, "2013-3-4");
    g->SetGridCell(1, 2, "下4");
    g->SetGridCell(1, 4, "37.8");
    p->dialogs().confirmOk();  // replaces 37.0
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(rows(), 2);
    QCOMPARE(db("SELECT 体温1||'|'||时刻检索 FROM 体温单 WHERE 时刻='下4'").toString(),
             QString("37.8|2013-3-4下4100"));
    // 修改 of a listed row writes the key in the one form; moving a reading
    // onto a slot that has its own row is refused.
    button("浏览体温按钮")->click();
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->GetGridCell(2, 1), QString("2013年3月5日"));
    g->setCurrentCell(2, 4);
    g->SetGridCell(2, 4, "36.9");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(db("SELECT 体温1||'|'||时刻检索 FROM 体温单 WHERE 时刻='上8'").toString(),
             QString("36.9|2013-3-5上8100"));
    g->SetGridCell(2, 1, "2013年3月4日");
    g->SetGridCell(2, 2, "下4");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QVERIFY2(last().contains("体温数据修改失败") && last().contains("请修改那一行"),
             qPrintable(last()));
    QCOMPARE(db("SELECT count(*) FROM 体温单 WHERE 时刻='下4'").toInt(), 1);
  }

  // A file from before the slot had one key may hold two rows of one slot.
  // Nothing rewrites them behind the nurse's back: both are listed and each
  // can be corrected where it stands; a new reading goes to the newer row,
  // which is the one the chart shows.
  void twoStoredRowsOfOneSlot() {
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温类型,体温1,排序4) VALUES "
        "(5,'张三100','2013-03-05上8100','2013-03-05 00:00:00','上8','口温','38',2),"
        "(9,'张三100','2013年3月5日上8100','2013-03-05 00:00:00','上8','口温','39',2)");
    GridUnit* g = grid("体温表格");
    button("浏览体温按钮")->click();
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->GetGridCell(1, 0) + g->GetGridCell(2, 0), QString("59"));
    // The older row corrected in place.
    g->setCurrentCell(1, 4);
    type(g, 1, 4, "37.9");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 5 体温数据修改成功"));
    // A new reading of the slot, replacing the newer row's 39 (asked).
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "36.6");
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QVERIFY2(p->dialogs()
                 .texts()
                 .at(p->dialogs().texts().size() - 2)
                 .contains("2013年3月5日 上8 的体温：现为“39（口温）”"),
             qPrintable(p->dialogs().texts().join("|")));
    QCOMPARE(rows(), 2);
    QCOMPARE(
        db("SELECT group_concat(编号||':'||体温1, ' ') FROM (SELECT * FROM 体温单 ORDER BY 编号)")
            .toString(),
        QString("5:37.9 9:36.6"));
    win()->tabs()->setCurrentIndex(3);
    const QImage page = win()->canvas()->picture();
    // Day 4 of the stay, 上8: x 342; 36.6 ℃ at y 465, 37.9 ℃ at y 400.
    QCOMPARE(page.pixel(342, 465), qRgb(0, 0, 255));
    QVERIFY(page.pixel(342, 400) != qRgb(0, 0, 255));
  }

  void operationDaysCarryFromThePreviousDay_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("carried");
    QTest::newRow("3") << "3"
                       << "4";
    QTest::newRow("13") << "13"
                        << "14";
    QTest::newRow("14") << "14"
                        << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no row") << QString() << "";
  }
  void operationDaysCarryFromThePreviousDay() {
    QFETCH(QString, previous);
    QFETCH(QString, carried);
    open(0);
    if (!previous.isNull())
      p->mainDb().exec(
          "INSERT INTO 体温单 (检索,日期,手术日数) VALUES ('张三100','2013-03-04 00:00:00',?)",
          {previous});
    button("新增体温按钮")->click();
    grid("体温表格")->SetGridCell(1, 4, "36.8");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(db("SELECT ifnull(手术日数,'') FROM 体温单 WHERE 时刻 IS NOT NULL").toString(),
             carried);
    // The other grids carry the same way.
    win()->tabs()->setCurrentIndex(1);
    button("新增数据按钮")->click();
    grid("数据表格")->SetGridCell(1, 2, "下4");
    grid("数据表格")->SetGridCell(1, 3, "体重");
    grid("数据表格")->SetGridCell(1, 4, "60");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(db("SELECT ifnull(手术日数,'') FROM 体温单 WHERE 时刻='下4'").toString(), carried);
  }

  void temperatureBrowseModifyAndPulseCopy() {
    open(0);
    GridUnit* g = grid("体温表格");
    // Pulse copy: the cursor entering the 脉搏 column copies the new row's pulse.
    button("新增体温按钮")->click();
    QVERIFY(g->isCellReadOnly(1, 0) && g->isCellReadOnly(1, 9));
    g->SetGridCell(1, 6, "88");
    g->setCurrentCell(1, 6);
    QCOMPARE(g->GetGridCell(1, 7), QString("88"));
    button("取消体温按钮")->click();
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温1,体温类型,脉搏,心率,记录者,排序4) "
        "VALUES (7,'张三100','2013-3-5上8100','2013-03-05 00:00:00','上8','37','口温','80','96',"
        "'李护士',2)");
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,日期,时刻,事项1) VALUES (8,'张三100','2013-03-04 "
        "00:00:00','上4','入院')");
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,日期,时刻,体温1) VALUES (9,'张三100','2013-03-04 "
        "00:00:00','上8','36')");
    button("浏览体温按钮")->click();
    QCOMPARE(g->rowCount(), 3);  // the event-only row is not listed
    QCOMPARE(rowCells(g, 2),
             QStringList({"7", "2013年3月5日", "上8", "口温", "37", "", "80", "96", "", "李护士"}));
    QVERIFY(button("修改体温按钮")->isEnabled() && !button("保存体温按钮")->isEnabled());
    // A listed row's 编号 and recorder are not the nurse's to change; moving
    // into its 脉搏 copies nothing.
    QVERIFY(g->isCellReadOnly(2, 0) && g->isCellReadOnly(2, 9));
    QVERIFY(!g->isCellReadOnly(2, 4));
    g->setCurrentCell(2, 6);
    QCOMPARE(g->GetGridCell(2, 7), QString("96"));
    g->setCurrentCell(-1, -1);
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("操作错误！请选择需要修改的表格行。"));
    // The row's own 编号 names it, whatever its cell shows.
    g->setCurrentCell(2, 4);
    g->SetGridCell(2, 0, "9");
    type(g, 2, 4, "39");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 7 体温数据修改成功"));
    // The corrector joins the row's recorders.
    QCOMPARE(db("SELECT 时刻检索||'|'||日期||'|'||体温1||'|'||记录者 FROM 体温单 WHERE 编号=7")
                 .toString(),
             QString("2013-3-5上8100|2013-03-05 00:00:00|39|李护士、王医生"));
    QCOMPARE(g->GetGridCell(2, 9), QString("李护士、王医生"));
    QCOMPARE(db("SELECT 体温1 FROM 体温单 WHERE 编号=9").toString(), QString("36"));
    // A value that is not a number is refused; the typed value stays.
    type(g, 2, 6, "8o");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 7 体温数据修改失败：第 2 "
                             "行“脉搏”中的“8o”不是数字"));
    QCOMPARE(db("SELECT 脉搏 FROM 体温单 WHERE 编号=7").toString(), QString("80"));
    QCOMPARE(g->GetGridCell(2, 6), QString("8o"));
    // Choosing the tab again empties the grid.
    win()->tabs()->setCurrentIndex(3);
    win()->tabs()->setCurrentIndex(0);
    QCOMPARE(g->rowCount(), 1);
  }

  void otherData() {
    open(1);
    GridUnit* g = grid("数据表格");
    QCOMPARE(rowCells(g, 0),
             QStringList({"编号", "日期", "时刻", "项目名称", "项目数值", "记录者"}));
    button("新增数据按钮")->click();
    button("新增数据按钮")->click();  // add collects rows
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->columnChoices(3), QStringList({"血压", "总入量", "大便次数", "小便量", "其他排除量",
                                               "体重", "药物过敏", "其他"}));
    QCOMPARE(rowCells(g, 2), QStringList({"2", "2013-3-5", "上8", "", "", "王医生"}));
    QVERIFY(g->isCellReadOnly(2, 0) && g->isCellReadOnly(2, 5));
    g->SetGridCell(1, 3, "血压");
    g->SetGridCell(1, 4, "120/80");
    g->SetGridCell(2, 3, "体重");
    g->SetGridCell(2, 4, "60");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("患者 血压 体重 数据保存成功"));
    QCOMPARE(rows(), 1);
    // 住院日数 without the added day: admitted 09:00 on the 2nd, row of the 5th.
    QCOMPARE(db("SELECT 血压||'|'||体重||'|'||住院日数||'|'||日期||'|'||ifnull(排序4,'none') FROM "
                "体温单")
                 .toString(),
             QString("120/80|60|2|2013-03-05 00:00:00|none"));
    // Mapped items are saved; an item the list does not offer (another
    // column's name, a typed text) is a failed row that stays as typed.
    button("新增数据按钮")->click();
    g->SetGridCell(1, 3, "小便量");
    g->SetGridCell(1, 4, "3");
    button("新增数据按钮")->click();
    g->SetGridCell(2, 3, "体温1");
    g->SetGridCell(2, 4, "41");
    button("新增数据按钮")->click();
    g->SetGridCell(3, 3, "其他");
    g->SetGridCell(3, 4, "腹胀");
    button("新增数据按钮")->click();
    g->SetGridCell(4, 3, "记录者='x',检索");
    g->SetGridCell(4, 4, "1");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("患者 小便量 其他 数据保存成功\n未保存：第 2 行的项目“体温1”不是可选的"
                             "项目；第 4 行的项目“记录者='x',检索”不是可选的项目"));
    QCOMPARE(db("SELECT 小便次数||'|'||扩展1||'|'||ifnull(扩展名称1,'-')||'|'||检索||'|'||"
                "ifnull(体温1,'-') FROM 体温单")
                 .toString(),
             QString("3|腹胀|-|张三100|-"));
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(rowCells(g, 1), QStringList({"1", "2013-3-5", "上8", "体温1", "41", "王医生"}));
    QCOMPARE(rowCells(g, 2),
             QStringList({"2", "2013-3-5", "上8", "记录者='x',检索", "1", "王医生"}));
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("患者张三（12床，住院号100） 数据保存失败：第 1 行的项目“体温1”不是"
                             "可选的项目；第 2 行的项目“记录者='x',检索”不是可选的项目"));
    QCOMPARE(g->rowCount(), 3);
    button("取消数据按钮")->click();
    // Two rows for one item of one slot: refused, nothing written.
    button("新增数据按钮")->click();
    g->SetGridCell(1, 3, "体重");
    g->SetGridCell(1, 4, "61");
    button("新增数据按钮")->click();
    g->SetGridCell(2, 3, "体重");
    g->SetGridCell(2, 4, "62");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("所添加项目中第 1 行“体重”和第 2 行“体重”要写入同一时刻的同一栏，"
                             "请只保留其中一行后再保存"));
    QCOMPARE(db("SELECT 体重 FROM 体温单").toString(), QString("60"));
    button("取消数据按钮")->click();
    // Dates compared as dates: 2013-03-05 is the day of 2013-3-5; another day is not.
    button("新增数据按钮")->click();
    button("新增数据按钮")->click();
    g->SetGridCell(2, 1, "2013-03-05");
    g->SetGridCell(2, 2, "下4");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("所添加项目的时刻必须一致，若一定要改请单个添加"));
    button("取消数据按钮")->click();
    button("新增数据按钮")->click();
    button("新增数据按钮")->click();
    g->SetGridCell(2, 1, "2013-3-6");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("所添加项目的日期必须一致，若一定要改请单个添加"));
    QCOMPARE(g->rowCount(), 3);
    button("取消数据按钮")->click();
    // Browse lists every row; modify writes the listed columns back.
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,日期,时刻,体温1,呼吸) VALUES ('张三100','2013-03-06 "
        "00:00:00','上4','37','20')");
    button("浏览数据按钮")->click();
    QCOMPARE(g->columnCount(), 11);
    QCOMPARE(g->fixedColumnCount(), 3);
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(rowCells(g, 1),
             QStringList({db("SELECT 编号 FROM 体温单 WHERE 时刻='上8'").toString(), "2013年3月5日",
                          "上8", "120/80", "", "", "3", "", "60", "", "  腹胀"}));
    QVERIFY(g->isCellReadOnly(1, 0));
    g->setCurrentCell(2, 3);
    type(g, 2, 3, "130/85");
    p->dialogs().confirmOk();
    button("修改数据按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 %1 数据修改成功")
                         .arg(db("SELECT 编号 FROM 体温单 WHERE 时刻='上4'").toString()));
    QCOMPARE(db("SELECT 血压||'|'||呼吸 FROM 体温单 WHERE 时刻='上4'").toString(),
             QString("130/85|20"));
    // Add after browse starts over in the entry layout.
    button("新增数据按钮")->click();
    QCOMPARE(g->columnCount(), 6);
    QCOMPARE(g->rowCount(), 2);
  }

  void events() {
    open(2);
    GridUnit* g = grid("事项表格");
    button("新增事项按钮")->click();
    QCOMPARE(rowCells(g, 1), QStringList({"1", "2013-3-5", "上8", "", "八时七分", "1", "王医生"}));
    QVERIFY(g->isCellReadOnly(1, 5) && g->isCellReadOnly(1, 6));
    // The user chooses 拒测: the event goes to the second pair; editing the time keeps it.
    type(g, 1, 3, "拒测");
    QCOMPARE(g->GetGridCell(1, 5), QString("2"));
    type(g, 1, 4, "九时");
    QCOMPARE(g->GetGridCell(1, 5), QString("2"));
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(last(), QString("患者 拒测 数据保存成功"));
    QCOMPARE(db("SELECT 事项2||'|'||事项时间2||'|'||ifnull(事项1,'-') FROM 体温单").toString(),
             QString("拒测|九时|-"));
    // Two rows entered together: each takes its own pair of columns; two
    // that would write the same pair of one slot are refused, nothing written.
    button("新增事项按钮")->click();
    button("新增事项按钮")->click();
    type(g, 1, 3, "入院");
    type(g, 2, 3, "外出");
    QCOMPARE(g->GetGridCell(1, 5), QString("1"));
    QCOMPARE(g->GetGridCell(2, 5), QString("2"));
    type(g, 2, 3, "手术");
    QCOMPARE(g->GetGridCell(2, 5), QString("1"));
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(last(), QString("所添加项目中第 1 行“入院”和第 2 行“手术”要写入同一时刻的同一栏，"
                             "请只保留其中一行后再保存"));
    QCOMPARE(db("SELECT ifnull(事项1,'-')||'|'||事项2 FROM 体温单").toString(), QString("-|拒测"));
    QCOMPARE(g->rowCount(), 3);
    // 请假 over the stored 拒测: asked first, naming it and its recorder.
    type(g, 1, 3, "请假");
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(p->dialogs().texts().at(p->dialogs().texts().size() - 2),
             QString("患者张三（12床，住院号100）的体温单该时刻已存有数值，这次没有保存。\n"
                     "体温单不记入操作日志，不知是何时保存的；各项的记录者见下。\n"
                     "按“确定”将替换现存的1项：\n"
                     "    2013年3月5日 上8 的事项：现为“拒测（九时）”（记录者：王医生），"
                     "将改为“请假（八时七分）”\n"
                     "按“确定”用您的版本替换它；按“取消”不保存，您输入的内容仍留在屏幕上。"));
    QCOMPARE(last(), QString("患者 请假 手术 数据保存成功"));
    QCOMPARE(db("SELECT 事项1||'|'||事项2 FROM 体温单").toString(), QString("手术|请假"));
    QCOMPARE(g->rowCount(), 1);
    // Events of a slot that holds temperatures leave them alone.
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,体温1,记录者) VALUES "
        "('张三100','2013-3-5下4100','2013-03-05 00:00:00','下4','37','李护士')");
    button("新增事项按钮")->click();
    g->SetGridCell(1, 2, "下4");
    type(g, 1, 3, "转入");
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(db("SELECT 体温1||'|'||事项1||'|'||记录者 FROM 体温单 WHERE 时刻='下4'").toString(),
             QString("37|转入|李护士、王医生"));
    // Browse: a row with two events gives two grid rows with the same 编号.
    button("浏览事项按钮")->click();
    QCOMPARE(g->rowCount(), 4);
    const QString id = db("SELECT 编号 FROM 体温单 WHERE 时刻='上8'").toString();
    QCOMPARE(rowCells(g, 1),
             QStringList({id, "2013年3月5日", "上8", "手术", "八时七分", "1", "王医生"}));
    QCOMPARE(rowCells(g, 2),
             QStringList({id, "2013年3月5日", "上8", "请假", "八时七分", "2", "王医生"}));
    QCOMPARE(g->columnChoices(3).size(), 9);
    QVERIFY(g->isCellReadOnly(1, 0) && g->isCellReadOnly(1, 6) && !g->isCellReadOnly(1, 5));
    // A listed row's event takes the pair it belongs in.
    type(g, 2, 3, "出院");
    QCOMPARE(g->GetGridCell(2, 5), QString("1"));
    // Modify of a row typed as 3 moves its text into the extra item; the
    // event it was listed as is gone from its pair.
    g->setCurrentCell(3, 3);
    g->SetGridCell(3, 5, "3");
    g->SetGridCell(3, 3, "腹围");
    g->SetGridCell(3, 4, "80");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 %1 事项数据修改成功")
                         .arg(db("SELECT 编号 FROM 体温单 WHERE 时刻='下4'").toString()));
    QCOMPARE(db("SELECT 扩展名称1||'|'||扩展1||'|'||事项1 FROM 体温单 WHERE 时刻='下4'").toString(),
             QString("腹围|80|"));
  }

  // A second nurse's entry into a stored slot keeps every stored value it
  // leaves empty and replaces one only after a question naming the value and
  // who recorded it; a value changed while the question was open is asked
  // about again. The row's 记录者 names every nurse whose values it holds.
  void aSecondEntryKeepsWhatItLeavesEmptyAndAsksBeforeReplacing() {
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,体温类型,体温1,脉搏,心率,记录者,排序4) VALUES "
        "('张三100','2013-3-5上8100','2013-03-05 00:00:00','上8','口温','38.6','98','98','李护士',"
        "2)");
    auto stored = [&] {
      return db("SELECT "
                "体温类型||'|'||体温1||'|'||脉搏||'|'||心率||'|'||ifnull(呼吸,'')||'|'||记录者 "
                "FROM 体温单")
          .toString();
    };
    GridUnit* g = grid("体温表格");
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "37.2");
    g->SetGridCell(1, 6, "90");
    // Enter alone replaces nothing.
    p->dialogs().pressEnter();
    button("保存体温按钮")->click();
    QCOMPARE(last(),
             QString("患者张三（12床，住院号100）的体温单该时刻已存有数值，这次没有保存。\n"
                     "体温单不记入操作日志，不知是何时保存的；各项的记录者见下。\n"
                     "按“确定”将替换现存的2项：\n"
                     "    2013年3月5日 上8 的体温：现为“38.6（口温）”（记录者：李护士），"
                     "将改为“37.2（腋温）”\n"
                     "    2013年3月5日 上8 的脉搏：现为“98”（记录者：李护士），将改为“90”\n"
                     "按“确定”用您的版本替换它；按“取消”不保存，您输入的内容仍留在屏幕上。"));
    QCOMPARE(stored(), QString("口温|38.6|98|98||李护士"));
    QCOMPARE(g->GetGridCell(1, 4), QString("37.2"));
    // Another computer stores 39.0 while the question is open: 确定 then
    // writes nothing and asks about 39.0.
    p->dialogs().modal("ReplaceQuestionDialog", [&](QDialog* d) {
      p->mainDb().exec("UPDATE 体温单 SET 体温1='39.0', 记录者='赵护士'");
      d->findChild<QPushButton*>("确定按钮")->click();
    });
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    const QStringList asked = p->dialogs().texts();
    QVERIFY2(asked.at(asked.size() - 2)
                 .contains("2013年3月5日 上8 的体温：现为“39.0（口温）”（记录者：赵护士）"),
             qPrintable(asked.at(asked.size() - 2)));
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存成功"));
    QCOMPARE(stored(), QString("腋温|37.2|90|98||赵护士、王医生"));
    // The respiration alone: nothing asked, every reading kept.
    app().currentUserName = "钱护士";
    button("新增体温按钮")->click();
    g->SetGridCell(1, 8, "20");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存成功"));
    QCOMPARE(stored(), QString("腋温|37.2|90|98|20|赵护士、王医生、钱护士"));
    QCOMPARE(rows(), 1);
  }

  // A correction writes only the cells this user changed: another
  // computer's change of the same row since the list was read stays, and one
  // of the same cell is replaced only after the question.
  void aCorrectionWritesOnlyWhatThisUserChanged() {
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温类型,体温1,脉搏,记录者,排序4) VALUES "
        "(7,'张三100','2013-3-4上8100','2013-03-04 00:00:00','上8','口温','37','80','李护士',2)");
    auto stored = [&] {
      return db("SELECT 体温1||'|'||脉搏||'|'||记录者 FROM 体温单 WHERE 编号=7").toString();
    };
    GridUnit* g = grid("体温表格");
    button("浏览体温按钮")->click();
    p->mainDb().exec("UPDATE 体温单 SET 脉搏='88', 记录者='赵护士'");
    g->setCurrentCell(1, 4);
    type(g, 1, 4, "38");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 7 体温数据修改成功"));
    QCOMPARE(stored(), QString("38|88|赵护士、王医生"));
    // Another computer changed the temperature meanwhile too: asked, with who
    // recorded the row and what is stored now; 取消, and Enter alone, write nothing.
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell("exec UPDATE 体温单 SET 体温1='39.2'"));
    type(g, 1, 4, "38.5");
    for (const bool enter : {false, true}) {
      if (enter) p->dialogs().pressEnter();
      else p->dialogs().confirmCancel();
      button("修改体温按钮")->click();
      QCOMPARE(
          last(),
          QString("患者 张三（12床，住院号100） 编号为 7 "
                  "体温数据在您打开之后已被其他用户修改并保存，这次没有保存。\n"
                  "这一行的记录者为【赵护士、王医生】；体温单不记入操作日志，不知是何时保存的。\n"
                  "按“确定”将替换现存的1项：\n"
                  "    体温：现为“39.2”，将改为“38.5”\n"
                  "按“确定”用您的版本替换它；按“取消”不保存，您输入的内容仍留在屏幕上。"));
      QCOMPARE(stored(), QString("39.2|88|赵护士、王医生"));
      QCOMPARE(g->GetGridCell(1, 4), QString("38.5"));
    }
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 7 体温数据修改成功"));
    QCOMPARE(stored(), QString("38.5|88|赵护士、王医生"));
  }

  // Nothing is written for a patient whose row the file no longer holds
  // (deleted on another computer, or the file replaced by one where the
  // loaded 编号 is another patient): every grid says so and keeps its rows.
  void nothingIsWrittenForAPatientNoLongerThere_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("deleted") << "DELETE FROM 在院病人";
    QTest::newRow("another patient under its number")
        << "UPDATE 在院病人 SET 姓名='李四',住院号='101',入院日期='2014-01-01 08:00:00'";
  }
  void nothingIsWrittenForAPatientNoLongerThere() {
    QFETCH(QString, change);
    GridUnit* g = openWithOneTemperatureListed();
    QVERIFY(p->mainDb().exec(change));
    g->setCurrentCell(1, 4);
    type(g, 1, 4, "38");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    // Named with bed and number, and how to keep what was typed: it stays.
    const QString gone =
        "\n此患者已不存在（已被删除）。\n您输入的内容仍在表格中，请抄下要保留的内容。";
    QCOMPARE(last(), "患者 张三（12床，住院号100） 编号为 7 体温数据修改失败" + gone);
    QCOMPARE(g->GetGridCell(1, 4), QString("38"));
    enterAndSave(0);
    QCOMPARE(last(), "患者张三（12床，住院号100）体温数据保存失败" + gone);
    QCOMPARE(g->rowCount(), 2);
    enterAndSave(1);
    QCOMPARE(last(), "患者张三（12床，住院号100） 体重 数据保存失败" + gone);
    QCOMPARE(grid("数据表格")->GetGridCell(1, 4), QString("60"));
    enterAndSave(2);
    QCOMPARE(last(), "患者张三（12床，住院号100） 手术 数据保存失败" + gone);
    QCOMPARE(grid("事项表格")->rowCount(), 2);
    QCOMPARE(rows(), 1);
    QCOMPARE(db("SELECT 体温1||ifnull(体重,'-')||ifnull(事项1,'-') FROM 体温单").toString(),
             QString("37--"));
  }

  // Another computer moved the patient to another state, gave them another
  // number (or name and number) or transferred them while the chart was open:
  // a correction and each kind of entry are written under the patient as
  // stored now. Each write that found them moved says so, each time (a move,
  // a return, the same move again), naming them as the values are stored now,
  // and the list then shows them where they lie; a patient transferred to
  // another department leaves it.
  void chartSavesFollowTheirPatient_data() {
    // Before each write (a correction of the listed row, then an entry of a
    // temperature, a weight and an operation): what the other computer does
    // (%1 is the patient's 编号), and the notice after it.
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QString>("key");     // the patient's key at the end
    QTest::addColumn<QString>("listed");  // the list they are chosen in at the end; empty: none
    const QString zs = "张三（12床，住院号100）";
    QTest::newRow("moved, back, moved again")
        << QStringList{"move %1 在院 待结", "move %1 待结 在院", "move %1 在院 待结", ""}
        << QStringList{zs + "已转为待结，患者 " + zs + " 编号为 7 体温数据修改成功。",
                       zs + "已回到在院，患者" + zs + "体温数据保存成功。",
                       zs + "已转为待结，患者 体重 数据保存成功。", "患者 手术 数据保存成功"}
        << "张三100"
        << "待结";
    QTest::newRow("new number")
        << QStringList{"exec UPDATE 在院病人 SET 住院号='900' WHERE 编号=%1;UPDATE 体温单 SET "
                       "检索='张三900'",
                       "", "", ""}
        << QStringList{zs + "住院号已改为900，患者 张三（12床，住院号900） 编号为 7 体温数据修改成功。",
                       "患者张三（12床，住院号900）体温数据保存成功", "患者 体重 数据保存成功",
                       "患者 手术 数据保存成功"}
        << "张三900"
        << "在院";
    QTest::newRow("new name and number in one edit")
        << QStringList{"", "", "",
                       "exec UPDATE 在院病人 SET 姓名='张叁',住院号='900' WHERE 编号=%1;"
                       "UPDATE 体温单 SET 检索='张叁900'"}
        << QStringList{"患者 " + zs + " 编号为 7 体温数据修改成功",
                       "患者" + zs + "体温数据保存成功", "患者 体重 数据保存成功",
                       zs + "姓名已改为张叁，住院号已改为900，患者 手术 数据保存成功。"}
        << "张叁900"
        << "在院";
    QTest::newRow("transferred")
        << QStringList{"", "exec UPDATE 在院病人 SET 科室='外科' WHERE 编号=%1"}
        << QStringList{"患者 " + zs + " 编号为 7 体温数据修改成功",
                       zs + "已转到外科，患者" + zs + "体温数据保存成功，已从列表中移除。"}
        << "张三100"
        << "";
  }
  void chartSavesFollowTheirPatient() {
    QFETCH(QStringList, meanwhile);
    QFETCH(QStringList, notices);
    QFETCH(QString, key);
    QFETCH(QString, listed);
    GridUnit* g = openWithOneTemperatureListed();
    const qint64 patient = LoadedPatientId();
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    for (int step = 0; step < meanwhile.size(); ++step) {
      if (!meanwhile[step].isEmpty()) QVERIFY(other.tell(meanwhile[step].arg(patient)));
      if (step == 0) {
        g->setCurrentCell(1, 4);
        type(g, 1, 4, "38");
        p->dialogs().confirmOk();
        button("修改体温按钮")->click();
      } else {
        enterAndSave(step - 1);
      }
      QCOMPARE(last(), notices[step]);
      // The nurse stays on her grid while the list catches up.
      if (!notices[step].endsWith("已从列表中移除。"))
        QCOMPARE(win()->tabs()->currentIndex(), qMax(0, step - 1));
    }
    // Today's values share a row, under the patient's key as stored now.
    QCOMPARE(db("SELECT count(*) FROM 体温单 WHERE 检索=?", {key}).toInt(), 2);
    QCOMPARE(rows(), 2);
    QCOMPARE(db("SELECT 体温1 FROM 体温单 WHERE 编号=7").toString(), QString("38"));
    QCOMPARE(db("SELECT count(*) FROM 体温单 WHERE 体温1='36.8' AND 时刻检索 LIKE ?",
                {"%" + key.right(3)})
                 .toInt(),
             1);
    QTreeWidget* tree = mainWindow()->patientTree();
    if (listed.isEmpty()) {
      // Another department's patient: the list and the chart show nobody.
      QCOMPARE(LoadedPatientId(), 0);
      QCOMPARE(tree->currentItem(), nullptr);
      QCOMPARE(tree->topLevelItemCount(), 0);
      QCOMPARE(win()->tabs()->currentIndex(), 3);
      return;
    }
    QCOMPARE(app().patientStatus, listed);
    QCOMPARE(LoadedPatientId(), patient);
    QVERIFY(tree->currentItem());
    QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toLongLong(), patient);
    QCOMPARE(app().patientName + app().patientInpatientNo, key);
    // The chart goes on with them: their temperatures are listed.
    win()->tabs()->setCurrentIndex(0);
    button("浏览体温按钮")->click();
    QCOMPARE(grid("体温表格")->rowCount(), 3);
  }

  // Chosen after another computer moved them, the patient leaves the list and
  // the chart shows nobody: an entry then stores nothing, and says so.
  void aPatientMovedAwayLeavesListAndChart() {
    open(0);
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell(QString("move %1 在院 待结").arg(LoadedPatientId())));
    p->dialogs().confirmOk();
    OpenSelectedPatient(1);
    QCOMPARE(last(), QString("张三（12床，住院号100）已转为待结，已从列表中移除。"));
    QCOMPARE(mainWindow()->patientTree()->topLevelItemCount(), 0);
    QCOMPARE(mainWindow()->patientTree()->currentItem(), nullptr);
    QVERIFY(temperatureChartWindow());
    enterAndSave(0);
    QCOMPARE(last(), QString("患者体温数据保存失败：没有选中患者"));
    QCOMPARE(rows(), 0);
  }

  // An edited event is stored in the pair its item belongs to and leaves its
  // old pair empty; an edited 手术 counts as an operation; an event that
  // would land in a pair another event holds, or in the extra item where its
  // value alone is stored, is refused.
  void anEditedEventMovesToTheFieldOfItsItem() {
    open(2);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,日期,时刻,事项1,事项时间1,事项2,事项时间2,扩展1,记录者,"
        "排序4) VALUES (5,'张三100','2013-03-03 00:00:00','上8','入院','八时',NULL,NULL,NULL,"
        "'李护士',2),"
        "(6,'张三100','2013-03-04 00:00:00','下4',NULL,NULL,'拒测','十六时',NULL,'李护士',4),"
        "(8,'张三100','2013-03-04 00:00:00','下8','转入','二十时','外出','二十时','腹胀','李护士',"
        "5)");
    auto pairs = [&](int id) {
      return db("SELECT "
                "ifnull(事项1,'-')||'|'||ifnull(事项时间1,'-')||'|'||ifnull(事项2,'-')||'|'||"
                "ifnull(事项时间2,'-') FROM 体温单 WHERE 编号=?",
                {id})
          .toString();
    };
    GridUnit* g = grid("事项表格");
    button("浏览事项按钮")->click();
    QCOMPARE(g->rowCount(), 5);
    // 入院 to 请假 and back.
    g->setCurrentCell(1, 3);
    type(g, 1, 3, "请假");
    QCOMPARE(g->GetGridCell(1, 5), QString("2"));
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 5 事项数据修改成功"));
    QCOMPARE(pairs(5), QString("||请假|八时"));
    type(g, 1, 3, "入院");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(pairs(5), QString("入院|八时||"));
    // 拒测 to 手术: an operation on day 3 of the stay, counted on the chart.
    g->setCurrentCell(2, 3);
    type(g, 2, 3, "手术");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(pairs(6), QString("手术|十六时||"));
    // 外出 to 手术 where 转入 holds the first pair: refused, nothing changed.
    g->setCurrentCell(4, 3);
    type(g, 4, 3, "手术");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(
        last(),
        QString("患者 张三（12床，住院号100） 编号为 8 事项数据修改失败：该时刻的这一栏已有“转入”，"
                "一栏只能写一项"));
    QCOMPARE(pairs(8), QString("转入|二十时|外出|二十时"));
    QCOMPARE(g->GetGridCell(4, 3), QString("手术"));
    // The same row as an extra item (a name that is no event, typed 3), whose
    // value 腹胀 is stored without a name: refused, the value kept.
    type(g, 4, 3, "腹围");
    type(g, 4, 5, "3");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(
        last(),
        QString("患者 张三（12床，住院号100） 编号为 8 事项数据修改失败：该时刻的这一栏已有“腹胀”，"
                "一栏只能写一项"));
    QCOMPARE(db("SELECT ifnull(扩展名称1,'-')||'|'||扩展1 FROM 体温单 WHERE 编号=8").toString(),
             QString("-|腹胀"));
    QCOMPARE(pairs(8), QString("转入|二十时|外出|二十时"));
    win()->tabs()->setCurrentIndex(3);
    QStringList daysAfter;
    for (const chart::DrawnText& d : win()->canvas()->drawnTexts())
      if (d.at.y() == 128 && d.text != "手术日数") daysAfter << d.text;
    QCOMPARE(daysAfter, QStringList({"手术", "1", "2", "3", "4"}));
  }

  // A correction of an event in its own pair compares the cell it left alone
  // with what is stored, not with the cleaned-up form a write would give it:
  // a second correction of the row asks no question and writes both.
  void aSecondCorrectionOfAnEventFindsItsUntouchedCellAsStored() {
    open(2);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,日期,时刻,事项1,事项时间1,记录者,排序4) VALUES "
        "(5,'张三100','2013-03-03 00:00:00','上8','入院','１０：３０','李护士',2)");
    auto pair = [&] {
      return db("SELECT 事项1||'|'||事项时间1 FROM 体温单 WHERE 编号=5").toString();
    };
    GridUnit* g = grid("事项表格");
    button("浏览事项按钮")->click();
    g->setCurrentCell(1, 3);
    type(g, 1, 3, "转入");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 5 事项数据修改成功"));
    QCOMPARE(pair(), QString("转入|１０：３０"));
    const qsizetype asked = p->dialogs().texts().size();
    type(g, 1, 4, "十时");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(p->dialogs().texts().size(), asked + 1);
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 5 事项数据修改成功"));
    QCOMPARE(pair(), QString("转入|十时"));
  }

  // An event's type follows its item, listed or new: a type that would
  // store it in another pair (a 手术 below 35 ℃, out of the operation count)
  // is refused and nothing changes. Type 3 is the extra item's pair, which
  // takes a name that is no event of the list.
  void anEventsTypeFollowsItsItem_data() {
    QTest::addColumn<int>("row");  // the listed row, 0 for a new one
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    const QString kept = "手术|十时|||| / ||||外出|十六时";
    QTest::newRow("listed 手术 as 2")
        << 1 << ""
        << "2"
        << "患者 张三（12床，住院号100） 编号为 7 事项数据修改失败：“手术”的事项类型是1，不能是“2”"
        << kept;
    QTest::newRow("listed 手术 as 3")
        << 1 << ""
        << "3"
        << "患者 张三（12床，住院号100） 编号为 7 事项数据修改失败：“手术”的事项类型是1，不能是“3”"
        << kept;
    QTest::newRow("listed 外出 as 1")
        << 2 << ""
        << "1"
        << "患者 张三（12床，住院号100） 编号为 8 事项数据修改失败：“外出”的事项类型是2，不能是“1”"
        << kept;
    QTest::newRow("listed, a name that is no event, as 3")
        << 1 << "腹围"
        << "3"
        << "患者 张三（12床，住院号100） 编号为 7 事项数据修改成功"
        << "||腹围|十时|| / ||||外出|十六时";
    QTest::newRow("new 手术 as 2")
        << 0 << "手术"
        << "2"
        << "患者张三（12床，住院号100） 数据保存失败：第 1 行“手术”的事项类型是1，不能是“2”"
        << kept;
  }
  void anEventsTypeFollowsItsItem() {
    QFETCH(int, row);
    QFETCH(QString, event);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    open(2);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,日期,时刻,事项1,事项时间1,事项2,事项时间2,记录者,排序4) "
        "VALUES (7,'张三100','2013-03-03 00:00:00','上8','手术','十时',NULL,NULL,'李护士',2),"
        "(8,'张三100','2013-03-04 00:00:00','下4',NULL,NULL,'外出','十六时','李护士',4)");
    GridUnit* g = grid("事项表格");
    if (row > 0) {
      button("浏览事项按钮")->click();
      g->setCurrentCell(row, 5);
      type(g, row, 5, typed);
      if (!event.isEmpty()) g->SetGridCell(row, 3, event);
      p->dialogs().confirmOk();
      button("修改事项按钮")->click();
    } else {
      button("新增事项按钮")->click();
      type(g, 1, 3, event);
      g->SetGridCell(1, 5, typed);  // read-only on screen
      p->dialogs().confirmOk();
      button("保存事项按钮")->click();
    }
    QCOMPARE(last(), message);
    QCOMPARE(db("SELECT group_concat(ifnull(事项1,'')||'|'||ifnull(事项时间1,'')||'|'||"
                "ifnull(扩展名称1,'')||'|'||ifnull(扩展1,'')||'|'||ifnull(事项2,'')||'|'||"
                "ifnull(事项时间2,''), ' / ') FROM (SELECT * FROM 体温单 ORDER BY 编号)")
                 .toString(),
             stored);
    QCOMPARE(g->GetGridCell(row > 0 ? row : 1, 5), typed);
  }

  // 记录者 names those whose values the row holds: a nurse whose every value
  // was replaced, by a new entry after the question or by a correction, is
  // no longer named; one whose other values remain still is.
  void recordersAreThoseWhoseValuesTheRowHolds_data() {
    QTest::addColumn<bool>("correction");
    QTest::addColumn<QString>("temperature");  // 李护士's, beside her 入院
    QTest::addColumn<QString>("recorders");
    QTest::newRow("entry over her only value") << false << ""
                                               << "王医生";
    QTest::newRow("entry, her temperature remains") << false << "37"
                                                    << "李护士、王医生";
    QTest::newRow("correction of her only value") << true << ""
                                                  << "王医生";
    QTest::newRow("correction, her temperature remains") << true << "37"
                                                         << "李护士、王医生";
  }
  void recordersAreThoseWhoseValuesTheRowHolds() {
    QFETCH(bool, correction);
    QFETCH(QString, temperature);
    QFETCH(QString, recorders);
    open(2);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温1,事项1,事项时间1,记录者,排序4) "
        "VALUES "
        "(7,'张三100','2013-3-5上8100','2013-03-05 00:00:00','上8',?,'入院','八时','李护士',2)",
        {temperature});
    GridUnit* g = grid("事项表格");
    if (correction) {
      button("浏览事项按钮")->click();
      g->setCurrentCell(1, 3);
      type(g, 1, 3, "手术");
      type(g, 1, 4, "九时");
      p->dialogs().confirmOk();
      button("修改事项按钮")->click();
      QCOMPARE(g->GetGridCell(1, 6), recorders);
    } else {
      button("新增事项按钮")->click();
      type(g, 1, 3, "手术");
      p->dialogs().confirmOk();  // replaces 入院
      p->dialogs().confirmOk();
      button("保存事项按钮")->click();
    }
    QVERIFY2(last().endsWith("成功"), qPrintable(last()));
    QCOMPARE(db("SELECT 事项1||'|'||记录者 FROM 体温单").toString(), "手术|" + recorders);
  }

  // A new entry that holds no value says so instead of a success, whether
  // its slot is stored or empty: it writes nothing (no row of nobody's
  // values, no recorder for the next nurse to inherit) and stays on screen;
  // in a save of several rows the others are saved.
  void anEntryOfNothingSaysSo_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>(
        "values");  // one new row each (the other-data grid's 体重 or 血压)
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("left");  // rows left in the grid
    QTest::addColumn<QString>("stored");
    const QString none = "第 1 行没有输入任何数值，该时刻已存的记录没有改动";
    const QString kept = "2013-3-5上8100|37|60||李护士";
    QTest::newRow("temperature") << 0 << "上8" << QStringList{""}
                                 << "患者张三（12床，住院号100）体温数据没有保存：" + none << 1
                                 << kept;
    QTest::newRow("other data") << 1 << "上8" << QStringList{""}
                                << "患者张三（12床，住院号100） 数据没有保存：" + none << 1 << kept;
    QTest::newRow("other data, one row of two")
        << 1 << "上8" << QStringList{"", "120/80"} << "患者 血压 数据保存成功\n未保存：" + none << 1
        << "2013-3-5上8100|37|60|120/80|李护士、王医生";
    QTest::newRow("temperature, empty slot")
        << 0 << "下4" << QStringList{""}
        << "患者张三（12床，住院号100）体温数据没有保存：第 1 行没有输入任何数值" << 1 << kept;
    QTest::newRow("other data, empty slot")
        << 1 << "下4" << QStringList{""}
        << "患者张三（12床，住院号100） 数据没有保存：第 1 行没有输入任何数值" << 1 << kept;
  }
  void anEntryOfNothingSaysSo() {
    QFETCH(int, tab);
    QFETCH(QString, slot);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(int, left);
    QFETCH(QString, stored);
    open(tab);
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,体温1,体重,记录者,排序4) VALUES "
        "('张三100','2013-3-5上8100','2013-03-05 00:00:00','上8','37','60','李护士',2)");
    GridUnit* g = gridOf(tab);
    for (int i = 0; i < values.size(); ++i) {
      op("新增", tab)->click();
      g->SetGridCell(i + 1, 2, slot);
      if (tab == 1) {
        g->SetGridCell(i + 1, 3, i == 0 ? "体重" : "血压");
        g->SetGridCell(i + 1, 4, values[i]);
      }
    }
    p->dialogs().confirmOk();
    op("保存", tab)->click();
    QCOMPARE(last(), message);
    QCOMPARE(g->rowCount() - 1, left);
    QCOMPARE(rows(), 1);
    QCOMPARE(
        db("SELECT 时刻检索||'|'||体温1||'|'||体重||'|'||ifnull(血压,'')||'|'||记录者 FROM 体温单")
            .toString(),
        stored);
  }

  // 记录者 follows each value across saves: of a row 李护士 and 王医生 wrote
  // (who wrote which is not known), 赵护士 replaces the temperature, then in
  // a second save the pulse and the heart rate; every value is then hers and
  // she alone is named. The same by entry and by correction.
  void recordersFollowEachValueAcrossSaves_data() {
    QTest::addColumn<bool>("correction");
    QTest::newRow("two entries") << false;
    QTest::newRow("two corrections") << true;
  }
  void recordersFollowEachValueAcrossSaves() {
    QFETCH(bool, correction);
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温类型,体温1,脉搏,心率,记录者,排序4) "
        "VALUES (7,'张三100','2013-3-5上8100','2013-03-05 00:00:00','上8','口温','38','90','90',"
        "'李护士、王医生',2)");
    app().currentUserName = "赵护士";
    GridUnit* g = grid("体温表格");
    auto save = [&](const QList<QPair<int, QString>>& cells) {
      if (correction) {
        button("浏览体温按钮")->click();
        g->setCurrentCell(1, 4);
        for (const auto& [column, text] : cells) type(g, 1, column, text);
        p->dialogs().confirmOk();
        button("修改体温按钮")->click();
      } else {
        button("新增体温按钮")->click();
        for (const auto& [column, text] : cells) g->SetGridCell(1, column, text);
        p->dialogs().confirmOk();  // replaces the stored values
        p->dialogs().confirmOk();
        button("保存体温按钮")->click();
      }
      QVERIFY2(last().endsWith("成功"), qPrintable(last()));
    };
    save({{4, "37.5"}});
    QCOMPARE(db("SELECT 体温1||'|'||记录者 FROM 体温单").toString(),
             QString("37.5|李护士、王医生、赵护士"));
    save({{6, "88"}, {7, "88"}});
    QCOMPARE(db("SELECT 体温1||'|'||脉搏||'|'||心率||'|'||记录者 FROM 体温单").toString(),
             QString("37.5|88|88|赵护士"));
    QCOMPARE(rows(), 1);
    if (correction) QCOMPARE(g->GetGridCell(1, 9), QString("赵护士"));
  }

  // An older file's events stored in the other pair than their item's are
  // moved home by the upgrade, the same rule entry uses (a 手术 above 42 ℃,
  // counted as the operation; a 拒测 below 35 ℃), exchanged when each holds
  // the other's. One whose home holds another event stays, and so does a
  // text that is no event of the list; such a row is still correctable in
  // its time.
  void anOlderFilesEventsMoveToTheirItemsFields() {
    open(2, [](wb::Database& db) {
      QVERIFY(db.exec(
          "INSERT INTO 体温单 (编号,检索,日期,时刻,事项1,事项时间1,事项2,事项时间2,排序4) VALUES "
          "(5,'张三100','2013-03-03 00:00:00','上8',NULL,NULL,'手术','十时',2),"
          "(6,'张三100','2013-03-03 00:00:00','下4','外出','十五时','手术','十六时',4),"
          "(7,'张三100','2013-03-04 00:00:00','上8','入院','八时','手术','九时',2),"
          "(8,'张三100','2013-03-04 00:00:00','下4','拒测','十五时','','',4),"
          "(9,'张三100','2013-03-04 00:00:00','下8',NULL,NULL,'转科','二十时',5)"));
      // What the program before this one left: version 5, no recorder of each value.
      QVERIFY(db.exec("ALTER TABLE 体温单 DROP COLUMN 记录者明细"));
      QVERIFY(db.exec("PRAGMA user_version=5"));
      db.close();
      wb::Database::closeAllOn(db.path());
      QVERIFY(db.open(db.path()));  // upgraded
    });
    QCOMPARE(db("PRAGMA user_version").toInt(), 6);
    QCOMPARE(db("SELECT count(*) FROM pragma_table_info('体温单') WHERE name='记录者明细'").toInt(),
             1);
    QCOMPARE(
        db("SELECT group_concat(编号||':'||ifnull(事项1,'')||','||ifnull(事项时间1,'')||'|'||"
           "ifnull(事项2,'')||','||ifnull(事项时间2,''), ' ') FROM (SELECT * FROM 体温单 "
           "ORDER BY 编号)")
            .toString(),
        QString("5:手术,十时|, 6:手术,十六时|外出,十五时 7:入院,八时|手术,九时 8:,|拒测,十五时 "
                "9:,|转科,二十时"));
    // The operation moved home is counted: day 2 of the page shows 手术.
    win()->tabs()->setCurrentIndex(3);
    QStringList daysAfter;
    for (const chart::DrawnText& d : win()->canvas()->drawnTexts())
      if (d.at.y() == 128 && d.text != "手术日数") daysAfter << d.text;
    QCOMPARE(daysAfter.value(0), QString("手术"));
    // The 手术 that stayed beside 入院 is corrected in its time alone.
    win()->tabs()->setCurrentIndex(2);
    GridUnit* g = grid("事项表格");
    button("浏览事项按钮")->click();
    QCOMPARE(rowCells(g, 5).mid(0, 6),
             QStringList({"7", "2013年3月4日", "上8", "手术", "九时", "2"}));
    g->setCurrentCell(5, 4);
    type(g, 5, 4, "九时半");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(last(), QString("患者 张三（12床，住院号100） 编号为 7 事项数据修改成功"));
    QCOMPARE(db("SELECT 事项2||事项时间2 FROM 体温单 WHERE 编号=7").toString(),
             QString("手术九时半"));
  }

  // A row dated an impossible day (2013-02-30, between 02-28 and 03-01 as
  // text) is on no day of the chart: its operation days carry into no day,
  // and a reading entered for 02-28 上8 (the slot its key names) goes into a
  // row of its own, which the page draws, never into it.
  void aRowOnAnImpossibleDayIsNoRowOfTheChart() {
    open(0, [](wb::Database& db) {
      QVERIFY(db.exec("UPDATE 在院病人 SET 入院日期='2013-02-20 09:00:00'"));
      QVERIFY(
          db.exec("INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温1,手术日数,排序4) VALUES "
                  "(5,'张三100','2013-2-28上8100','2013-02-30 00:00:00','上8','39','3',2)"));
    });
    enterAndSave(0, "2013-3-1");
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存成功"));
    QCOMPARE(db("SELECT ifnull(手术日数,'') FROM 体温单 WHERE 编号<>5").toString(), QString(""));
    enterAndSave(0, "2013-2-28");
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存成功"));
    QCOMPARE(rows(), 3);
    QCOMPARE(db("SELECT 体温1||'|'||日期 FROM 体温单 WHERE 编号=5").toString(),
             QString("39|2013-02-30 00:00:00"));
    QCOMPARE(db("SELECT 体温1||'|'||日期||'|'||时刻 FROM 体温单 WHERE 时刻检索='2013-2-28上8100' "
                "AND 编号<>5")
                 .toString(),
             QString("36.8|2013-02-28 00:00:00|上8"));
    // Drawn: page 2 of a stay from 02-20 begins on 02-27; 02-28 上8 at x 210,
    // 36.8 ℃ at y 455.
    win()->tabs()->setCurrentIndex(3);
    button("按钮6")->click();
    QCOMPARE(win()->canvas()->picture().pixel(210 + 3, 455 - 3), qRgb(0, 0, 255));  // a cross
  }

  // A place of the page holds one value a day (a weight, a morning's or an
  // evening's blood pressure): a second one for another slot of the day is
  // refused at entry and at 修改, naming the stored one and its row, which
  // the nurse corrects instead; nothing is written and the typed row stays.
  void aPlaceHoldsOneValueOfTheDay_data() {
    QTest::addColumn<bool>("listed");  // a correction of the evening's row (编号 8)
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("holder");  // what the refusal names; empty: saved
    const QString weight =
        "2013年3月5日 上8 已存的“60”（记录者：李护士）写在同一格，一格只写一个"
        "数值：请修改已存的那一行（编号为 7）";
    QTest::newRow("a second weight") << false << "体重"
                                     << "下4"
                                     << "61" << weight;
    QTest::newRow("a second morning blood pressure")
        << false << "血压"
        << "下4"
        << "118/76"
        << "2013年3月5日 上8 已存的“120/80”（记录者：李护士）写在同一格，一格只写一个数值："
           "请修改已存的那一行（编号为 7）";
    QTest::newRow("a second evening blood pressure")
        << false << "血压"
        << "下12"
        << "116/70"
        << "2013年3月5日 下8 已存的“118/78”（记录者：赵护士）写在同一格，一格只写一个数值："
           "请修改已存的那一行（编号为 8）";
    QTest::newRow("a first allergy") << false << "药物过敏"
                                     << "下4"
                                     << "青霉素(-)"
                                     << "";
    QTest::newRow("a weight corrected into the evening's row") << true << "体重"
                                                               << "下8"
                                                               << "61" << weight;
  }
  void aPlaceHoldsOneValueOfTheDay() {
    QFETCH(bool, listed);
    QFETCH(QString, item);
    QFETCH(QString, slot);
    QFETCH(QString, value);
    QFETCH(QString, holder);
    open(1);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,血压,体重,记录者,排序4) VALUES "
        "(7,'张三100','2013-3-5上8100','2013-03-05 00:00:00','上8','120/80','60','李护士',2),"
        "(8,'张三100','2013-3-5下8100','2013-03-05 00:00:00','下8','118/78',NULL,'赵护士',5)");
    const QString before = db("SELECT group_concat(ifnull(血压,'')||'|'||ifnull(体重,'')||'|'||"
                              "ifnull(药物过敏,''), ' / ') FROM 体温单")
                               .toString();
    GridUnit* g = grid("数据表格");
    int r = 1, column = 4;
    p->dialogs().confirmOk();
    if (listed) {
      button("浏览数据按钮")->click();
      r = 2;
      column = 8;  // 体重
      g->setCurrentCell(r, column);
      type(g, r, column, value);
      button("修改数据按钮")->click();
    } else {
      button("新增数据按钮")->click();
      g->SetGridCell(r, 2, slot);
      g->SetGridCell(r, 3, item);
      g->SetGridCell(r, 4, value);
      button("保存数据按钮")->click();
    }
    if (holder.isEmpty()) {
      QCOMPARE(last(), QString("患者 %1 数据保存成功").arg(item));
      QCOMPARE(rows(), 3);
      return;
    }
    const QString failed = listed
                               ? "患者 张三（12床，住院号100） 编号为 8 数据修改失败："
                               : QString("患者张三（12床，住院号100） %1 数据保存失败：").arg(item);
    QCOMPARE(last(),
             failed + QString("第 %1 行的%2“%3”在体温单上与").arg(r).arg(item, value) + holder);
    QCOMPARE(g->GetGridCell(r, column), value);
    QCOMPARE(rows(), 2);
    QCOMPARE(db("SELECT group_concat(ifnull(血压,'')||'|'||ifnull(体重,'')||'|'||"
                "ifnull(药物过敏,''), ' / ') FROM 体温单")
                 .toString(),
             before);
  }

  // A value that cannot be written legibly in its place on the chart is
  // refused at entry and at 修改, with the start of it that fits; that
  // start is taken, one character more is not. Every place: the
  // respiration's slot (上12 ends on the noon line), the morning's and the
  // evening's blood pressure, and each row written once a day.
  void aValueTooLongForItsPlaceIsRefused_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("least");  // what fits at the least
    QTest::addColumn<int>("most");   // and at the most (0: all but the last)
    const QString allergies =
        "青霉素(-)头孢菌素(+)链霉素(-)磺胺类(-)庆大霉素(-)阿莫西林(+)红霉素(-)";
    const QString ventilated = "呼吸机辅助通气";
    const QString pressure = "120/80右上肢卧位复测118/78";
    QTest::newRow("respiration, 上4") << 0 << false << "呼吸"
                                      << "上4" << ventilated << 1 << 2;
    QTest::newRow("respiration, 上12") << 0 << false << "呼吸"
                                       << "上12" << ventilated << 1 << 2;
    QTest::newRow("respiration, digits") << 0 << false << "呼吸"
                                         << "下4"
                                         << "123456" << 2 << 4;
    QTest::newRow("morning blood pressure") << 1 << false << "血压"
                                            << "上8" << pressure << 6 << 9;
    QTest::newRow("evening blood pressure") << 1 << false << "血压"
                                            << "下8" << pressure << 6 << 9;
    QTest::newRow("intake") << 1 << false << "总入量"
                            << "上8"
                            << "静脉输液一千五百毫升口服八百毫升另加鼻饲三百毫升" << 4 << 0;
    QTest::newRow("stools") << 1 << false << "大便次数"
                            << "上8"
                            << "灌肠后解稀便三次色黄量中等无黏液脓血" << 4 << 0;
    QTest::newRow("urine") << 1 << false << "小便量"
                           << "上8"
                           << "导尿管引流淡黄色清亮尿液约一千二百毫升" << 4 << 0;
    QTest::newRow("output") << 1 << false << "其他排除量"
                            << "上8"
                            << "胃肠减压引流墨绿色液体约三百毫升" << 4 << 0;
    QTest::newRow("weight") << 1 << false << "体重"
                            << "上8"
                            << "卧床未测家属诉约六十公斤左右近期明显消瘦" << 4 << 0;
    QTest::newRow("allergy entered") << 1 << false << "药物过敏"
                                     << "上8" << allergies << 4 << 0;
    QTest::newRow("allergy corrected") << 1 << true << "药物过敏"
                                       << "上8" << allergies << 4 << 0;
    QTest::newRow("other entered")
        << 1 << false << "其他"
        << "上8"
        << "腹围八十二厘米，腹胀明显，肠鸣音弱，已通知医生处理" << 4 << 0;
  }
  void aValueTooLongForItsPlaceIsRefused() {
    QFETCH(int, tab);
    QFETCH(bool, listed);
    QFETCH(QString, name);
    QFETCH(QString, slot);
    QFETCH(QString, value);
    QFETCH(int, least);
    QFETCH(int, most);
    open(tab);
    GridUnit* g = gridOf(tab);
    const int column = tab == 0 ? 8 : listed ? 9 : 4;
    auto attempt = [&](const QString& text) {
      if (listed) {
        type(g, 1, column, text);
        p->dialogs().confirmOk();
        op("修改", tab)->click();
        return;
      }
      op("取消", tab)->click();
      op("新增", tab)->click();
      g->SetGridCell(1, 2, slot);
      if (tab == 1) g->SetGridCell(1, 3, name);
      g->SetGridCell(1, column, text);
      p->dialogs().confirmOk();
      op("保存", tab)->click();
    };
    if (listed) {
      p->mainDb().exec(
          "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,药物过敏,记录者) VALUES "
          "(7,'张三100','2013-3-5上8100','2013-03-05 00:00:00','上8','青霉素(-)','李护士')");
      op("浏览", tab)->click();
      g->setCurrentCell(1, column);
    }
    attempt(value);
    const QRegularExpressionMatch m =
        QRegularExpression(QString("第 1 行的%1“(.*)”在体温单上那一格写不下：最多写得下 (\\d+) "
                                   "个字（“(.*)”），请写短一些$")
                               .arg(name))
            .match(last());
    QVERIFY2(m.hasMatch(), qPrintable(last()));
    QCOMPARE(m.captured(1), value);
    const int fits = m.captured(2).toInt();
    QVERIFY2(fits >= least && fits <= (most > 0 ? most : value.size() - 1),
             qPrintable(QString::number(fits)));
    QCOMPARE(m.captured(3), value.left(fits));
    QCOMPARE(g->GetGridCell(1, column), value);  // kept as typed
    QCOMPARE(db("SELECT count(*) FROM 体温单 WHERE 记录者 LIKE '%王医生%'").toInt(), 0);
    attempt(value.left(fits + 1));
    QVERIFY2(last().contains("写不下：最多写得下"), qPrintable(last()));
    attempt(value.left(fits));
    QVERIFY2(last().endsWith("成功"), qPrintable(last()));
  }

  // Every cell of a listed row that can be edited is written by 修改 (the
  // others are read-only), full-width digits, points and signs in ASCII. The
  // row's respiration, written by an older program, no longer fits its slot:
  // the row stays correctable in every other value (only a changed value
  // must fit its place).
  void everyEditableCellOfAListedRowIsWritten_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // an expression over the row
    QTest::addColumn<QString>("expected");
    QTest::newRow("date") << 0 << 1 << "2013-3-3"
                          << "日期||'|'||时刻检索||'|'||排序3"
                          << "2013-03-03 00:00:00|2013-3-3上8100|3";
    QTest::newRow("slot") << 0 << 2 << "下4"
                          << "时刻||'|'||时刻检索||'|'||排序4"
                          << "下4|2013-3-4下4100|4";
    QTest::newRow("kind") << 0 << 3 << "肛温"
                          << "体温类型"
                          << "肛温";
    QTest::newRow("temperature") << 0 << 4 << "３８．５"
                                 << "体温1"
                                 << "38.5";
    QTest::newRow("cooled") << 0 << 5 << "３７"
                            << "体温2"
                            << "37";
    QTest::newRow("pulse") << 0 << 6 << "９０"
                           << "脉搏"
                           << "90";
    QTest::newRow("heart rate") << 0 << 7 << "１００"
                                << "心率"
                                << "100";
    QTest::newRow("respiration") << 0 << 8 << "２０"
                                 << "呼吸"
                                 << "20";
    QTest::newRow("blood pressure") << 1 << 3 << "１３０/８５"
                                    << "血压"
                                    << "130/85";
    QTest::newRow("intake") << 1 << 4 << "２０００"
                            << "总入量"
                            << "2000";
    QTest::newRow("stools") << 1 << 5 << "２"
                            << "大便次数"
                            << "2";
    QTest::newRow("urine") << 1 << 6 << "４"
                           << "小便次数"
                           << "4";
    QTest::newRow("output") << 1 << 7 << "３００"
                            << "总出量"
                            << "300";
    QTest::newRow("weight") << 1 << 8 << "６０．５"
                            << "体重"
                            << "60.5";
    QTest::newRow("allergy") << 1 << 9 << "头孢（－）。"
                             << "药物过敏"
                             << "头孢（-）。";
    QTest::newRow("other, name and value") << 1 << 10 << "腹围  ８２"
                                           << "扩展名称1||'|'||扩展1"
                                           << "腹围|82";
    QTest::newRow("other, value alone") << 1 << 10 << "腹胀"
                                        << "ifnull(扩展名称1,'-')||'|'||扩展1"
                                        << "|腹胀";
    QTest::newRow("event") << 2 << 3 << "出院"
                           << "事项1"
                           << "出院";
    QTest::newRow("event time") << 2 << 4 << "１０时３０分"
                                << "事项时间1"
                                << "10时30分";
  }
  void everyEditableCellOfAListedRowIsWritten() {
    QFETCH(int, tab);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    open(tab);
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温类型,体温1,体温2,脉搏,心率,呼吸,血压,"
        "总入量,大便次数,小便次数,总出量,体重,药物过敏,事项1,事项时间1,记录者,排序1,排序2,排序3,"
        "排序4) VALUES (7,'张三100','2013-3-4上8100','2013-03-04 00:00:00','上8','口温','39','38',"
        "'80','96','呼吸机辅助通气','120/"
        "80','1500','1','3','200','60','青霉素(-)','入院','八时','李护士',2013,3,"
        "4,2)");
    static const QList<QList<int>> editable = {
        {1, 2, 3, 4, 5, 6, 7, 8}, {3, 4, 5, 6, 7, 8, 9, 10}, {3, 4, 5}};
    GridUnit* g = gridOf(tab);
    op("浏览", tab)->click();
    QCOMPARE(g->rowCount(), 2);
    QList<int> open;
    for (int c = 0; c < g->columnCount(); ++c)
      if (!g->isCellReadOnly(1, c)) open << c;
    QCOMPARE(open, editable[tab]);
    g->setCurrentCell(1, column);
    type(g, 1, column, typed);
    p->dialogs().confirmOk();
    op("修改", tab)->click();
    QVERIFY2(last().endsWith("修改成功"), qPrintable(last()));
    QCOMPARE(db(QString("SELECT %1 FROM 体温单 WHERE 编号=7").arg(stored)).toString(), expected);
    // A value (or what belongs to it) corrected is the corrector's; a row
    // moved to another day or slot holds the values it held.
    const bool moved = tab == 0 && column <= 2;
    QCOMPARE(db("SELECT 记录者 FROM 体温单").toString(),
             QString(moved ? "李护士" : "李护士、王医生"));
  }

  // Full-width digits, points and signs typed into a new row are stored in
  // ASCII in every grid, the free texts included.
  void fullWidthFormsAreStoredAscii_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("item");  // the item or event of the row
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("respiration") << 0 << "" << 8 << "２０"
                                 << "呼吸"
                                 << "20";
    QTest::newRow("temperature, full stop last") << 0 << "" << 4 << "38。"
                                                 << "体温1"
                                                 << "38.";
    QTest::newRow("weight") << 1 << "体重" << 4 << "６０"
                            << "体重"
                            << "60";
    QTest::newRow("blood pressure") << 1 << "血压" << 4 << "１２０/８０"
                                    << "血压"
                                    << "120/80";
    QTest::newRow("allergy") << 1 << "药物过敏" << 4 << "青霉素（－）。"
                             << "药物过敏"
                             << "青霉素（-）。";
    QTest::newRow("weight, full stop between digits") << 1 << "体重" << 4 << "６０。５"
                                                      << "体重"
                                                      << "60.5";
    QTest::newRow("allergy, full stop after a digit") << 1 << "药物过敏" << 4 << "皮试２。阴性"
                                                      << "药物过敏"
                                                      << "皮试2。阴性";
    QTest::newRow("event time") << 2 << "手术" << 4 << "１０时３０分"
                                << "事项时间1"
                                << "10时30分";
  }
  void fullWidthFormsAreStoredAscii() {
    QFETCH(int, tab);
    QFETCH(QString, item);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    open(tab);
    GridUnit* g = gridOf(tab);
    op("新增", tab)->click();
    if (!item.isEmpty()) type(g, 1, 3, item);
    g->SetGridCell(1, column, typed);
    p->dialogs().confirmOk();
    op("保存", tab)->click();
    QVERIFY2(last().contains("保存成功"), qPrintable(last()));
    QCOMPARE(db(QString("SELECT %1 FROM 体温单").arg(stored)).toString(), expected);
  }

  // A reading dated before the admission, after the discharge or after
  // today is on no page of the chart: refused at entry and at 修改, naming
  // the row and the date, and kept in the grid as typed.
  void readingsOutsideTheStayAreRefused_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("listed");  // a correction of a listed row
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("discharged");
    QTest::addColumn<QString>("why");
    const QString before = "第 1 行的日期2013年3月1日早于入院日期2013年3月2日，体温单上没有这一天";
    const QString tomorrow = "第 1 行的日期2013年3月6日晚于今天（2013年3月5日）";
    const QString after = "第 1 行的日期2013年3月5日晚于出院日期2013年3月4日，体温单上没有这一天";
    QTest::newRow("temperature before admission") << 0 << false << "2013-3-1"
                                                  << "" << before;
    QTest::newRow("temperature after today") << 0 << false << "2013-3-6"
                                             << "" << tomorrow;
    QTest::newRow("temperature after discharge") << 0 << false << "2013-3-5"
                                                 << "2013-03-04 10:00:00" << after;
    QTest::newRow("other data before admission") << 1 << false << "2013-3-1"
                                                 << "" << before;
    QTest::newRow("event after today") << 2 << false << "2013-3-6"
                                       << "" << tomorrow;
    QTest::newRow("corrected before admission") << 0 << true << "2013-3-1"
                                                << "" << before;
    QTest::newRow("corrected after today") << 0 << true << "2013-3-6"
                                           << "" << tomorrow;
  }
  void readingsOutsideTheStayAreRefused() {
    QFETCH(int, tab);
    QFETCH(bool, listed);
    QFETCH(QString, date);
    QFETCH(QString, discharged);
    QFETCH(QString, why);
    open(tab);
    if (!discharged.isEmpty()) p->mainDb().exec("UPDATE 在院病人 SET 出院日期=?", {discharged});
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温1,排序4) VALUES "
        "(7,'张三100','2013-3-4上8100','2013-03-04 00:00:00','上8','37',2)");
    GridUnit* g = gridOf(tab);
    QString failed;
    if (listed) {
      button("浏览体温按钮")->click();
      g->setCurrentCell(1, 1);
      g->SetGridCell(1, 1, date);
      p->dialogs().confirmOk();
      button("修改体温按钮")->click();
      failed = "患者 张三（12床，住院号100） 编号为 7 体温数据修改失败：";
    } else {
      enterAndSave(tab, date);
      failed = tab == 0   ? "患者张三（12床，住院号100）体温数据保存失败："
               : tab == 1 ? "患者张三（12床，住院号100） 体重 数据保存失败："
                          : "患者张三（12床，住院号100） 手术 数据保存失败：";
    }
    QCOMPARE(last(), failed + why);
    QCOMPARE(g->GetGridCell(1, 1), date);
    QCOMPARE(rows(), 1);
    QCOMPARE(db("SELECT 日期||体温1 FROM 体温单").toString(), QString("2013-03-04 00:00:0037"));
  }

  void listEditorsStartAtTheCellsChoice() {
    open(0);  // the clock stands at 08:07: 上8
    GridUnit* g = grid("体温表格");
    button("新增体温按钮")->click();
    g->EditGridCell(1, 2);
    auto* list = g->findChild<QComboBox*>();
    QVERIFY(list);
    QCOMPARE(list->currentIndex(), 1);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), QString("上12"));
  }

  void withoutAPatientNothingIsStored() {
    open(0);
    app().patientName.clear();
    app().patientInpatientNo.clear();
    enterAndSave(0);
    QCOMPARE(last(), QString("患者体温数据保存失败：没有选中患者"));
    enterAndSave(1);
    QCOMPARE(last(), QString("患者 数据保存失败：没有选中患者"));
    enterAndSave(2);
    QCOMPARE(last(), QString("患者 数据保存失败：没有选中患者"));
    QCOMPARE(rows(), 0);
    QCOMPARE(grid("事项表格")->rowCount(), 2);
  }

  // The database refuses the write: every save and modify says so (the
  // database, not the input, is the cause), writes nothing, and keeps what
  // was typed on screen for another try.
  void refusedWritesKeepWhatWasTyped() {
    open(0);
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,体温1,事项1,血压,排序4) VALUES "
        "('张三100','2013-3-4上8100','2013-03-04 00:00:00','上8','37','入院','110/70',2)");
    refuseChartWrites(true);
    // The dialog seam shows CR LF as a line break.
    const QString refused = "数据库无法写入，没有做任何更改。\n请稍后再试。";
    GridUnit* g = grid("体温表格");
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "38.1");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(last(), QString("患者张三（12床，住院号100）体温数据保存失败\n") + refused);
    QCOMPARE(rowCells(g, 1),
             QStringList({"1", "2013-3-5", "上8", "腋温", "38.1", "", "", "", "", "王医生"}));
    button("浏览体温按钮")->click();
    g->setCurrentCell(1, 4);
    type(g, 1, 4, "36.2");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QVERIFY2(last().endsWith("体温数据修改失败\n" + refused), qPrintable(last()));
    QCOMPARE(g->GetGridCell(1, 4), QString("36.2"));

    win()->tabs()->setCurrentIndex(1);
    GridUnit* data = grid("数据表格");
    button("新增数据按钮")->click();
    data->SetGridCell(1, 3, "体重");
    data->SetGridCell(1, 4, "60");
    button("新增数据按钮")->click();
    data->SetGridCell(2, 3, "腹围");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("患者张三（12床，住院号100） 体重 数据保存失败\n") + refused +
                         "\n第 2 行的项目“腹围”不是可选的项目");
    QCOMPARE(data->rowCount(), 3);
    QCOMPARE(data->GetGridCell(1, 4), QString("60"));
    button("浏览数据按钮")->click();
    data->setCurrentCell(1, 3);
    type(data, 1, 3, "120/75");
    p->dialogs().confirmOk();
    button("修改数据按钮")->click();
    QVERIFY2(last().endsWith(" 数据修改失败\n" + refused), qPrintable(last()));
    QCOMPARE(data->GetGridCell(1, 3), QString("120/75"));

    win()->tabs()->setCurrentIndex(2);
    GridUnit* events = grid("事项表格");
    button("新增事项按钮")->click();
    type(events, 1, 3, "转入");
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(last(), QString("患者张三（12床，住院号100） 转入 数据保存失败\n") + refused);
    QCOMPARE(events->rowCount(), 2);
    button("浏览事项按钮")->click();
    events->setCurrentCell(1, 3);
    type(events, 1, 3, "转出");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QVERIFY2(last().endsWith("事项数据修改失败\n" + refused), qPrintable(last()));
    QCOMPARE(events->GetGridCell(1, 3), QString("转出"));

    QCOMPARE(
        db("SELECT 体温1||'|'||事项1||'|'||血压||'|'||ifnull(体重,'-') FROM 体温单").toString(),
        QString("37|入院|110/70|-"));
    QCOMPARE(rows(), 1);
    // The database writes again: the rows still on screen are saved.
    refuseChartWrites(false);
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QCOMPARE(db("SELECT 事项1 FROM 体温单").toString(), QString("转出"));
  }

  void withoutTheChartRightNothingIsEnteredOrChanged() {
    open(0);
    GridUnit* g = grid("体温表格");
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "37.2");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(rows(), 1);
    app().rightDrawTemperatureChart = false;
    win()->ShowTemperatureChartTab();
    for (const char* name :
         {"新增体温按钮", "修改体温按钮", "保存体温按钮", "新增数据按钮", "修改数据按钮",
          "保存数据按钮", "新增事项按钮", "修改事项按钮", "保存事项按钮"})
      QVERIFY2(button(name)->isHidden(), name);
    QVERIFY(!button("浏览体温按钮")->isHidden() && !button("取消体温按钮")->isHidden());
    // The routines refuse too: no row is added, changed or stored, no message.
    win()->OnAddTemperatureButtonClicked();
    win()->OnAddDataButtonClicked();
    win()->OnAddEventButtonClicked();
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(grid("数据表格")->rowCount(), 1);
    QCOMPARE(grid("事项表格")->rowCount(), 1);
    button("浏览体温按钮")->click();
    QCOMPARE(g->rowCount(), 2);
    g->setCurrentCell(1, 4);
    g->SetGridCell(1, 4, "39.9");
    win()->OnModifyTemperatureButtonClicked();
    g->setRowCount(1);
    g->InsertGridRow();
    g->SetGridCell(1, 1, "2013-3-5");
    g->SetGridCell(1, 2, "下4");
    g->SetGridCell(1, 4, "36.0");
    win()->OnSaveTemperatureButtonClicked();
    for (const char* name : {"事项表格", "数据表格"}) {
      GridUnit* other = grid(name);
      other->setRowCount(1);
      other->InsertGridRow();
      other->SetGridCell(1, 0, db("SELECT 编号 FROM 体温单").toString());
      other->SetGridCell(1, 1, "2013-3-5");
      other->SetGridCell(1, 2, "下8");
      other->SetGridCell(1, 3, "体重");
      other->SetGridCell(1, 5, "1");
      other->setCurrentCell(1, 3);
    }
    win()->OnSaveDataButtonClicked();
    win()->OnSaveEventButtonClicked();
    win()->OnModifyEventButtonClicked();
    QCOMPARE(rows(), 1);
    QCOMPARE(db("SELECT 体温1 FROM 体温单").toString(), QString("37.2"));
    QCOMPARE(p->dialogs().texts().size(), 1);  // only the first save's message
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstGridUnits test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_chart_grids.moc"
