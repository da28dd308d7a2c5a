/*
 * Checks the main menu bar window built with MainWindow and rebuilt by LoadMainMenuBarWindow:
 * which menus and entries show, how the two rights flags gate them, how the add menu fills its
 * twenty slots from the chosen paper's format templates, how paper and header flags are read from
 * the two databases or kept when one is missing, and that patient gating survives a rebuild. Tests
 * write rows straight into the test databases before building, then read results from the bar and
 * from app(). cleanup() deletes the window and resets hooks() after each test.
 */
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_menu_bar_window.h"
#include "startup/main_window.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {
// These tests count the add menu's entries: start from empty template tables.
void clearStarterTemplates(TestProgram& p) {
  p.formatDb().exec("DELETE FROM A格式模板");
  p.formatDb().exec("DELETE FROM B格式模板");
}
}  // namespace

namespace {

void closeMainWindow() {
  delete mainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The visible entries of a menu in order, "-" for a separator.
QString visibleEntries(QMenu* menu) {
  QStringList entries;
  // Hidden actions are left out, so the string shows only what the user would see.
  for (QAction* a : menu->actions())
    if (a->isVisible()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return entries.join(QLatin1Char('|'));
}

// The visible top-level menus by title, in menu-bar order.
QStringList visibleMenus(MainMenuBarWindow* bar) {
  QStringList menus;
  for (QAction* a : bar->menuBarUnit()->actions())
    if (a->isVisible()) menus << a->text();
  return menus;
}

// Adds format templates to `table` of fwqdz.mdb; 顺序 is written as text, as
// the maintenance page does.
void addTemplate(TestProgram& p, const QString& table, int order, bool shown = true) {
  // 检索 becomes K<order>, 标题 列表<order> and 病历标题 记录<order>, so a caption shows which field it came
  // from; 选中 is 1 or 0.
  QVERIFY(p.formatDb().exec(
      "INSERT INTO " + table + " (检索, 标题, 病历标题, 选中, 顺序) VALUES (?,?,?,?,?)",
      {QString("K%1").arg(order), QString("列表%1").arg(order), QString("记录%1").arg(order),
       shown ? 1 : 0, QString::number(order)}));
}

// Captions of the visible slots among the twenty, in slot order; addItem numbers its slots from 1.
QStringList addCaptions(MainMenuBarWindow* bar) {
  QStringList captions;
  for (int n = 1; n <= 20; ++n)
    if (bar->addItem(n)->isVisible()) captions << bar->addItem(n)->text();
  return captions;
}

}  // namespace

class TstMainWindowMenuBar : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs after each test function and each data row.
  void cleanup() {
    closeMainWindow();
    hooks() = Hooks();
  }

  void menusAndCaptions() {
    TestProgram p;
    clearStarterTemplates(p);
    app().rightSystemAdmin = true;
    app().rightStatisticsQuery = true;
    auto* w = new MainWindow;
    MainMenuBarWindow* bar = w->menuBar();
    QCOMPARE(bar->objectName(), QString("MainMenuBarWindow"));
    QCOMPARE(visibleMenus(bar), QStringList({" 文件 ", " 病历 ", " 添加 ", " 修订 ", " 编辑 ",
                                             " 统计 ", " 维护 ", " 帮助 "}));
    QCOMPARE(visibleEntries(bar->menu(" 文件 ")),
             QString("打开文件|-|保存病历|另存为..|-|打印病历|续打病历|-|退出系统"));
    QCOMPARE(visibleEntries(bar->menu(" 病历 ")),
             QString("登记患者|删除患者|-|患者待结|病历出科|患者返院"));
    QCOMPARE(visibleEntries(bar->menu(" 修订 ")), QString("接受修订|接受所有|-|拒绝修订|拒绝所有"));
    QCOMPARE(visibleEntries(bar->menu(" 编辑 ")),
             QString("剪切|复制|粘贴|-|撤销|返回|-|替换|-|字体|字符|图片"));
    QCOMPARE(visibleEntries(bar->menu(" 统计 ")), QString("统计数据"));
    QCOMPARE(visibleEntries(bar->menu(" 维护 ")), QString("用户密码|-|系统设置|-|格式模板"));
    QCOMPARE(visibleEntries(bar->menu(" 帮助 ")),
             QString("使用说明|-|数据备份|数据还原|-|系统下载"));
    // No templates in a fresh database: only 更多模板 under its separator.
    QCOMPARE(visibleEntries(bar->menu(" 添加 ")), QString("-|更多模板"));
    QCOMPARE(app().templateScope, QString("科室"));
  }

  // The admin right adds 系统设置 and 格式模板 to 维护; the statistics right only shows the 统计 menu, giving
  // 8 menus with it and 7 without.
  void rights_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("statistics");
    QTest::addColumn<QString>("maintenance");
    QTest::newRow("both") << true << true << "用户密码|-|系统设置|-|格式模板";
    QTest::newRow("admin only") << true << false << "用户密码|-|系统设置|-|格式模板";
    QTest::newRow("statistics only") << false << true << "用户密码";
    QTest::newRow("neither") << false << false << "用户密码";
  }
  void rights() {
    QFETCH(bool, admin);
    QFETCH(bool, statistics);
    QFETCH(QString, maintenance);
    TestProgram p;
    app().rightSystemAdmin = admin;
    app().rightStatisticsQuery = statistics;
    auto* w = new MainWindow;
    // Each creation applies the rights again.
    for (MainMenuBarWindow* bar : {w->menuBar(), LoadMainMenuBarWindow()}) {
      // The bar built with the window and a freshly loaded one must agree.
      QCOMPARE(visibleEntries(bar->menu(" 维护 ")), maintenance);
      QCOMPARE(visibleMenus(bar).contains(" 统计 "), statistics);
      QCOMPARE(visibleMenus(bar).size(), statistics ? 8 : 7);
    }
  }

  // Twenty slots in numeric 顺序 order, the keys at the same positions.
  void twentyTemplatesInNumericOrder() {
    TestProgram p;
    clearStarterTemplates(p);
    // 顺序 9 to 33 stored out of order; as text "10" would sort before "9".
    for (int order : {33, 10, 9,  21, 12, 11, 30, 13, 14, 15, 16, 17, 18,
                      19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32})
      addTemplate(p, "A格式模板", order);
    addTemplate(p, "A格式模板", 1, false);  // not for the add menu
    addTemplate(p, "B格式模板", 2);         // the other paper
    // The paper read is A4, so the A table feeds the add menu and the B row is ignored.
    auto* w = new MainWindow;
    MainMenuBarWindow* bar = w->menuBar();
    QCOMPARE(app().paperField, QString("A4数据"));
    QCOMPARE(app().addMenuFormatTable, QString("A格式模板"));
    QStringList expected, keys;
    // Only the twenty lowest 顺序 values, 9 to 28, get slots; 29 to 33 are left out.
    for (int order = 9; order <= 28; ++order) {
      expected << QString("记录%1").arg(order);
      keys << QString("K%1").arg(order);
    }
    QCOMPARE(addCaptions(bar), expected);
    QCOMPARE(app().addMenuTemplateKeys, keys);
    QCOMPARE(app().addMenuItems.size(), 20);
    // Each addMenuItems pair carries its slot number as its second value.
    for (int n = 1; n <= 20; ++n) QCOMPARE(app().addMenuItems.at(n - 1).second, n);
    QVERIFY(bar->item(" 添加 ", "更多模板")->isVisible());

    // Each item passes its own position.
    int chosen = 0;
    hooks().onAddMenuItemSelected = [&](int n) { chosen = n; };
    bar->addItem(2)->trigger();
    QCOMPARE(chosen, 2);
    // Slot 2 holds the second-lowest 顺序, 10, so its key is K10.
    QCOMPARE(app().addMenuTemplateKeys.at(chosen - 1), QString("K10"));
  }

  void fewTemplatesOnB5Paper() {
    TestProgram p;
    clearStarterTemplates(p);
    // 纸张数据 = 0 selects B5, and with it the B table.
    QVERIFY(p.formatDb().exec("UPDATE 基础模板 SET 纸张数据=0"));
    for (int order : {3, 1, 2}) addTemplate(p, "B格式模板", order);
    addTemplate(p, "A格式模板", 4);
    auto* w = new MainWindow;
    QCOMPARE(app().paperField, QString("B5数据"));
    QCOMPARE(app().addMenuFormatTable, QString("B格式模板"));
    // Sorted by 顺序 although inserted 3, 1, 2; the A-table template is ignored.
    QCOMPARE(addCaptions(w->menuBar()), QStringList({"记录1", "记录2", "记录3"}));
    QCOMPARE(visibleEntries(w->menuBar()->menu(" 添加 ")), QString("记录1|记录2|记录3|-|更多模板"));

    // A title is shown as stored, "&" included.
    QVERIFY(p.formatDb().exec("UPDATE B格式模板 SET 病历标题='出院&小结' WHERE 顺序=2"));
    MainMenuBarWindow* bar = LoadMainMenuBarWindow();
    QCOMPARE(bar->addItem(2)->iconText(), QString("出院&小结"));
  }

  void missingFormatDatabaseKeepsPaperAndHidesSlots() {
    TestProgram p;
    clearStarterTemplates(p);
    for (int order : {1, 2}) addTemplate(p, "A格式模板", order);
    auto* w = new MainWindow;
    QCOMPARE(addCaptions(w->menuBar()).size(), 2);
    QCOMPARE(app().paperField, QString("A4数据"));

    // The rebuild after the format database is gone keeps the paper read earlier and shows no
    // template slots.
    QVERIFY(QFile::remove(p.formatPath()));
    MainMenuBarWindow* bar = LoadMainMenuBarWindow();
    QCOMPARE(app().paperField, QString("A4数据"));
    QCOMPARE(app().addMenuFormatTable, QString("A格式模板"));
    QCOMPARE(addCaptions(bar), QStringList());
    QCOMPARE(visibleEntries(bar->menu(" 添加 ")), QString("-|更多模板"));
    QVERIFY(!QFile::exists(p.formatPath()));  // never created
  }

  void missingFormatDatabaseAtFirstCreationGivesB5() {
    TestProgram p;
    // With no format database at the first build the paper falls back to B5.
    QVERIFY(QFile::remove(p.formatPath()));
    auto* w = new MainWindow;
    QCOMPARE(app().paperField, QString("B5数据"));
    QCOMPARE(app().addMenuFormatTable, QString("B格式模板"));
    QCOMPARE(addCaptions(w->menuBar()), QStringList());
    // The header flags still come from dzbl.mdb.
    QVERIFY(app().headerShowsName && app().headerShowsInpatientNo);
  }

  void missingMainDatabase() {
    // As the last check confirms, neither database file exists, yet the bar loads and each value
    // read stays empty.
    TestProgram p(false);
    auto* w = new MainWindow;
    MainMenuBarWindow* bar = w->menuBar();
    QVERIFY(bar);
    QCOMPARE(app().paperField, QString());
    QCOMPARE(app().templateScope, QString());
    QCOMPARE(addCaptions(bar), QStringList());
    QVERIFY(!QFile::exists(p.mainPath()) && !QFile::exists(p.formatPath()));
  }

  void headerFlagsFromMainDatabase() {
    TestProgram p;
    // The main database's 抬头 rows set the flags by 项目: 科室 for department, 床号 for bed, 住院号 for
    // inpatient number.
    QVERIFY(p.mainDb().exec("UPDATE 抬头 SET 选中=0 WHERE 项目 IN ('科室','床号')"));
    QVERIFY(p.mainDb().exec("DELETE FROM 抬头 WHERE 项目='住院号'"));
    QVERIFY(p.formatDb().exec("UPDATE 抬头 SET 选中=0"));  // not read here
    new MainWindow;
    QVERIFY(app().headerShowsName);
    QVERIFY(!app().headerShowsDepartment);
    QVERIFY(app().headerShowsWard);
    QVERIFY(!app().headerShowsBed);
    QVERIFY(!app().headerShowsInpatientNo);  // a missing row is not shown

    // Read again at the next creation.
    QVERIFY(p.mainDb().exec("UPDATE 抬头 SET 选中=1"));
    LoadMainMenuBarWindow();
    QVERIFY(app().headerShowsDepartment && app().headerShowsBed);
  }

  void patientGatingSurvivesRecreation() {
    TestProgram p;
    // The user is not the attending doctor here and the pending state is chosen, so the gating
    // disables 病历, hides 患者待结 and disables the delete button.
    app().currentUserName = "张三";
    auto* w = new MainWindow;
    QVERIFY(w->menuBar()->menu(" 病历 ")->isEnabled());
    app().patientAttendingDoctor = "李四";
    w->pendingButton()->setChecked(true);
    w->ApplyPatientMenuGating();
    // Checks the bar together with the window's own controls, since a rebuilt bar must pick up the
    // gating already applied.
    auto check = [&](MainMenuBarWindow* bar) {
      QVERIFY(!bar->menu(" 病历 ")->isEnabled());
      QCOMPARE(visibleEntries(bar->menu(" 病历 ")),
               QString("登记患者|删除患者|-|病历出科|患者返院"));
      QVERIFY(!w->unit("删除患者按钮")->isEnabled());
      QCOMPARE(visibleEntries(w->popupMenu("列表菜单")),
               QString("患者病历|体 温 单|-|患者出院|患者返院|-|患者转科|删除患者"));
    };
    check(w->menuBar());
    check(LoadMainMenuBarWindow());
    QCOMPARE(w->menuBar()->objectName(), QString("MainMenuBarWindow"));

    // The attending doctor gets the menu back.
    app().patientAttendingDoctor = "张三";
    w->inHospitalButton()->setChecked(true);
    w->ApplyPatientMenuGating();
    // Gating is applied before the rebuild; in the in-hospital state 患者返院 is the entry hidden.
    MainMenuBarWindow* bar = LoadMainMenuBarWindow();
    QVERIFY(bar->menu(" 病历 ")->isEnabled());
    QCOMPARE(visibleEntries(bar->menu(" 病历 ")), QString("登记患者|删除患者|-|患者待结|病历出科"));
  }
};

QTEST_MAIN(TstMainWindowMenuBar)
#include "tst_mainwindow_menubar.moc"
