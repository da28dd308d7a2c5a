#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

#include <QTest>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTabBar>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QPushButton>

#include <utility>

#include "admin/user_accounts.h"
#include "platform/document/document_editor.h"
#include "records/record_add.h"
#include "records/record_view.h"
#include "admin/system_settings_window.h"
#include "admin/user_rights_window.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/grid_unit.h"
#include "platform/ui/tree_colours.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_menu_bar_window.h"
#include "startup/main_window.h"
#include "startup/operation_log.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {
const QString kMark = QStringLiteral("√");
}

class TstAdminSettings : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  void openAs(bool admin) {
    p.reset();
    p = std::make_unique<TestProgram>();
    p->addDepartment("内科", "√");
    p->addDepartment("外科");
    p->addUser("王医生", "pw", "内科", {admin});
    p->mainDb().exec("update 备份 set 医院名称='第一医院'");
    AppState& s = app();
    s.currentUserName = "王医生";
    s.currentDepartment = "内科";
    s.hospitalName = "第一医院";
    s.rightSystemAdmin = admin;
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
  }

  SystemSettingsWindow* enter() {
    callHook(hooks().onMaintenanceMenuSettingsSelected);
    return loadedSystemSettingsWindow();
  }
  void chooseItem(SystemSettingsWindow* w, int index) {
    w->itemTree()->setCurrentItem(w->itemTree()->topLevelItem(index));
  }
  QWidget* unit(const char* name) { return mainWindow()->unit(QString::fromUtf8(name)); }
  void press(const char* name) {
    mainWindow()->unitAs<QToolButton>(QString::fromUtf8(name))->click();
  }

  QStringList column(SystemSettingsWindow* w, int c) {
    QStringList cells;
    for (int r = 1; r < w->grid()->rowCount(); ++r) cells << w->grid()->GetGridCell(r, c);
    return cells;
  }
  QStringList rows(wb::Database& db, const QString& sql) {
    QStringList out;
    wb::Query q = db.query(sql);
    while (q.next()) {
      QStringList cells;
      for (int i = 1; i <= q.columnCount(); ++i) cells << q.text(i);
      out << cells.join("|");
    }
    return out;
  }
  QStringList settingsLog() {
    return rows(p->mainDb(), "select CZSX, CZRY, CZNR, BZ from 操作日志 order by ID");
  }
  // Every settings table of both files, to see that nothing was written.
  QStringList everything() {
    QStringList out;
    for (const char* sql : {"select * from 科室 order by 编号", "select * from 用户 order by 编号",
                            "select * from 备份 order by rowid", "select * from 抬头 order by 编号",
                            "select * from 操作日志 order by ID"})
      out << rows(p->mainDb(), QString::fromUtf8(sql));
    for (const char* sql :
         {"select rowid, * from 系统设置 order by rowid", "select * from 抬头 order by 编号",
          "select 编号, 纸张数据 from 基础模板 order by 编号"})
      out << rows(p->formatDb(), QString::fromUtf8(sql));
    return out;
  }
  // Types into a cell, ticks a check box ("1"/"0"), or deletes the row ("<delete>").
  void edit(SystemSettingsWindow* w, int row, int column, const QString& typed) {
    wb::GridUnit* g = w->grid();
    if (typed == "<delete>") {
      g->setCurrentCell(row, 1);
      press("删除项目按钮");
    } else if (g->columnInputKind(column) == wb::GridUnit::CheckInput) {
      g->SetGridCheck(row, column, typed == "1");
    } else {
      g->SetGridCell(row, column, typed);
    }
  }
  // The page of a manager who may also see the statistics, with an entry
  // typed into 诊断名称 and not saved.
  SystemSettingsWindow* enterWithUnsavedEntry() {
    openAs(true);
    app().rightStatisticsQuery = true;
    SystemSettingsWindow* w = enter();
    chooseItem(w, 3);
    press("添加项目按钮");
    w->grid()->SetGridCell(1, 1, "肺炎");
    return w;
  }
  void clickAt(SystemSettingsWindow* w, int row, int x) {
    w->grid()->setCurrentCell(row, 1);
    w->OnAdvancedGrid1ClickedAt(x, 5);
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  // Entering shows the page with the hospital name; the add and delete
  // buttons follow the item; leaving keeps the window with its edits.
  void enterItemsAndLeave() {
    openAs(true);
    SystemSettingsWindow* w = enter();
    QVERIFY(w);
    QVERIFY(mainWindow()->settingsFrame()->isVisible());
    QVERIFY(unit("系统设置工具条")->isVisible() && !unit("主页工具条")->isVisible());
    QCOMPARE(w->parentWidget(), mainWindow()->settingsFrame());
    QCOMPARE(wb::customDrawTree(), w->itemTree());
    QCOMPARE(w->grid()->GetGridCell(0, 1), QStringLiteral("医 院 名 称"));
    QCOMPARE(w->grid()->GetGridCell(1, 1), QStringLiteral("第一医院"));
    const bool enabled[12] = {false, true, false, true, true,  true,
                              true,  true, true,  true, false, false};
    for (int i = 0; i < 12; ++i) {
      chooseItem(w, i);
      QCOMPARE(unit("添加项目按钮")->isEnabled(), enabled[i]);
      QCOMPARE(unit("删除项目按钮")->isEnabled(), enabled[i]);
      QVERIFY(!w->helpLabel()->text().isEmpty());
    }
    chooseItem(w, 3);
    press("添加项目按钮");
    w->grid()->SetGridCell(1, 1, "肺炎");
    press("退出系统设置按钮");
    QVERIFY(!mainWindow()->settingsFrame()->isVisible() && unit("主页工具条")->isVisible());
    QCOMPARE(wb::customDrawTree(), mainWindow()->patientTree());
    QCOMPARE(enter(), w);
    QCOMPARE(column(w, 1), QStringList{"肺炎"});
  }

  // While the page shows, the menu cannot put the statistics into the frame,
  // which would destroy the settings window with its unsaved edits.
  void menuWaitsWhileTheSettingsShow() {
    SystemSettingsWindow* w = enterWithUnsavedEntry();
    QMenuBar* bar = mainWindow()->menuBar()->menuBarUnit();
    QVERIFY(!bar->isEnabled());
    QMenu* statistics = mainWindow()->menuBar()->menu(" 统计 ");
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(statistics->menuAction()).center());
    QVERIFY(!statistics->isVisible());
    callHook(hooks().onStatisticsMenuStatisticDataSelected);
    QVERIFY(!wb::loadedWindow("StatisticsWindow"));
    QCOMPARE(loadedSystemSettingsWindow(), w);
    QCOMPARE(column(w, 1), QStringList{"肺炎"});
    // Leaving gives the home page its tool bar and menu back.
    press("退出系统设置按钮");
    QVERIFY(bar->isEnabled() && unit("主页工具条")->isVisible() && unit("主页工具条")->isEnabled());
    QCOMPARE(enter(), w);
    QCOMPARE(column(w, 1), QStringList{"肺炎"});
  }

  // The users page shows its rows every time the page is shown again.
  void usersPageAfterReopening() {
    openAs(true);
    p->addUser("赵医生", "pw", "外科");
    SystemSettingsWindow* w = enter();
    chooseItem(w, 2);
    const QStringList users{"王医生", "赵医生"};
    QCOMPARE(column(w, 1), users);
    for (int round = 0; round < 2; ++round) {
      press("退出系统设置按钮");
      QCOMPARE(enter(), w);
      QCOMPARE(w->currentItem(), 2);
      QCOMPARE(column(w, 1), users);
      QVERIFY(w->grid()->isVisible());
      QTableView* view = w->grid()->view();
      QVERIFY(!view->visualRect(view->model()->index(2, 1)).isEmpty());
    }
  }

  void notForOtherUsers() {
    openAs(false);
    QVERIFY(!enter());
    QVERIFY(!mainWindow()->settingsFrame()->isVisible());
    QVERIFY(unit("主页工具条")->isVisible());
  }

  // Whatever 备份 held when the grid was filled, the typed name is what the
  // program reads back: the one 备份 row holds it, and nothing is asked when
  // nobody else stored another name since.
  void hospitalName_data() {
    QTest::addColumn<QString>("setup");  // before the grid is filled
    QTest::addColumn<QString>("other");  // another computer's save, after it was filled
    QTest::newRow("stored") << ""
                            << "";
    QTest::newRow("stored NULL") << "update 备份 set 医院名称=NULL"
                                 << "";
    QTest::newRow("none stored") << "delete from 备份"
                                 << "";
    QTest::newRow("none stored, the shown name stored there since")
        << "delete from 备份"
        << "insert into 备份 (医院名称, 备份地址) values ('第一医院', '')";
  }
  void hospitalName() {
    QFETCH(QString, setup);
    QFETCH(QString, other);
    openAs(true);
    if (!setup.isEmpty()) QVERIFY(p->mainDb().exec(setup));
    SystemSettingsWindow* w = enter();
    if (!other.isEmpty()) QVERIFY(p->mainDb().exec(other));
    // Typed into the cell and saved while the cell is still being edited.
    w->grid()->EditGridCell(1, 1);
    auto* editor = w->grid()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText("第二医院");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("医院名称保存成功！"));
    QCOMPARE(w->grid()->GetGridCell(1, 1), QStringLiteral("第二医院"));
    QCOMPARE(rows(p->mainDb(), "select 医院名称 from 备份"), QStringList{"第二医院"});
    QCOMPARE(app().hospitalName, QStringLiteral("第二医院"));
    QCOMPARE(mainWindow()->windowTitle(), QStringLiteral("第二医院 电子病历书写系统    内科"));
    QCOMPARE(unit("间隔线框")->width(), 346);  // 33 bytes × 10.5, the fraction cut
    QCOMPARE(settingsLog(), QStringList{"系统设置|王医生|保存设置：医院名称|内科"});
  }

  // One default department at most; a saved default becomes the department.
  void departments() {
    openAs(true);
    SystemSettingsWindow* w = enter();
    chooseItem(w, 1);
    QCOMPARE(column(w, 1), QStringList({"内科", "外科"}));
    QCOMPARE(column(w, 3), QStringList({kMark, ""}));
    clickAt(w, 2, 240);  // on 床位数: nothing
    QCOMPARE(column(w, 3), QStringList({kMark, ""}));
    clickAt(w, 2, 241);
    QCOMPARE(column(w, 3), QStringList({"", kMark}));
    clickAt(w, 2, 300);
    QCOMPARE(column(w, 3), QStringList({"", ""}));
    clickAt(w, 2, 300);
    press("添加项目按钮");
    QCOMPARE(w->grid()->GetGridCell(3, 0), QStringLiteral("3"));
    w->grid()->SetGridCell(3, 1, "儿科");
    w->grid()->SetGridCell(3, 2, "１２");  // as a Chinese input method types it
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("科室信息保存成功！"));
    QCOMPARE(rows(p->mainDb(), "select 科室, 床位, 默认 from 科室 order by 编号"),
             QStringList({"内科|40|", "外科|40|√", "儿科|12|"}));
    QCOMPARE(app().currentDepartment, QStringLiteral("外科"));
    QCOMPARE(mainWindow()->windowTitle(), QStringLiteral("第一医院 电子病历书写系统    外科"));
  }

  // A department saved here is offered at once by the user window of a login
  // made without a department (the first login of a fresh database).
  void userWindowOffersSavedDepartment() {
    openAs(true);
    app().currentDepartment = "";
    SystemSettingsWindow* w = enter();
    chooseItem(w, 1);
    clickAt(w, 1, 300);  // no default department either
    press("添加项目按钮");
    w->grid()->SetGridCell(3, 1, "儿科");
    w->grid()->SetGridCell(3, 2, "0");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    UserRightsWindow users;
    QStringList offered;
    for (int i = 0; i < users.departmentBox()->count(); ++i)
      offered << users.departmentBox()->itemText(i);
    QCOMPARE(offered, QStringList({"儿科", "内科", "外科"}));
  }

  // A save that fails half-way keeps every department as it was.
  void departmentsSaveIsAllOrNothing() {
    openAs(true);
    p->mainDb().exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON 科室 WHEN NEW.科室='坏' BEGIN SELECT RAISE(ABORT, "
        "'no'); END");
    SystemSettingsWindow* w = enter();
    chooseItem(w, 1);
    clickAt(w, 2, 300);
    press("添加项目按钮");
    w->grid()->SetGridCell(3, 1, "坏");
    w->grid()->SetGridCell(3, 2, "10");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("科室信息保存失败！"));
    QCOMPARE(rows(p->mainDb(), "select 科室, 默认 from 科室 order by 编号"),
             QStringList({"内科|√", "外科|"}));
    QCOMPARE(app().currentDepartment, QStringLiteral("内科"));
    // The log tells only what was saved.
    QCOMPARE(settingsLog(), QStringList());
  }

  // A save refused where a file of the database cannot be written names the
  // file, under the save's own failure.
  void failedSaveNamesAnUnwritableFile() {
    openAs(true);
    // A user whom the system lets write anyway is refused here by the file.
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON 科室 BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QVERIFY(QFile::setPermissions(p->mainPath(), QFile::ReadOwner));
    SystemSettingsWindow* w = enter();
    chooseItem(w, 1);
    press("添加项目按钮");
    w->grid()->SetGridCell(3, 1, "儿科");
    w->grid()->SetGridCell(3, 2, "10");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(),
             "科室信息保存失败！\n以下文件或文件夹没有写入权限：\n" +
                 QDir::toNativeSeparators(QFileInfo(p->mainPath()).absoluteFilePath()) +
                 "\n请让管理员给它们写入权限后再保存。");
    QVERIFY(QFile::setPermissions(p->mainPath(), QFile::ReadOwner | QFile::WriteOwner));
  }

  // A list keeps the other categories; an added empty row is stored empty;
  // a deleted row is logged at once.
  void dictionaryLists() {
    openAs(true);
    wb::Database& f = p->formatDb();
    for (const char* row : {"肺炎|疾病名称", "咳嗽|主诉", "感冒|疾病名称", "北京|联系地址"}) {
      const QStringList v = QString::fromUtf8(row).split('|');
      f.exec("insert into 系统设置 (项目, 备注) values (?, ?)", {v[0], v[1]});
    }
    SystemSettingsWindow* w = enter();
    chooseItem(w, 3);
    QCOMPARE(w->grid()->GetGridCell(0, 1), QStringLiteral("常 用 诊 断"));
    QCOMPARE(column(w, 1), QStringList({"肺炎", "感冒"}));
    // A deletion goes to the log with the save that stores it; one never saved,
    // or of a row never stored, is not logged.
    w->grid()->setCurrentCell(1, 1);
    press("删除项目按钮");
    QCOMPARE(column(w, 1), QStringList({"感冒"}));
    QCOMPARE(settingsLog(), QStringList());
    chooseItem(w, 4);
    chooseItem(w, 3);
    QCOMPARE(column(w, 1), QStringList({"肺炎", "感冒"}));
    press("添加项目按钮");
    w->grid()->setCurrentCell(3, 1);
    press("删除项目按钮");
    w->grid()->setCurrentCell(1, 1);
    press("删除项目按钮");
    QCOMPARE(settingsLog(), QStringList());
    // The header row is never deleted.
    w->grid()->setCurrentCell(0, 1);
    press("删除项目按钮");
    QCOMPARE(w->grid()->GetGridCell(0, 1), QStringLiteral("常 用 诊 断"));
    press("添加项目按钮");
    w->grid()->SetGridCell(2, 1, "O'Brien's 病");
    press("添加项目按钮");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("诊断信息保存成功！"));
    QCOMPARE(rows(f, "select 项目, 备注 from 系统设置 order by 备注, rowid"),
             QStringList({"咳嗽|主诉", "感冒|疾病名称", "O'Brien's 病|疾病名称", "|疾病名称",
                          "北京|联系地址"}));
    QCOMPARE(settingsLog(), QStringList({"系统设置|王医生|删除设置：诊断名称—肺炎|内科",
                                         "系统设置|王医生|保存设置：诊断名称|内科"}));
    chooseItem(w, 6);
    QCOMPARE(w->grid()->rowCount(), 1);
  }

  // Departments, users and list entries in pinyin order, as a dictionary
  // lists them, whatever order they were stored in.
  void listsInPinyinOrder() {
    openAs(true);
    for (const char* d : {"眼科", "骨科", "10病区", "急诊科", "2病区", "儿科", "1病区"})
      p->addDepartment(d);
    p->addUser("安医生", "pw", "内科");
    p->addUser("陈医生", "pw", "儿科");
    for (const char* entry : {"感冒", "哮喘", "肺炎", "咳嗽", "腹泻"})
      p->formatDb().exec("insert into 系统设置 (项目, 备注) values (?, '疾病名称')", {entry});
    // Digits inside a name sort by their value.
    const QStringList departments{"1病区",  "2病区", "10病区", "儿科", "骨科",
                                  "急诊科", "内科",  "外科",   "眼科"};
    SystemSettingsWindow* w = enter();
    chooseItem(w, 1);
    QCOMPARE(column(w, 1), departments);
    chooseItem(w, 2);
    QCOMPARE(column(w, 1), QStringList({"陈医生", "安医生", "王医生"}));
    QCOMPARE(w->grid()->columnChoices(3), departments);
    chooseItem(w, 3);
    QCOMPARE(column(w, 1), QStringList({"肺炎", "腹泻", "感冒", "咳嗽", "哮喘"}));
  }

  void usersGrid() {
    openAs(true);
    const qint64 other = p->addUser("赵医生", "pw", "外科", {false, true});
    SystemSettingsWindow* w = enter();
    chooseItem(w, 2);
    wb::GridUnit* g = w->grid();
    QCOMPARE(g->columnCount(), 13);
    QCOMPARE(column(w, 1), QStringList({"王医生", "赵医生"}));
    QCOMPARE(column(w, 12), QStringList({"1", QString::number(other)}));
    QVERIFY(g->GetGridCheck(1, 4) && !g->GetGridCheck(2, 4) && g->GetGridCheck(2, 5));
    QCOMPARE(g->columnChoices(3), QStringList({"内科", "外科"}));
    g->SetGridCell(2, 1, "O'Neil");
    g->SetGridCell(2, 3, "内科");
    g->SetGridCheck(2, 11, true);
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("用户信息保存成功！"));
    QCOMPARE(rows(p->mainDb(), "select 用户, 科室, XTGL, SXBL, TJCX from 用户 order by 编号"),
             QStringList({"王医生|内科|1|0|0", "O'Neil|内科|0|1|1"}));
    // The rights in use stay as loaded at login.
    QVERIFY(!app().rightStatisticsQuery);
  }

  // A rename or move in the grid is checked as an addition is: on the trimmed
  // name, against the department's other accounts, once every row is written
  // (so two users may swap names). A refused save stores and logs nothing.
  void usersGridRenames_data() {
    QTest::addColumn<QString>("first");   // typed over 王医生 (内科)
    QTest::addColumn<QString>("second");  // typed over 赵医生 (内科)
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");
    const QStringList before{"王医生|内科", "赵医生|内科", "孙医生|外科"};
    QTest::newRow("taken") << "王医生"
                           << "王医生"
                           << "内科"
                           << "该用户已存在。" << before;
    QTest::newRow("taken, blank after") << "王医生"
                                        << "王医生 "
                                        << "内科"
                                        << "该用户已存在。" << before;
    QTest::newRow("taken, full-width blanks") << "王医生"
                                              << "　王医生　"
                                              << "内科"
                                              << "该用户已存在。" << before;
    QTest::newRow("moved onto a name") << "王医生"
                                       << "孙医生"
                                       << "外科"
                                       << "该用户已存在。" << before;
    QTest::newRow("blanks only") << "王医生"
                                 << "　 "
                                 << "内科"
                                 << "第 2 行的姓名不能为空，没有保存。" << before;
    QTest::newRow("free elsewhere")
        << "王医生"
        << "王医生 "
        << "外科"
        << "用户信息保存成功！" << QStringList{"王医生|内科", "王医生|外科", "孙医生|外科"};
    QTest::newRow("swapped") << "赵医生"
                             << "王医生"
                             << "内科"
                             << "用户信息保存成功！"
                             << QStringList{"赵医生|内科", "王医生|内科", "孙医生|外科"};
  }
  void usersGridRenames() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, department);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    openAs(true);
    p->addUser("赵医生", "pw", "内科");
    p->addUser("孙医生", "pw", "外科");
    SystemSettingsWindow* w = enter();
    chooseItem(w, 2);
    QCOMPARE(column(w, 1), QStringList({"王医生", "赵医生", "孙医生"}));
    w->grid()->SetGridCell(1, 1, first);
    w->grid()->SetGridCell(2, 1, second);
    w->grid()->SetGridCell(2, 3, department);
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), message);
    QCOMPARE(rows(p->mainDb(), "select 用户, 科室 from 用户 order by 编号"), stored);
    QCOMPARE(settingsLog().size(), message.contains("成功") ? 1 : 0);
  }

  // A save over rows that someone else (another computer) changed since the
  // grid was filled asks first, naming who saved the item last and each value
  // 确定 would replace: 取消, and Enter alone, store nothing and keep the typed
  // text, 确定 stores this user's version.
  void savesAskBeforeReplacingOthers_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("setup");  // on the file of the item, before the grid is filled
    QTest::addColumn<QString>("other");  // another computer's save, after it was filled
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("detail");
    QTest::newRow("医院名称") << 0 << ""
                              << "update 备份 set 医院名称='第三医院'" << 1 << 1 << "第二医院"
                              << "select 医院名称 from 备份"
                              << "第三医院"
                              << "第二医院"
                              << "\n    医院名称：现为“第三医院”，将改为“第二医院”";
    QTest::newRow("医院名称, none stored when filled")
        << 0 << "delete from 备份"
        << "insert into 备份 (医院名称, 备份地址) values ('第三医院', '')" << 1 << 1 << "第二医院"
        << "select group_concat(医院名称) from 备份"
        << "第三医院"
        << "第二医院"
        << "\n    医院名称：现为“第三医院”，将改为“第二医院”";
    QTest::newRow("科室设置, beds") << 1 << ""
                                    << "update 科室 set 床位=50 where 科室='外科'" << 2 << 2 << "60"
                                    << "select group_concat(床位) from 科室 where 科室='外科'"
                                    << "50"
                                    << "60"
                                    << "\n    【外科】床位数：现为“50”，将改为“60”";
    QTest::newRow("科室设置, row deleted there")
        << 1 << ""
        << "delete from 科室 where 科室='外科'" << 2 << 2 << "60"
        << "select group_concat(床位) from 科室 where 科室='外科'"
        << ""
        << "60"
        << "\n    【外科】：已被删除，将按您的版本重新加入";
    QTest::newRow("科室设置, deleted here")
        << 1 << ""
        << "update 科室 set 床位=50 where 科室='外科'" << 2 << 2 << "<delete>"
        << "select group_concat(床位) from 科室 where 科室='外科'"
        << "50"
        << ""
        << "\n    【外科】床位数：现为“50”，将随这一行删去";
    QTest::newRow("用户权限") << 2 << ""
                              << "update 用户 set 用户='赵主任' where 用户='赵医生'" << 2 << 1
                              << "赵大夫"
                              << "select 用户 from 用户 where 科室='外科'"
                              << "赵主任"
                              << "赵大夫"
                              << "\n    【赵医生】姓名：现为“赵主任”，将改为“赵大夫”";
    QTest::newRow("诊断名称") << 3
                              << "insert into 系统设置 (项目, 备注) values ('肺炎', '疾病名称')"
                              << "update 系统设置 set 项目='肺部感染' where 项目='肺炎'" << 1 << 1
                              << "重症肺炎"
                              << "select group_concat(项目) from 系统设置 where 备注='疾病名称'"
                              << "肺部感染"
                              << "重症肺炎"
                              << "\n    【肺炎】常用诊断：现为“肺部感染”，将改为“重症肺炎”";
  }
  void savesAskBeforeReplacingOthers() {
    QFETCH(int, item);
    QFETCH(QString, setup);
    QFETCH(QString, other);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, probe);
    QFETCH(QString, theirs);
    QFETCH(QString, mine);
    QFETCH(QString, detail);
    openAs(true);
    p->addUser("赵医生", "pw", "外科");
    wb::Database& db = item >= 3 ? p->formatDb() : p->mainDb();
    if (!setup.isEmpty()) QVERIFY(db.exec(setup));
    SystemSettingsWindow* w = enter();
    chooseItem(w, item);
    edit(w, row, column, typed);
    // The other computer's save and its log entry, as this program writes them.
    wbtest::OtherProgram saving(item >= 3 ? p->formatPath() : p->mainPath());
    QVERIFY(saving.tell("open"));
    QVERIFY(saving.tell("exec " + other));
    const QString caption = w->itemTree()->currentItem()->text(0);
    wbtest::OtherProgram logging(p->mainPath());
    QVERIFY(logging.tell("open"));
    QVERIFY(logging.tell(QStringList{"log", "2026-12-13 10:00:00", "", "", "系统设置", "赵医生",
                                     "保存设置：" + caption, SettingsSubject(caption).key, ""}
                             .join('\t')));
    const int logged = settingsLog().size();
    for (const QString answer : {"cancel", "enter", "ok"}) {
      const bool replace = answer == "ok";
      if (answer == "ok") p->dialogs().confirmOk();
      if (answer == "cancel") p->dialogs().confirmCancel();
      if (answer == "enter") p->dialogs().pressEnter();
      if (replace) p->dialogs().confirmOk();  // the save's own message
      press("保存项目按钮");
      const QStringList asked = p->dialogs().texts();
      const QString question = asked.at(asked.size() - (replace ? 2 : 1));
      QVERIFY2(question.contains(detail), qPrintable(question));
      QVERIFY(question.startsWith(caption + "在您打开之后已被其他用户修改并保存，这次没有保存。\n"
                                            "据操作日志，它最近一次由【赵医生】于2026-12-13 "
                                            "10:00:00保存。\n"));
      QCOMPARE(db.scalar(probe).toString(), replace ? mine : theirs);
      // The name the program reads back is the one stored.
      if (item == 0 && replace) QCOMPARE(app().hospitalName, mine);
      if (!replace) {
        // Nothing stored, nothing logged, the typed text still on screen.
        QCOMPARE(settingsLog().size(), logged);
        if (typed != "<delete>") QCOMPARE(w->grid()->GetGridCell(row, column), typed);
      }
    }
    QVERIFY(p->dialogs().texts().last().endsWith("保存成功！"));
    QCOMPARE(settingsLog().last(),
             "系统设置|王医生|保存设置：" + w->itemTree()->currentItem()->text(0) + "|内科");
  }

  // A deletion is logged under the name it was stored with, only when this
  // save deleted the row, and never apart from its save: a save that writes
  // dzbl.mdb (the page-header items too) stores nothing when its log rows
  // cannot be written; one of fwqdz.mdb alone says that its log is missing.
  void saveLogsWhatItStored_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("setup");  // on the file of the item, before the grid is filled
    QTest::addColumn<QString>("typed");  // typed over row 2 before it is deleted
    QTest::addColumn<QString>("other");  // another computer's save, after the grid was filled
    QTest::addColumn<bool>("logRefused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QString>("left");  // the names stored afterwards
    const QString twoDiagnoses =
        "insert into 系统设置 (项目, 备注) values ('发热', '疾病名称'), ('肺炎', '疾病名称')";
    QTest::newRow("department typed over, then deleted")
        << 1 << ""
        << "骨科"
        << "" << false << "科室信息保存成功！"
        << QStringList({"删除设置：科室设置—外科", "保存设置：科室设置"}) << "内科";
    QTest::newRow("department deleted there first")
        << 1 << ""
        << ""
        << "delete from 科室 where 科室='外科'" << false << "科室信息保存成功！"
        << QStringList({"保存设置：科室设置"}) << "内科";
    QTest::newRow("diagnosis typed over, then deleted")
        << 3 << twoDiagnoses << "肺部感染"
        << "" << false << "诊断信息保存成功！"
        << QStringList({"删除设置：诊断名称—肺炎", "保存设置：诊断名称"}) << "发热";
    QTest::newRow("diagnosis deleted there first")
        << 3 << twoDiagnoses << ""
        << "delete from 系统设置 where 项目='肺炎'" << false << "诊断信息保存成功！"
        << QStringList({"保存设置：诊断名称"}) << "发热";
    QTest::newRow("department, log refused")
        << 1 << ""
        << ""
        << "" << true << "科室信息保存失败！" << QStringList() << "内科,外科";
    QTest::newRow("diagnosis, log refused")
        << 3 << twoDiagnoses << ""
        << "" << true << "诊断信息保存成功，但操作日志没有写入！" << QStringList() << "发热";
    // Row 2 of the page-header items is not deleted but unticked.
    QTest::newRow("page-header items, log refused")
        << 11 << ""
        << ""
        << "" << true << "页眉项目保存失败！" << QStringList() << "1,1,1,1,1";
  }
  void saveLogsWhatItStored() {
    QFETCH(int, item);
    QFETCH(QString, setup);
    QFETCH(QString, typed);
    QFETCH(QString, other);
    QFETCH(bool, logRefused);
    QFETCH(QString, message);
    QFETCH(QStringList, logged);
    QFETCH(QString, left);
    openAs(true);
    wb::Database& db = item >= 3 ? p->formatDb() : p->mainDb();
    if (!setup.isEmpty()) QVERIFY(db.exec(setup));
    SystemSettingsWindow* w = enter();
    chooseItem(w, item);
    if (!typed.isEmpty()) edit(w, 2, 1, typed);
    if (item == 11) clickAt(w, 2, 441);
    else edit(w, 2, 1, "<delete>");
    if (!other.isEmpty()) QVERIFY(db.exec(other));
    if (logRefused)
      QVERIFY(
          p->mainDb().exec("CREATE TRIGGER refuse BEFORE INSERT ON 操作日志 BEGIN SELECT "
                           "RAISE(ABORT, 'no'); END"));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), message);
    QCOMPARE(rows(p->mainDb(), "select CZNR from 操作日志 order by ID"), logged);
    const char* probe = item == 11  ? "select group_concat(选中) from 抬头 order by 编号"
                        : item >= 3 ? "select group_concat(项目) from 系统设置 order by rowid"
                                    : "select group_concat(科室) from 科室 order by 编号";
    QCOMPARE(db.scalar(probe).toString(), left);
    if (item == 11) QCOMPARE(p->mainDb().scalar(probe).toString(), left);
  }

  // What someone else changed beside this user's changes is kept: only the
  // cells this user changed are written, and nothing is asked.
  void savesKeepOthersChanges() {
    openAs(true);
    p->addUser("赵医生", "pw", "外科");
    SystemSettingsWindow* w = enter();
    chooseItem(w, 1);
    w->grid()->SetGridCell(2, 2, "45");
    clickAt(w, 2, 300);  // 外科 becomes the default
    QVERIFY(p->mainDb().exec("update 科室 set 床位=50 where 科室='内科'"));
    QVERIFY(p->mainDb().exec("insert into 科室 (科室, 床位) values ('儿科', 20)"));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("科室信息保存成功！"));
    QCOMPARE(rows(p->mainDb(), "select 科室, 床位, 默认 from 科室 order by 编号"),
             QStringList({"内科|50|", "外科|45|√", "儿科|20|"}));
    // The grid shows what is stored now.
    QCOMPARE(column(w, 1), QStringList({"儿科", "内科", "外科"}));

    chooseItem(w, 2);
    w->grid()->SetGridCheck(2, 5, true);
    QVERIFY(p->mainDb().exec("update 用户 set TJCX=1, 级别='护师' where 用户='赵医生'"));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(rows(p->mainDb(), "select 级别, SXBL, TJCX from 用户 where 用户='赵医生'"),
             QStringList{"护师|1|1"});

    chooseItem(w, 11);
    clickAt(w, 1, 441);
    for (wb::Database* file : {&p->formatDb(), &p->mainDb()})
      QVERIFY(file->exec("update 抬头 set 选中=0 where 编号=2"));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    for (wb::Database* file : {&p->formatDb(), &p->mainDb()})
      QCOMPARE(rows(*file, "select 选中 from 抬头 order by 编号"),
               QStringList({"0", "0", "1", "1", "1"}));

    // A paper choice this user did not make is not written over another's.
    app().paperField = "A4数据";
    chooseItem(w, 10);
    QVERIFY(p->formatDb().exec("update 基础模板 set 纸张数据=0"));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->formatDb().scalar("select 纸张数据 from 基础模板").toInt(), 0);
    QCOMPARE(app().paperField, QStringLiteral("B5数据"));
    // Nor is one that someone else made too asked about.
    clickAt(w, 1, 441);
    QVERIFY(p->formatDb().exec("update 基础模板 set 纸张数据=1"));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("纸张格式保存成功！"));
    QCOMPARE(p->formatDb().scalar("select 纸张数据 from 基础模板").toInt(), 1);
    QCOMPARE(app().paperField, QStringLiteral("A4数据"));
  }

  // Typed values that cannot be stored are refused, naming the field; nothing
  // is stored or logged and the typed text stays. Names compare without the
  // white space and invisible characters at their ends; a department move is
  // checked as a rename; some account always keeps 系统管理.
  void hostileInputRefused_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString control = QStringLiteral("含有控制字符或不可见字符，没有保存。");
    // 科室设置: 1 内科, 2 外科.
    QTest::newRow("科室 empty") << 1 << 1 << 1 << ""
                                << "第 1 行的科室名称不能为空，没有保存。";
    QTest::newRow("科室 invisible only") << 1 << 1 << 1 << "\u200B\u3000\t"
                                         << "第 1 行的科室名称不能为空，没有保存。";
    for (const auto& [name, typed] :
         {std::pair{"TAB", "内\t科"}, std::pair{"line break", "内\r\n科"},
          std::pair{"ESC", "内\x1B科"}, std::pair{"right-to-left override", "内\u202E科"},
          std::pair{"zero-width joiner", "内\u200D科"}})
      QTest::addRow("科室 %s inside", name)
          << 1 << 1 << 1 << QString(typed) << "第 1 行的科室名称" + control;
    QTest::newRow("科室 NUL inside") << 1 << 1 << 1 << QString("内") + QChar(0) + "科"
                                     << "第 1 行的科室名称" + control;
    QTest::newRow("科室 look-alike") << 1 << 2 << 1 << "内科\u00A0"
                                     << "科室名称“内科”与另一个科室相同，没有保存。";
    for (const char* beds : {"1e300", "NaN", "-1", "", "12.5", "100000", "4０张", "inf"})
      QTest::addRow("床位 %s", beds)
          << 1 << 1 << 2 << QString(beds)
          << QString("第 1 行的床位数“%1”不是 0 到 99999 之间的整数，没有保存。").arg(beds);
    // 用户权限: 1 王医生/内科 (the only manager), 2 赵医生/内科, 3 王医生/外科.
    QTest::newRow("用户 TAB inside") << 2 << 2 << 1 << "赵\t医生"
                                     << "第 2 行的姓名" + control;
    QTest::newRow("用户 TAB after") << 2 << 2 << 1 << "王医生\t"
                                    << "该用户已存在。";
    QTest::newRow("用户 no-break space after") << 2 << 2 << 1 << "王医生\u00A0"
                                               << "该用户已存在。";
    QTest::newRow("用户 zero-width space before") << 2 << 2 << 1 << "\u200B王医生"
                                                  << "该用户已存在。";
    QTest::newRow("用户 department alone") << 2 << 3 << 3 << "内科"
                                           << "该用户已存在。";
    QTest::newRow("用户 last manager")
        << 2 << 1 << 4 << "0"
        << QString(
               "这样将没有任何用户拥有系统管理权限，以后无人能进入系统设置、格式模板和用户管理。\n"
               "至少要有一个用户拥有系统管理权限，这次没有保存。");
    // 诊断名称: a row added for the entry.
    QTest::newRow("诊断 ESC inside") << 3 << 1 << 1 << "感\x1B冒"
                                     << "第 1 行的常用诊断" + control;
  }
  void hostileInputRefused() {
    QFETCH(int, item);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    openAs(true);
    p->addUser("赵医生", "pw", "内科");
    p->addUser("王医生", "pw", "外科");
    SystemSettingsWindow* w = enter();
    chooseItem(w, item);
    if (item == 3) press("添加项目按钮");
    const QStringList before = everything();
    edit(w, row, column, typed);
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QString(message).replace("\r\n", "\n"));
    QCOMPARE(everything(), before);
    if (column != 4) QCOMPARE(w->grid()->GetGridCell(row, column), typed);
  }

  // Two departments drawn alike are one department, though no compatibility
  // form makes them one: a Cyrillic look-alike of a stored name is refused.
  void lookAlikeDepartmentRefused() {
    openAs(true);
    SystemSettingsWindow* w = enter();
    chooseItem(w, 1);
    edit(w, 1, 1, "ICU");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("科室信息保存成功！"));
    const QStringList before = everything();
    const int row = column(w, 1).indexOf("外科") + 1;
    edit(w, row, 1, "\u0406\u0421U");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(),
             QStringLiteral("科室名称“\u0406\u0421U”与另一个科室相同，没有保存。"));
    QCOMPARE(everything(), before);
    QCOMPARE(w->grid()->GetGridCell(row, 1), QStringLiteral("\u0406\u0421U"));
  }

  // With the right taken away after the page opened, no writer of the page
  // stores, deletes or logs anything, and none of them says a word.
  void writersNeedTheRight() {
    openAs(true);
    p->formatDb().exec("insert into 系统设置 (项目, 备注) values ('肺炎', '疾病名称')");
    SystemSettingsWindow* w = enter();
    const QStringList before = everything();
    app().rightSystemAdmin = false;
    for (int item = 0; item < 12; ++item) {
      chooseItem(w, item);
      wb::GridUnit* g = w->grid();
      for (int c = 1; c < g->columnCount(); ++c) {
        if (g->columnInputKind(c) == wb::GridUnit::CheckInput) g->SetGridCheck(1, c, true);
        else if (!g->isCellReadOnly(1, c)) g->SetGridCell(1, c, "改");
      }
      clickAt(w, 1, 500);
      g->setCurrentCell(1, 1);
      press("删除项目按钮");
      press("添加项目按钮");
      press("保存项目按钮");
    }
    QCOMPARE(everything(), before);
  }

  // Edits left in the settings survive a visit to the statistics, which take
  // the frame meanwhile; the next entry shows them again, ready to save.
  void editsSurviveTheStatistics() {
    SystemSettingsWindow* w = enterWithUnsavedEntry();
    press("退出系统设置按钮");
    callHook(hooks().onStatisticsMenuStatisticDataSelected);
    QWidget* statistics = wb::loadedWindow("StatisticsWindow");
    QVERIFY(statistics && statistics->isVisible());
    QCOMPARE(loadedSystemSettingsWindow(), w);
    QVERIFY(!w->isVisible());
    QCOMPARE(app().settingsFrameChildren.size(), 1);
    statistics->findChild<QPushButton*>("退出按钮")->click();
    QCOMPARE(enter(), w);
    QVERIFY(w->isVisible() && !wb::isWindowLoaded(statistics));
    QCOMPARE(w->currentItem(), 3);
    QCOMPARE(column(w, 1), QStringList{"肺炎"});
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->formatDb().scalar("select 项目 from 系统设置").toString(), QStringLiteral("肺炎"));
  }

  void paperFormat() {
    openAs(true);
    app().paperField = "B5数据";
    SystemSettingsWindow* w = enter();
    chooseItem(w, 10);
    QCOMPARE(column(w, 2), QStringList({"", kMark}));
    clickAt(w, 1, 440);
    QCOMPARE(column(w, 2), QStringList({"", kMark}));
    clickAt(w, 1, 441);
    QCOMPARE(column(w, 2), QStringList({kMark, ""}));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("纸张格式保存成功！"));
    QCOMPARE(p->formatDb().scalar("select 纸张数据 from 基础模板").toInt(), 1);
    QCOMPARE(app().paperField, QStringLiteral("A4数据"));
    QCOMPARE(app().addMenuFormatTable, QStringLiteral("A格式模板"));
    clickAt(w, 1, 500);  // no mark left: B5
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->formatDb().scalar("select 纸张数据 from 基础模板").toInt(), 0);
    QCOMPARE(app().paperField, QStringLiteral("B5数据"));
    QCOMPARE(app().addMenuFormatTable, QStringLiteral("B格式模板"));
  }

  // Header items go to both files, so a menu bar made later keeps them.
  // A write that does not happen is reported as failed and changes no state.
  void failedSavesSayFailed() {
    openAs(true);
    app().paperField = "B5数据";
    SystemSettingsWindow* w = enter();
    w->grid()->SetGridCell(1, 1, "第二医院");
    QFile::remove(p->mainPath());
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("医院名称保存失败！"));
    QCOMPARE(app().hospitalName, QStringLiteral("第一医院"));
    chooseItem(w, 2);
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("用户信息保存失败！"));
    chooseItem(w, 10);
    clickAt(w, 1, 441);
    QFile::remove(p->formatPath());
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("纸张格式保存失败！"));
    QCOMPARE(app().paperField, QStringLiteral("B5数据"));
  }

  // A save whose row is gone (a user deleted by another copy of the program, a
  // damaged header or paper table) touched nothing: it says so, changes no state
  // and writes no log row.
  void saveOfAMissingRowSaysFailed_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("removal");
    QTest::addColumn<QString>("message");
    QTest::newRow("用户权限") << 2 << "delete from 用户 where 用户='赵医生'"
                              << "用户信息保存失败！";
    QTest::newRow("页眉项目") << 11 << "delete from 抬头 where 编号=5"
                              << "页眉项目保存失败！";
    QTest::newRow("格式纸张") << 10 << "delete from 基础模板"
                              << "纸张格式保存失败！";
  }
  void saveOfAMissingRowSaysFailed() {
    QFETCH(int, item);
    QFETCH(QString, removal);
    QFETCH(QString, message);
    openAs(true);
    p->addUser("赵医生", "pw", "外科");
    app().paperField = "B5数据";
    const bool nameShown = app().headerShowsName;
    SystemSettingsWindow* w = enter();
    chooseItem(w, item);
    // Only a row the user changed is written: the gone one is 赵医生's.
    if (item == 2) w->grid()->SetGridCheck(2, 11, true);
    else clickAt(w, 1, 441);
    wb::Database& db = item == 10 ? p->formatDb() : p->mainDb();
    QVERIFY(db.exec(removal));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), message);
    QCOMPARE(settingsLog(), QStringList());
    QCOMPARE(app().paperField, QStringLiteral("B5数据"));
    QCOMPARE(app().headerShowsName, nameShown);
    // Nothing was written, in either file.
    QCOMPARE(rows(p->mainDb(), "select TJCX from 用户 order by 编号").first(), QStringLiteral("0"));
    for (wb::Database* file : {&p->formatDb(), &p->mainDb()})
      QCOMPARE(rows(*file, "select 选中 from 抬头 where 编号=1"), QStringList{"1"});
  }

  // Both pages ask the save question of a modified record first.
  void saveQuestionFirst() {
    openAs(true);
    app().rightStatisticsQuery = true;
    wb::Database& db = p->mainDb();
    db.transaction([&] {
      const qint64 id = db.nextNumber("病人");
      return db.exec(
          "INSERT INTO 在院病人 (编号,姓名,住院号,主管医生,科室,性别,年龄,入院日期) "
          "VALUES (?,'张三','100','王医生','内科','男','30岁','2013年3月1日8时')",
          {id});
    });
    mainWindow()->unitAs<QTabBar>("患者选择夹")->setCurrentIndex(1);
    mainWindow()->inHospitalButton()->click();
    QTreeWidget* patients = mainWindow()->patientTree();
    patients->setCurrentItem(patients->topLevelItem(0));
    OnAddMenuItemSelected(app().addMenuTemplateKeys.indexOf("病程记录") + 1);
    QVERIFY(unit("病历外形框")->isVisible());
    auto type = [] {
      QTextEdit* body = recordEditor()->textEdit();
      body->moveCursor(QTextCursor::End);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "x");
      QApplication::sendEvent(body, &press);
      QVERIFY(recordEditor()->IsDocumentModified());
    };
    type();
    p->dialogs().confirmCancel();
    QVERIFY(enter());
    QVERIFY(p->dialogs().texts().last().endsWith("》已修改，是否保存？"));
    QVERIFY(!recordEditor()->IsDocumentModified());
    press("退出系统设置按钮");
    type();
    p->dialogs().confirmCancel();
    callHook(hooks().onStatisticsMenuStatisticDataSelected);
    QVERIFY(p->dialogs().texts().last().endsWith("》已修改，是否保存？"));
    QVERIFY(!recordEditor()->IsDocumentModified());
    QVERIFY(wb::loadedWindow("StatisticsWindow"));
    // The settings window waits aside while the statistics stand in the frame.
    QVERIFY(loadedSystemSettingsWindow() && !loadedSystemSettingsWindow()->isVisible());
  }

  // The level and department columns offer their lists; the rights are check boxes.
  void userGridEditors() {
    openAs(true);
    SystemSettingsWindow* w = enter();
    chooseItem(w, 2);
    wb::GridUnit* g = w->grid();
    g->EditGridCell(1, 2);
    auto* box = g->findChild<QComboBox*>();
    QVERIFY(box);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QStringLiteral("护师"));
    QCOMPARE(g->columnInputKind(4), wb::GridUnit::CheckInput);
    QVERIFY(g->isCellReadOnly(0, 1));
  }

  // Opening a choice editor on a text that is not among the choices and
  // leaving it without a choice keeps the text; saving stores it unchanged.
  void userGridKeepsUnlistedTexts() {
    openAs(true);
    p->mainDb().exec("update 用户 set 级别='主任', 科室='旧科' where 用户='王医生'");
    SystemSettingsWindow* w = enter();
    chooseItem(w, 2);
    wb::GridUnit* g = w->grid();
    for (int column : {2, 3}) {
      g->EditGridCell(1, column);
      QVERIFY(g->findChild<QComboBox*>());
      g->CommitOpenEditor();
    }
    QCOMPARE(g->GetGridCell(1, 2), QStringLiteral("主任"));
    QCOMPARE(g->GetGridCell(1, 3), QStringLiteral("旧科"));
    // An account is stored only under a department of 科室.
    g->SetGridCheck(1, 11, true);
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(),
             QString("用户【王医生】的科室【旧科】不在科室设置中，用户信息没有保存。\n请先在系统设"
                     "置中添加科室，或为该用户选择已有的科室。"));
    QCOMPARE(p->mainDb().scalar("select TJCX from 用户 where 用户='王医生'").toInt(), 0);
    g->SetGridCell(1, 3, "外科");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(
        p->mainDb().scalar("select 级别 || '/' || 科室 from 用户 where 用户='王医生'").toString(),
        QStringLiteral("主任/外科"));
  }

  // A row without a department is refused, and nothing of the grid is stored.
  void userGridNeedsDepartment() {
    openAs(true);
    p->addUser("赵医生", "pw", "外科");
    SystemSettingsWindow* w = enter();
    chooseItem(w, 2);
    wb::GridUnit* g = w->grid();
    g->SetGridCell(1, 1, "王主任");
    g->SetGridCell(2, 3, "");
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(),
             QString("用户【赵医生】的科室【】不在科室设置中，用户信息没有保存。\n请先在系统设置中"
                     "添加科室，或为该用户选择已有的科室。"));
    QCOMPARE(rows(p->mainDb(), "select 用户, 科室 from 用户 order by 编号"),
             QStringList({"王医生|内科", "赵医生|外科"}));
  }

  // A click on a mark cell toggles it also after the grid was scrolled
  // sideways: the click's place counts the scrolled pixels.
  void markClickAfterSidewaysScroll_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("column");
    QTest::newRow("科室设置") << 1 << 3;
    QTest::newRow("格式纸张") << 10 << 2;
    QTest::newRow("页眉项目") << 11 << 2;
  }
  void markClickAfterSidewaysScroll() {
    QFETCH(int, item);
    QFETCH(int, column);
    openAs(true);
    SystemSettingsWindow* w = enter();
    chooseItem(w, item);
    w->grid()->resize(250, 200);
    QTableView* view = w->grid()->view();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QVERIFY(view->horizontalScrollBar()->value() > 0);
    const QRect cell = view->visualRect(view->model()->index(2, column));
    QVERIFY(view->viewport()->rect().contains(cell.center()));
    const QString before = w->grid()->GetGridCell(2, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w->grid()->currentRow(), 2);
    QCOMPARE(w->grid()->GetGridCell(2, column), before == kMark ? QString("") : kMark);
  }

  void headerItems() {
    openAs(true);
    SystemSettingsWindow* w = enter();
    chooseItem(w, 11);
    QCOMPARE(column(w, 1), QStringList({"姓名", "科室", "病室", "床号", "住院号"}));
    QCOMPARE(column(w, 2), QStringList(5, kMark));
    clickAt(w, 2, 441);
    clickAt(w, 4, 441);
    clickAt(w, 4, 441);
    clickAt(w, 5, 441);
    QCOMPARE(column(w, 2), QStringList({kMark, "", kMark, kMark, ""}));
    p->dialogs().confirmOk();
    press("保存项目按钮");
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("页眉项目保存成功！"));
    for (wb::Database* db : {&p->formatDb(), &p->mainDb()})
      QCOMPARE(rows(*db, "select 选中 from 抬头 order by 编号"),
               QStringList({"1", "0", "1", "1", "0"}));
    AppState& s = app();
    QVERIFY(s.headerShowsName && !s.headerShowsDepartment && s.headerShowsWard &&
            s.headerShowsBed && !s.headerShowsInpatientNo);
    s.headerShowsDepartment = true;
    LoadMainMenuBarWindow();
    QVERIFY(!s.headerShowsDepartment && !s.headerShowsInpatientNo && s.headerShowsName);
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstAdminSettings test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_admin_settings.moc"
