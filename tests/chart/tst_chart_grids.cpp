#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "chart/temperature_chart_window.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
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
  if (auto* list = g->findChild<QComboBox*>()) list->setCurrentText(text);
  else g->findChild<QLineEdit*>()->setText(text);
  g->CommitOpenEditor();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor goes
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

  // 王医生's patient 张三 (100), admitted 2013-03-02 09:00, its chart open on `tab`.
  void open(int tab) {
    p = std::make_unique<TestProgram>();
    wb::Database& db = p->mainDb();
    db.transaction([&] {
      const qint64 id = db.nextNumber("病人");
      return db.exec(
          "INSERT INTO 在院病人 (编号,姓名,姓名检索,住院号,主管医生,科室,床号,入院日期) "
          "VALUES (?,'张三','ZS','100','王医生','内科','12','2013-03-02 09:00:00')",
          {id});
    });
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

  QVariant db(const QString& sql, const QVariantList& values = {}) {
    return p->mainDb().scalar(sql, values);
  }
  int rows() { return db("SELECT count(*) FROM 体温单").toInt(); }
  QString last() {
    return p->dialogs().texts().isEmpty() ? QString() : p->dialogs().texts().last();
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
    g->SetGridCell(1, 5, "38'");  // a quote is stored as typed
    g->SetGridCell(1, 6, "80");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(last(), QString("患者张三体温数据保存成功"));
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(
        db("SELECT "
           "检索||'|'||时刻检索||'|'||日期||'|'||时刻||'|'||住院日数||'|'||ifnull(手术日数,'')||'|'"
           "||体温1||'|'||体温2||'|'||"
           "脉搏||'|'||记录者||'|'||排序1||'|'||排序2||'|'||排序3||'|'||排序4 FROM 体温单")
            .toString(),
        QString("张三100|2013-3-5上8100|2013-03-05 00:00:00|上8|4||37.2|38'|80|王医生|2013|3|5|2"));
    // The same slot again updates that row and keeps its day counts.
    p->mainDb().exec("UPDATE 体温单 SET 住院日数='X', 手术日数='Y'");
    button("新增体温按钮")->click();
    g->SetGridCell(1, 4, "38.5");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(rows(), 1);
    QCOMPARE(db("SELECT 体温1||住院日数||手术日数||ifnull(体温2,'-') FROM 体温单").toString(),
             QString("38.5XY"));
    // A slot outside the six is refused: failure, nothing written, the row is gone.
    button("新增体温按钮")->click();
    g->SetGridCell(1, 2, "中午");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(last(), QString("患者张三体温数据保存失败"));
    QCOMPARE(rows(), 1);
    QCOMPARE(g->rowCount(), 1);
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
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(db("SELECT ifnull(手术日数,'') FROM 体温单 WHERE 时刻='下4'").toString(), carried);
  }

  void temperatureBrowseModifyAndPulseCopy() {
    open(0);
    GridUnit* g = grid("体温表格");
    // Pulse copy: the cursor entering the 脉搏 column copies the last row's pulse.
    button("新增体温按钮")->click();
    g->SetGridCell(1, 6, "88");
    g->setCurrentCell(1, 6);
    QCOMPARE(g->GetGridCell(1, 7), QString("88"));
    button("取消体温按钮")->click();
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,时刻检索,日期,时刻,体温1,体温类型,排序4) VALUES "
        "(7,'张三100','2013-3-5上8100','2013-03-05 00:00:00','上8','37','口温',2)");
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,日期,时刻,事项1) VALUES (8,'张三100','2013-03-04 "
        "00:00:00','上4','入院')");
    p->mainDb().exec(
        "INSERT INTO 体温单 (编号,检索,日期,时刻,体温1) VALUES (9,'李四101','2013-03-04 "
        "00:00:00','上4','36')");
    button("浏览体温按钮")->click();
    QCOMPARE(g->rowCount(), 2);  // the event-only row is not listed
    QCOMPARE(rowCells(g, 1),
             QStringList({"7", "2013年3月5日", "上8", "口温", "37", "", "", "", "", ""}));
    QVERIFY(button("修改体温按钮")->isEnabled() && !button("保存体温按钮")->isEnabled());
    g->setCurrentCell(-1, -1);
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("操作错误！请选择需要修改的表格行。"));
    g->setCurrentCell(1, 4);
    g->SetGridCell(1, 4, "39");
    p->dialogs().confirmOk();
    button("修改体温按钮")->click();
    QCOMPARE(last(), QString("患者 张三 编号为 7 体温数据修改成功"));
    QCOMPARE(db("SELECT 时刻检索||'|'||日期||'|'||体温1 FROM 体温单 WHERE 编号=7").toString(),
             QString("2013年3月5日上8100|2013-03-05 00:00:00|39"));
    // A 编号 typed over to another patient's row reaches nothing.
    g->SetGridCell(1, 0, "9");
    button("修改体温按钮")->click();
    QCOMPARE(db("SELECT 体温1 FROM 体温单 WHERE 编号=9").toString(), QString("36"));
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
    // Mapped items, a name that is no value column, and mixed dates.
    button("新增数据按钮")->click();
    g->SetGridCell(1, 3, "小便量");
    g->SetGridCell(1, 4, "3");
    button("新增数据按钮")->click();
    g->SetGridCell(2, 3, "其他");
    g->SetGridCell(2, 4, "腹胀");
    button("新增数据按钮")->click();
    g->SetGridCell(3, 3, "记录者='x',检索");
    g->SetGridCell(3, 4, "1");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("患者 小便量 其他 数据保存成功"));
    QCOMPARE(db("SELECT 小便次数||'|'||扩展1||'|'||ifnull(扩展名称1,'-')||'|'||检索 FROM 体温单")
                 .toString(),
             QString("3|腹胀|-|张三100"));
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
    g->setCurrentCell(2, 3);
    g->SetGridCell(2, 3, "130/85");
    p->dialogs().confirmOk();
    button("修改数据按钮")->click();
    QVERIFY(last().endsWith(" 数据修改成功"));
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
    // Two rows before either event is chosen: both stay type 1, the second replaces the first.
    button("新增事项按钮")->click();
    button("新增事项按钮")->click();
    type(g, 1, 3, "入院");
    type(g, 2, 3, "手术");
    QCOMPARE(g->GetGridCell(2, 5), QString("1"));
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(last(), QString("患者 入院 手术 数据保存成功"));
    QCOMPARE(db("SELECT 事项1||'|'||事项2 FROM 体温单").toString(), QString("手术|拒测"));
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
             QString("37|转入|王医生"));
    // Browse: a row with two events gives two grid rows with the same 编号.
    button("浏览事项按钮")->click();
    QCOMPARE(g->rowCount(), 4);
    const QString id = db("SELECT 编号 FROM 体温单 WHERE 时刻='上8'").toString();
    QCOMPARE(rowCells(g, 1),
             QStringList({id, "2013年3月5日", "上8", "手术", "八时七分", "1", "王医生"}));
    QCOMPARE(rowCells(g, 2),
             QStringList({id, "2013年3月5日", "上8", "拒测", "九时", "2", "王医生"}));
    QCOMPARE(g->columnChoices(3).size(), 9);
    // Modify of a row typed as 3 writes the extra item.
    g->setCurrentCell(3, 3);
    g->SetGridCell(3, 5, "3");
    g->SetGridCell(3, 3, "腹围");
    g->SetGridCell(3, 4, "80");
    p->dialogs().confirmOk();
    button("修改事项按钮")->click();
    QVERIFY(last().endsWith(" 事项数据修改成功"));
    QCOMPARE(db("SELECT 扩展名称1||'|'||扩展1||'|'||事项1 FROM 体温单 WHERE 时刻='下4'").toString(),
             QString("腹围|80|转入"));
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
    button("新增体温按钮")->click();
    grid("体温表格")->SetGridCell(1, 4, "37.2");
    p->dialogs().confirmOk();
    button("保存体温按钮")->click();
    QCOMPARE(last(), QString("患者体温数据保存失败"));
    win()->tabs()->setCurrentIndex(1);
    button("新增数据按钮")->click();
    grid("数据表格")->SetGridCell(1, 3, "体重");
    grid("数据表格")->SetGridCell(1, 4, "60");
    p->dialogs().confirmOk();
    button("保存数据按钮")->click();
    QCOMPARE(last(), QString("患者 数据保存成功"));  // no item saved
    win()->tabs()->setCurrentIndex(2);
    button("新增事项按钮")->click();
    grid("事项表格")->SetGridCell(1, 3, "入院");
    p->dialogs().confirmOk();
    button("保存事项按钮")->click();
    QCOMPARE(last(), QString("患者 数据保存成功"));
    QCOMPARE(rows(), 0);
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

QTEST_MAIN(TstGridUnits)
#include "tst_chart_grids.moc"
