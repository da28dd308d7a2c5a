// The format-template page: entry and exit, listing, loading, the template
// prompt, saving with its flags, the header box, the list maintenance, the
// paper switch and the editor commands of its menu window and tool bar.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "records/format_template_menu_window.h"
#include "records/format_template_page.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_menu_bar_window.h"
#include "startup/main_window.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

QWidget* unit(const char* name) { return mainWindow()->unit(QString::fromUtf8(name)); }
template <class T>
T* unitAs(const char* name) {
  return mainWindow()->unitAs<T>(QString::fromUtf8(name));
}
QTreeWidget* tree() { return unitAs<QTreeWidget>("格式模板列表框"); }
wb::DocumentEditor* editor() { return templateEditor(); }
void click(const char* name) { unitAs<QAbstractButton>(name)->click(); }

QStringList listed() {
  QStringList t;
  for (int i = 0; i < tree()->topLevelItemCount(); ++i) t << tree()->topLevelItem(i)->text(0);
  return t;
}

FormatTemplateMenuWindow* menuWindow() {
  for (const FrameChild& c : app().menuFrameChildren)
    if (auto* w = qobject_cast<FormatTemplateMenuWindow*>(c.window.data())) return w;
  return nullptr;
}

QToolButton* toolbarButton(int index) {
  for (QToolButton* b : unit("工具条1")->findChildren<QToolButton*>())
    if (b->property("index").toInt() == index) return b;
  return nullptr;
}

}  // namespace

class TstTemplatesFormat : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  void open(bool admin = true) {
    p = std::make_unique<TestProgram>();
    AppState& s = app();
    s.currentUserName = "管理员甲";
    s.currentDepartment = "内科";
    s.hospitalName = "第一医院";
    s.rightSystemAdmin = admin;
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
  }
  void enter() { mainWindow()->menuBar()->item(" 维护 ", "格式模板")->trigger(); }

  QStringList dbTitles(const QString& table) {
    QStringList t;
    wb::Query q =
        p->formatDb().query(QString("select 标题 from %1 order by 顺序, 编号").arg(table));
    while (q.next()) t << q.text(1);
    return t;
  }
  qint64 idOf(int row) { return tree()->topLevelItem(row)->data(0, Qt::UserRole).toLongLong(); }
  QString lastLog(const QString& column) {
    return p->mainDb()
        .scalar(QString("select %1 from 操作日志 order by ID desc limit 1").arg(column))
        .toString();
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  void entryListsLoadsAndLeaves() {
    open();
    p->formatDb().exec(
        "UPDATE A格式模板 SET 删除=1 WHERE 编号=(select 编号 from A格式模板 order by 顺序, 编号 "
        "limit 1)");
    enter();
    QVERIFY(menuWindow());
    QVERIFY(!mainWindow()->menuBar());  // the home menu bar is gone at once
    QVERIFY(unit("格式模板框")->isVisible());
    QVERIFY(unit("格式模板工具条")->isVisible());
    QVERIFY(!unit("主页工具条")->isVisible());
    QVERIFY(unitAs<QCheckBox>("A4选择框")->isChecked());
    QVERIFY(unit("B5选择框")->isHidden());
    QCOMPARE(app().formatTemplateTable, QString("A格式模板"));
    const QStringList titles = dbTitles("A格式模板");
    QVERIFY(titles.size() >= 2);
    QCOMPARE(listed(), titles);
    QCOMPARE(unitAs<QLabel>("数量标签")->text(), QString("共有模板%1个").arg(titles.size()));
    QVERIFY(editor()->isVisible());
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), titles.first());
    QCOMPARE(app().currentFormatTemplateId, QString::number(idOf(0)));
    QCOMPARE(editor()->GetSheetName(1), "当前模板： " + titles.first());
    QVERIFY(!unit("删除模板按钮")->isEnabled());  // its 删除 flag is set
    QVERIFY(!editor()->IsDocumentModified());

    click("退出按钮2");
    QVERIFY(mainWindow()->menuBar());
    QVERIFY(!menuWindow());
    QVERIFY(unit("格式模板框")->isHidden());
    QVERIFY(unit("主页工具条")->isVisible());
  }

  void refusedWithoutAdminRight() {
    open(false);
    p->dialogs().confirmOk();
    callHook(hooks().onMaintenanceMenuFormatTemplatesSelected);
    QCOMPARE(p->dialogs().texts().last(), QString("你无权维护格式模板！"));
    QVERIFY(unit("格式模板框")->isHidden());
    QVERIFY(mainWindow()->menuBar());
    // The page's writers refuse as well, whatever reaches them.
    const int before = p->formatDb().scalar("select count(*) from A格式模板").toInt();
    app().formatTemplateTable = "A格式模板";
    unitAs<QCheckBox>("A4选择框")->setChecked(true);
    AddFormatTemplate();
    QCOMPARE(p->formatDb().scalar("select count(*) from A格式模板").toInt(), before);
  }

  void emptyTableLoadsNothing() {
    open();
    p->formatDb().exec("DELETE FROM A格式模板");
    enter();
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(unitAs<QLabel>("数量标签")->text(), QString("共有模板0个"));
    QVERIFY(editor()->isHidden());
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->dialogs().texts().last(), QString("文件不存在"));
    // Guarded commands stay silent; 打开 says why.
    p->dialogs().confirmOk();
    menuWindow()->item(" 文件 ", "打开")->trigger();
    QCOMPARE(p->dialogs().texts().last(), QString("模板未打开，无法打开文件！"));
    menuWindow()->item(" 文件 ", "另存")->trigger();
    menuWindow()->item(" 格式 ", "字体")->trigger();
    toolbarButton(25)->click();

    // The first template added to the empty list is in the editor, ready to
    // be written and saved (a click on the one item would load nothing).
    click("新增模板按钮");
    QCOMPARE(tree()->topLevelItemCount(), 1);
    QVERIFY(editor()->isVisible());
    QVERIFY(unit("选择框3")->isVisible());
    // It shows the 页眉 the row was given ("真" until a template said otherwise).
    QVERIFY(unitAs<QCheckBox>("选择框3")->isChecked());
    QCOMPARE(p->formatDb().scalar("select 页眉 from A格式模板").toString(), QString("真"));
    editor()->InsertDocumentText("首个模板", 2);
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->dialogs().texts().last(), QString("新增模板模板保存成功！"));
    QCOMPARE(p->formatDb()
                 .scalar("select 数据 from A格式模板 where 编号=?",
                         {app().currentFormatTemplateId.toLongLong()})
                 .toByteArray(),
             editor()->GetDocumentBytes());
    QCOMPARE(p->formatDb().scalar("select 页眉 from A格式模板").toString(), QString("真"));
  }

  void saveWritesDocumentFlagsAndLog() {
    open();
    enter();
    const qint64 id = idOf(0);
    const QString recordTitle = unitAs<QLineEdit>("病历标题框")->text();
    for (const char* b : {"选择框1", "选择框2", "选择框3"}) unitAs<QCheckBox>(b)->setChecked(true);
    editor()->InsertDocumentText("新写的一句", 2);
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->dialogs().texts().last(),
             unitAs<QLineEdit>("模板标题框")->text() + "模板保存成功！");
    wb::Query q =
        p->formatDb().query("select 选中, 页眉, 添加, 数据 from A格式模板 where 编号=?", {id});
    QVERIFY(q.next());
    QCOMPARE(q.integer("选中"), 1);
    QCOMPARE(q.text("页眉"), QString("真"));
    QCOMPARE(q.text("添加"), QString("是"));
    wb::Document check;
    QString error;
    QVERIFY(check.fromBytes(q.bytes("数据"), &error));
    QVERIFY(check.body()->toPlainText().contains("新写的一句"));
    QCOMPARE(lastLog("CZSX"), QString("保存模版"));
    QCOMPARE(lastLog("CZNR"), "保存模版：" + recordTitle);
    QCOMPARE(lastLog("HZXM"), QString("A格式模板"));
    q = wb::Query();

    // Unticked boxes write the other values.
    for (const char* b : {"选择框1", "选择框2", "选择框3"}) unitAs<QCheckBox>(b)->setChecked(false);
    p->dialogs().confirmOk();
    SaveFormatTemplate();
    QCOMPARE(p->formatDb()
                 .scalar("select 选中||页眉||添加 from A格式模板 where 编号=?", {id})
                 .toString(),
             QString("0假否"));

    // The row is gone behind the page: a failure, and nothing logged.
    const int logs = p->mainDb().scalar("select count(*) from 操作日志").toInt();
    p->formatDb().exec("DELETE FROM A格式模板 WHERE 编号=?", {id});
    p->dialogs().confirmOk();
    SaveFormatTemplate();
    QCOMPARE(p->dialogs().texts().last(),
             unitAs<QLineEdit>("模板标题框")->text() +
                 "模板保存失败！\n此模板已不存在，请重新进入格式模板维护！");
    QCOMPARE(p->mainDb().scalar("select count(*) from 操作日志").toInt(), logs);
  }

  void saveKeepsToTheTableTheTemplateCameFrom() {
    open();
    enter();
    const qint64 id = idOf(0);
    const QByteArray otherBefore =
        p->formatDb().scalar("select 数据 from B格式模板 where 编号=?", {id}).toByteArray();
    // A click on the ticked A4 box empties the list and ticks the hidden B5 box.
    click("A4选择框");
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QVERIFY(unitAs<QCheckBox>("B5选择框")->isChecked());
    editor()->InsertDocumentText("只属于A4", 2);
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->formatDb().scalar("select 数据 from B格式模板 where 编号=?", {id}).toByteArray(),
             otherBefore);
    wb::Document check;
    QVERIFY(check.fromBytes(
        p->formatDb().scalar("select 数据 from A格式模板 where 编号=?", {id}).toByteArray()));
    QVERIFY(check.body()->toPlainText().contains("只属于A4"));
    click("A4选择框");
    QCOMPARE(listed(), dbTitles("A格式模板"));
  }

  // A template whose save failed as the page is left stays, with its
  // changes, when the question that follows is answered with Enter alone.
  void failedSaveOnLeavingKeepsTheTemplate() {
    open();
    enter();
    editor()->InsertDocumentText("改动", 2);
    QVERIFY(p->formatDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE UPDATE ON A格式模板 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    const QString first = listed().at(0);
    p->dialogs().confirmOk();                         // 已修改，是否保存？
    p->dialogs().confirmOk();                         // 模板保存失败！
    p->dialogs().pressEnter();                        // 模板没有保存……
    tree()->setCurrentItem(tree()->topLevelItem(1));  // the user's click
    QCOMPARE(p->dialogs().texts().last(),
             QString("模板没有保存。\n\n确定：放弃修改；取消：留在此模板，稍后再保存。"));
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), first);
    QVERIFY(editor()->IsDocumentModified());
    QVERIFY(editor()->GetSheetText().contains("改动"));
    editor()->SetDocumentModified(false);
  }

  void switchingAsksAboutTheModifiedTemplate() {
    open();
    enter();
    const QString first = listed().at(0);
    const QByteArray stored =
        p->formatDb().scalar("select 数据 from A格式模板 where 编号=?", {idOf(0)}).toByteArray();
    editor()->InsertDocumentText("改动", 2);
    p->dialogs().confirmCancel();
    tree()->setCurrentItem(tree()->topLevelItem(1));  // the user's click
    QCOMPARE(p->dialogs().texts().last(), first + "已修改，是否保存？");
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), listed().at(1));
    QVERIFY(!editor()->IsDocumentModified());
    QCOMPARE(
        p->formatDb().scalar("select 数据 from A格式模板 where 编号=?", {idOf(0)}).toByteArray(),
        stored);

    // OK saves the template being left (not the one chosen).
    editor()->InsertDocumentText("第二处改动", 2);
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    tree()->setCurrentItem(tree()->topLevelItem(0));
    QCOMPARE(p->dialogs().texts().last(), listed().at(1) + "模板保存成功！");
    wb::Document check;
    QString error;
    QVERIFY(check.fromBytes(
        p->formatDb().scalar("select 数据 from A格式模板 where 编号=?", {idOf(1)}).toByteArray(),
        &error));
    QVERIFY(check.body()->toPlainText().contains("第二处改动"));
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), first);

    // OK with a save that fails, then staying, keeps the changes and the
    // template on show.
    editor()->InsertDocumentText("保不住的改动", 2);
    p->formatDb().exec("DELETE FROM A格式模板 WHERE 编号=?", {idOf(0)});
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    p->dialogs().confirmCancel();  // stay
    tree()->setCurrentItem(tree()->topLevelItem(1));
    QCOMPARE(p->dialogs().texts().at(p->dialogs().texts().size() - 2),
             first + "模板保存失败！\n此模板已不存在，请重新进入格式模板维护！");
    QCOMPARE(tree()->currentItem(), tree()->topLevelItem(0));
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), first);
    QVERIFY(editor()->IsDocumentModified());
    QVERIFY(editor()->GetSheetText().contains("保不住的改动"));
    editor()->SetDocumentModified(false);
  }

  // A modified template is asked about on every road that leaves it; 另存
  // writes a file, not the template, so it is still asked about after it. A
  // save that fails lets the user stay with the changes.
  void everyRoadAsksAboutTheModifiedTemplate_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("saveAsFirst");
    QTest::addColumn<bool>("stay");
    QTest::newRow("switch") << "switch" << false << false;
    QTest::newRow("另存, then switch") << "switch" << true << false;
    QTest::newRow("leave") << "leave" << false << false;
    QTest::newRow("exit") << "exit" << false << false;
    QTest::newRow("leave, save fails, stay") << "leave" << false << true;
    QTest::newRow("exit, save fails, stay") << "exit" << false << true;
  }
  void everyRoadAsksAboutTheModifiedTemplate() {
    QFETCH(QString, road);
    QFETCH(bool, saveAsFirst);
    QFETCH(bool, stay);
    open();
    enter();
    const QString first = listed().at(0);
    editor()->InsertDocumentText("改动", 2);
    if (saveAsFirst) {
      p->dialogs().chooseFile("save", p->folder() + "/副本.wbd");
      p->dialogs().confirmOk();
      menuWindow()->item(" 文件 ", "另存")->trigger();
      QVERIFY(editor()->IsDocumentModified());
    }
    if (stay) {
      p->formatDb().exec("DELETE FROM A格式模板 WHERE 编号=?", {idOf(0)});
      p->dialogs().confirmOk();      // save?
      p->dialogs().confirmOk();      // 模板保存失败！
      p->dialogs().confirmCancel();  // stay with the changes
    } else {
      p->dialogs().confirmCancel();  // save? no: drop
    }
    if (road == "switch") tree()->setCurrentItem(tree()->topLevelItem(1));
    else if (road == "leave") click("退出按钮2");
    else mainWindow()->close();
    QVERIFY(p->dialogs().texts().contains(first + "已修改，是否保存？"));
    const bool gone = road == "switch"  ? unitAs<QLineEdit>("模板标题框")->text() != first
                      : road == "leave" ? mainWindow()->menuBar() != nullptr
                                        : mainWindow()->isHidden();
    QCOMPARE(gone, !stay);
    if (stay) {
      QVERIFY(unit("格式模板框")->isVisible());
      QVERIFY(editor()->IsDocumentModified());
      QVERIFY(editor()->GetSheetText().contains("改动"));
      editor()->SetDocumentModified(false);
    }
  }

  // Entered after the paper was switched to a table without templates, the
  // page shows none and keeps none of the other paper's in reach.
  void enteringAnEmptyPaperShowsNoTemplate() {
    open();
    enter();
    QVERIFY(editor()->isVisible());
    click("退出按钮2");
    p->formatDb().exec("DELETE FROM B格式模板");
    app().paperField = "B5数据";  // as the settings leave it after storing B5
    enter();
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(unitAs<QLabel>("数量标签")->text(), QString("共有模板0个"));
    QVERIFY(editor()->isHidden());
    QVERIFY(app().currentFormatTemplateId.isEmpty());
    QVERIFY(unitAs<QLineEdit>("模板标题框")->text().isEmpty());
    const QByteArray a4Rows =
        p->formatDb().scalar("select group_concat(hex(数据)) from A格式模板").toByteArray();
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->dialogs().texts().last(), QString("文件不存在"));
    QCOMPARE(p->formatDb().scalar("select group_concat(hex(数据)) from A格式模板").toByteArray(),
             a4Rows);
  }

  // The new paper is stored first: when that fails, nothing shows the other.
  void failingPaperStoreKeepsThePaper() {
    open();
    enter();
    const QStringList before = listed();
    const QString shown = unitAs<QLineEdit>("模板标题框")->text();
    QVERIFY(p->formatDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE UPDATE ON 基础模板 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    click("纸张按钮");
    QCOMPARE(p->dialogs().texts().last(), QString("纸张格式保存失败！"));
    QCOMPARE(app().paperField, QString("A4数据"));
    QCOMPARE(app().formatTemplateTable, QString("A格式模板"));
    QVERIFY(unitAs<QCheckBox>("A4选择框")->isChecked());
    QVERIFY(unit("B5选择框")->isHidden());
    QCOMPARE(listed(), before);
    QVERIFY(editor()->isVisible());
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), shown);
    QCOMPARE(p->formatDb().scalar("select 纸张数据 from 基础模板").toInt(), 1);
    click("退出按钮2");
    QCOMPARE(app().addMenuFormatTable, QString("A格式模板"));
  }

  // A new template never takes the key of one deleted before (patients'
  // records carry it), goes after the highest 顺序, and moves change the
  // stored order; a move that could change nothing fails and moves nothing.
  void newTemplatesTakeNewKeysAndMovesAreStored() {
    open();
    enter();
    click("新增模板按钮");
    const qint64 k1 = app().currentFormatTemplateId.toLongLong();
    p->dialogs().confirmOk();
    click("删除模板按钮");  // the highest 编号 is gone
    {
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(tree()->topLevelItem(0));
    }
    p->dialogs().confirmOk();
    click("删除模板按钮");  // and a 顺序 below the others
    click("新增模板按钮");
    const qint64 k2 = app().currentFormatTemplateId.toLongLong();
    QVERIFY(k2 > k1);
    QCOMPARE(
        p->formatDb()
            .scalar("select count(*) from A格式模板 where 检索=?", {QString("新增模板%1").arg(k2)})
            .toInt(),
        1);
    QCOMPARE(p->formatDb()
                 .scalar("select count(*) from A格式模板 where 顺序 >= "
                         "(select 顺序 from A格式模板 where 编号=?)",
                         {k2})
                 .toInt(),
             1);
    QCOMPARE(listed(), dbTitles("A格式模板"));
    click("上移按钮");
    QCOMPARE(listed(), dbTitles("A格式模板"));
    QCOMPARE(listed().at(tree()->topLevelItemCount() - 2), QString("新增模板"));

    // Two rows of one 顺序: the exchange fails and the list keeps the stored order.
    p->formatDb().exec("UPDATE A格式模板 SET 顺序=5");
    click("退出按钮2");
    enter();
    const QStringList before = listed();
    {
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(tree()->topLevelItem(1));
    }
    p->dialogs().confirmOk();
    click("上移按钮");
    QCOMPARE(p->dialogs().texts().last(), QString("模板顺序没有改变，移动失败！"));
    QCOMPARE(listed(), before);

    // An older file's 顺序 in full-width digits is the number it shows.
    p->formatDb().exec("UPDATE A格式模板 SET 顺序='９９' WHERE 编号=?", {k2});
    click("新增模板按钮");
    QCOMPARE(p->formatDb()
                 .scalar("select 顺序 from A格式模板 where 编号=?", {app().currentFormatTemplateId})
                 .toInt(),
             100);
  }

  // A file put in place behind the page (a restored copy, another computer's)
  // may hold another template under a listed 编号: no command of the page
  // writes that row, each says it failed, and choosing it keeps the template shown.
  void templateThatChangedHandsIsNeverWritten_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("handedOver");  // the row that holds another template now
    QTest::newRow("save") << "save"
                          << "%1模板保存失败！\n此模板已不存在，请重新进入格式模板维护！" << 0;
    QTest::newRow("rename") << "rename"
                            << "患者改名模板标题保存失败！" << 0;
    QTest::newRow("move") << "move"
                          << "模板顺序没有改变，移动失败！" << 0;
    QTest::newRow("move, the neighbour") << "move"
                                         << "模板顺序没有改变，移动失败！" << 1;
    QTest::newRow("delete") << "delete"
                            << "模板删除失败！" << 0;
    QTest::newRow("choose") << "choose"
                            << "此模板已不存在，请重新进入格式模板维护！" << 0;
  }
  void templateThatChangedHandsIsNeverWritten() {
    QFETCH(QString, road);
    QFETCH(QString, message);
    QFETCH(int, handedOver);
    open();
    enter();
    const QString title = listed().at(0);
    const qint64 id = idOf(handedOver);
    const QString other = listed().at(1);
    if (road == "choose") tree()->setCurrentItem(tree()->topLevelItem(1));
    QVERIFY(p->formatDb().exec("UPDATE A格式模板 SET 检索='别院的模板', 数据=? WHERE 编号=?",
                               {wb::Document().toBytes(), id}));
    const auto stored = [&] {
      return p->formatDb().scalar(
          "select group_concat(编号||检索||标题||病历标题||顺序||hex(数据), '|') from A格式模板");
    };
    const QVariant before = stored();
    if (road == "save") {
      editor()->InsertDocumentText("改动", 2);
      p->dialogs().confirmOk();
      click("保存按钮2");
    } else if (road == "rename") {
      unitAs<QLineEdit>("模板标题框")->setText("改名");
      p->dialogs().confirmOk();
      click("修改标题按钮");
    } else if (road == "move") {
      p->dialogs().confirmOk();
      click("下移按钮");
    } else if (road == "delete") {
      p->dialogs().confirmOk();
      p->dialogs().confirmOk();
      click("删除患者按钮2");
    } else {
      p->dialogs().confirmOk();
      tree()->setCurrentItem(tree()->topLevelItem(0));
      QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), other);
      QCOMPARE(tree()->currentItem()->text(0), other);
    }
    QCOMPARE(p->dialogs().lastText(), message.arg(title));
    QCOMPARE(stored(), before);
    QCOMPARE(listed().at(0), title);
    editor()->SetDocumentModified(false);
  }

  // With the right taken away after the page opened, no writer behind its
  // buttons changes a template row or writes a log entry.
  void writersRefuseWithoutTheRight_data() {
    QTest::addColumn<QString>("road");
    for (const char* road : {"save", "rename", "move up", "move down", "delete"})
      QTest::newRow(road) << QString(road);
  }
  void writersRefuseWithoutTheRight() {
    QFETCH(QString, road);
    open();
    enter();
    {
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(tree()->topLevelItem(1));
    }
    OpenSelectedFormatTemplate(1);
    const auto stored = [&] {
      return p->formatDb().scalar(
          "select group_concat(编号||检索||标题||病历标题||顺序||选中||页眉||添加||hex(数据), '|') "
          "from (select * from A格式模板 union all select * from B格式模板)");
    };
    const QVariant before = stored();
    const int logs = p->mainDb().scalar("select count(*) from 操作日志").toInt();
    editor()->InsertDocumentText("改动", 2);
    unitAs<QCheckBox>("选择框2")->setChecked(!unitAs<QCheckBox>("选择框2")->isChecked());
    unitAs<QLineEdit>("模板标题框")->setText("改名");
    app().rightSystemAdmin = false;
    if (road == "save") click("保存按钮2");
    else if (road == "rename") click("修改标题按钮");
    else if (road == "move up") click("上移按钮");
    else if (road == "move down") click("下移按钮");
    else click("删除患者按钮2");
    QCOMPARE(stored(), before);
    QCOMPARE(p->mainDb().scalar("select count(*) from 操作日志").toInt(), logs);
    QCOMPARE(tree()->currentItem(), tree()->topLevelItem(1));
    editor()->SetDocumentModified(false);
  }

  // A new template's key is one no other row of either paper holds, so the
  // records made from it never mix with another template's.
  void newTemplateTakesAKeyNoRowHolds_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("this paper") << "A格式模板";
    QTest::newRow("other paper") << "B格式模板";
  }
  void newTemplateTakesAKeyNoRowHolds() {
    QFETCH(QString, table);
    open();
    // A fresh file holds seven templates a paper: the next number is 8.
    QVERIFY(p->formatDb().exec(QString("UPDATE %1 SET 检索='新增模板8' WHERE 编号=3").arg(table)));
    enter();
    click("新增模板按钮");
    const QString key =
        p->formatDb()
            .scalar("select 检索 from A格式模板 where 编号=?", {app().currentFormatTemplateId})
            .toString();
    QVERIFY(key.startsWith("新增模板"));
    QCOMPARE(p->formatDb()
                 .scalar("select (select count(*) from A格式模板 where 检索=?) + "
                         "(select count(*) from B格式模板 where 检索=?)",
                         {key, key})
                 .toInt(),
             1);
  }

  // Another administrator saved the template after it was opened here: the
  // save asks before replacing that version. 取消 writes nothing (neither the
  // document nor the flags) and keeps the edit, also on the road that leaves
  // the page; 确定 replaces it, and what was saved is what the next save goes over.
  void saveNeverReplacesAnotherAdministratorsSaveUnasked() {
    open();
    enter();
    const qint64 id = idOf(0);
    const QString title = listed().at(0);
    wb::Database other;
    QVERIFY(other.open(p->formatPath()));
    wb::Document theirs;
    theirs.body()->setPlainText("另一台电脑的模板");
    QVERIFY(other.exec("UPDATE A格式模板 SET 数据=? WHERE 编号=?", {theirs.toBytes(), id}));
    const auto row = [&] {
      return p->formatDb().scalar("select 选中||页眉||添加||hex(数据) from A格式模板 where 编号=?",
                                  {id});
    };
    const QVariant before = row();
    const int logs = p->mainDb().scalar("select count(*) from 操作日志").toInt();
    unitAs<QCheckBox>("选择框2")->setChecked(!unitAs<QCheckBox>("选择框2")->isChecked());
    editor()->InsertDocumentText("本机的改动", 2);
    const QString question =
        QString("模板【%1】在您打开之后已被其他用户修改并保存，这次没有保存。").arg(title);
    p->dialogs().confirmCancel();
    click("保存按钮2");
    QVERIFY(p->dialogs().lastText().startsWith(question));
    QCOMPARE(row(), before);
    QCOMPARE(p->mainDb().scalar("select count(*) from 操作日志").toInt(), logs);
    QVERIFY(editor()->IsDocumentModified());
    p->dialogs().confirmOk();      // 已修改，是否保存？
    p->dialogs().confirmCancel();  // replace theirs? no: stay
    click("退出按钮2");
    QVERIFY(unit("格式模板框")->isVisible());
    QCOMPARE(row(), before);
    QVERIFY(editor()->GetSheetText().contains("本机的改动"));

    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->dialogs().lastText(), title + "模板保存成功！");
    wb::Document saved;
    QVERIFY(saved.fromBytes(
        p->formatDb().scalar("select 数据 from A格式模板 where 编号=?", {id}).toByteArray()));
    QVERIFY(saved.body()->toPlainText().contains("本机的改动"));
    editor()->InsertDocumentText("再改一处", 2);
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->dialogs().lastText(), title + "模板保存成功！");
  }

  void damagedTemplateIsNotOffered() {
    open();
    p->formatDb().exec(
        "UPDATE A格式模板 SET 数据=? WHERE 编号=(select 编号 from A格式模板 order by 顺序, 编号 "
        "limit 1)",
        {QByteArray("not a document")});
    p->dialogs().confirmOk();
    enter();
    QCOMPARE(p->dialogs().texts().last(), QString("模板数据已损坏，无法打开！"));
    QVERIFY(editor()->isHidden());
    p->dialogs().confirmOk();
    SaveFormatTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("文件不存在"));

    // Chosen after a sound template, the damaged one's own titles are shown:
    // a rename keeps them and does not copy the other template's onto it.
    tree()->setCurrentItem(tree()->topLevelItem(1));
    QVERIFY(editor()->isVisible());
    const qint64 damaged = idOf(0);
    const QString before =
        p->formatDb()
            .scalar("select 标题||'|'||病历标题 from A格式模板 where 编号=?", {damaged})
            .toString();
    p->dialogs().confirmOk();
    tree()->setCurrentItem(tree()->topLevelItem(0));
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), tree()->topLevelItem(0)->text(0));
    p->dialogs().confirmOk();
    click("修改标题按钮");
    QCOMPARE(p->formatDb()
                 .scalar("select 标题||'|'||病历标题 from A格式模板 where 编号=?", {damaged})
                 .toString(),
             before);
  }

  void headerBoxWritesAndRemovesTheHeader() {
    open();
    enter();
    editor()->RemovePageHeader();
    QCheckBox* box = unitAs<QCheckBox>("选择框3");
    box->setChecked(false);
    box->click();
    QCOMPARE(editor()->GetPageHeaderText(),
             "第一医院病历续页\r姓名：" + QString(59, ' ') + "住院号：" + QString(8, ' '));
    QCOMPARE(unitAs<QLineEdit>("是否显示页眉框")->text(), QString("真"));
    QCOMPARE(app().templateToolbarFont.size, 12);
    box->click();
    QVERIFY(editor()->GetPageHeaderText().trimmed().isEmpty());
    QCOMPARE(unitAs<QLineEdit>("是否显示页眉框")->text(), QString("假"));
  }

  void keysAndWheelDoNotMoveTheChoice() {
    open();
    enter();
    QTreeWidgetItem* first = tree()->currentItem();
    QVERIFY(first);
    QTest::keyClick(tree(), Qt::Key_Down);
    QTest::keyClick(tree(), Qt::Key_End);
    QWheelEvent wheel(QPointF(5, 5), tree()->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tree()->viewport(), &wheel);
    QCOMPARE(tree()->currentItem(), first);
  }

  void splitterDragMovesListAndEditor() {
    open();
    enter();
    QWidget* splitter = unit("分隔条");
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(2, 100));
    QTest::mouseMove(splitter, QPoint(2 + 100, 100));
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(2 + 100, 100));
    const int left = splitter->x();
    QVERIFY2(left > 182, qPrintable(QString::number(left)));
    QCOMPARE(unit("列表分组框")->width(), left - 2);
    QCOMPARE(tree()->width(), left - 2 - 6);
    QCOMPARE(editor()->x(), left + 5);
    QCOMPARE(editor()->width(), unit("格式模板框")->width() - left - 5);
    QCOMPARE(editor()->height(), tree()->height() - unit("工具条1")->height() - 35);
  }

  void addRenameMoveDelete() {
    open();
    enter();
    const int n = tree()->topLevelItemCount();
    const qint64 k = p->formatDb().scalar("select max(编号)+1 from A格式模板").toLongLong();
    const QString headerFlag = unitAs<QLineEdit>("是否显示页眉框")->text();
    click("新增模板按钮");
    QCOMPARE(tree()->topLevelItemCount(), n + 1);
    QCOMPARE(tree()->currentItem()->text(0), QString("新增模板"));
    QCOMPARE(tree()->currentItem()->data(0, Qt::UserRole).toLongLong(), k);
    QCOMPARE(app().currentFormatTemplateId, QString::number(k));
    QCOMPARE(unitAs<QLineEdit>("病历标题框")->text(), QString("新增模板%1").arg(k));
    wb::Query q = p->formatDb().query(
        "select 检索, 标题, 病历标题, 页眉, 顺序 from A格式模板 where 编号=?", {k});
    QVERIFY(q.next());
    QCOMPARE(QStringList({q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)}),
             QStringList({QString("新增模板%1").arg(k), "新增模板", QString("新增模板%1").arg(k),
                          headerFlag, QString::number(n + 1)}));
    q = wb::Query();
    QCOMPARE(lastLog("CZNR"), QString("新增模版：A4模板"));
    QCOMPARE(unitAs<QLabel>("数量标签")->text(), QString("共有模板%1个").arg(n + 1));

    // A title with a quote is stored as typed.
    unitAs<QLineEdit>("模板标题框")->setText("出院'小结");
    unitAs<QLineEdit>("病历标题框")->setText("出院小结");
    p->dialogs().confirmOk();
    click("修改标题按钮");
    QCOMPARE(p->dialogs().texts().last(), QString("患者出院'小结模板标题保存成功！"));
    QCOMPARE(p->formatDb()
                 .scalar("select 标题||'|'||病历标题 from A格式模板 where 编号=?", {k})
                 .toString(),
             QString("出院'小结|出院小结"));
    QCOMPARE(tree()->currentItem()->text(0), QString("出院'小结"));
    QCOMPARE(lastLog("HZXM"), QString("新增模板"));
    QCOMPARE(lastLog("CZNR"), QString("修改模版标题：出院'小结"));

    // Moves exchange 顺序, so the list and the table keep one order.
    click("下移按钮");  // the last one: nothing moves
    QCOMPARE(listed(), dbTitles("A格式模板"));
    click("上移按钮");
    QCOMPARE(listed().at(n - 1), QString("出院'小结"));
    QCOMPARE(tree()->currentItem()->text(0), QString("出院'小结"));
    QCOMPARE(listed(), dbTitles("A格式模板"));
    {
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(tree()->topLevelItem(0));
    }
    p->dialogs().confirmOk();
    click("上移按钮");
    QCOMPARE(p->dialogs().texts().last(), QString("请真确选择上移项目"));
    click("下移按钮");
    QCOMPARE(listed(), dbTitles("A格式模板"));

    // Deleting asks with the list title; cancel keeps it.
    tree()->setCurrentItem(tree()->topLevelItem(n - 1));
    QCOMPARE(tree()->currentItem()->text(0), QString("出院'小结"));
    p->dialogs().confirmCancel();
    click("删除患者按钮2");
    QCOMPARE(p->dialogs().texts().last(),
             QString("你确定要删除模板【出院'小结】吗？\n\n   注意：删除后病历不可恢复！"));
    QCOMPARE(p->formatDb().scalar("select count(*) from A格式模板 where 编号=?", {k}).toInt(), 1);
    p->dialogs().pressEnter();  // Enter alone deletes nothing
    click("删除患者按钮2");
    QCOMPARE(p->formatDb().scalar("select count(*) from A格式模板 where 编号=?", {k}).toInt(), 1);
    p->dialogs().confirmOk();
    click("删除患者按钮2");
    QCOMPARE(p->formatDb().scalar("select count(*) from A格式模板 where 编号=?", {k}).toInt(), 0);
    QCOMPARE(lastLog("CZNR"), QString("删除模版：出院小结"));
    QCOMPARE(tree()->topLevelItemCount(), n);
    QVERIFY(tree()->currentItem());
    QCOMPARE(unitAs<QLineEdit>("模板标题框")->text(), tree()->currentItem()->text(0));
    QCOMPARE(app().currentFormatTemplateId,
             QString::number(tree()->currentItem()->data(0, Qt::UserRole).toLongLong()));
  }

  // What the page saves is what a doctor adds: the new template, retitled,
  // shown in the 添加 menu and saved, makes the patient's new record.
  void savedTemplateIsWhatTheAddMenuAdds() {
    open();
    {
      wb::Database& db = p->mainDb();
      db.transaction([&] {
        return db.exec(
            "INSERT INTO 在院病人 (编号,姓名,住院号,主管医生,科室,性别,年龄,床号) "
            "VALUES (?,'张三','100','管理员甲','内科','男','30岁','1')",
            {db.nextNumber("病人")});
      });
    }
    enter();
    click("新增模板按钮");
    unitAs<QLineEdit>("模板标题框")->setText("会诊记录");
    unitAs<QLineEdit>("病历标题框")->setText("会诊记录");
    p->dialogs().confirmOk();
    click("修改标题按钮");
    unitAs<QCheckBox>("选择框2")->setChecked(true);
    editor()->InsertDocumentText("会诊意见：{姓名}", 2);
    p->dialogs().confirmOk();
    click("保存按钮2");
    QCOMPARE(p->dialogs().texts().last(), QString("会诊记录模板保存成功！"));
    click("退出按钮2");

    MainMenuBarWindow* bar = mainWindow()->menuBar();
    QVERIFY(bar);
    QAction* add = nullptr;
    for (int n = 1; n <= 20 && !add; ++n)
      if (bar->addItem(n)->isVisible() && bar->addItem(n)->text() == "会诊记录")
        add = bar->addItem(n);
    QVERIFY(add);
    mainWindow()->unitAs<QTabBar>("患者选择夹")->setCurrentIndex(1);
    mainWindow()->inHospitalButton()->click();
    QTreeWidget* patients = mainWindow()->patientTree();
    QVERIFY(patients->topLevelItemCount() > 0);
    patients->setCurrentItem(patients->topLevelItem(0));
    add->trigger();
    QTabBar* recordTabs = mainWindow()->unitAs<QTabBar>("病历选择夹");
    QCOMPARE(recordTabs->tabText(recordTabs->currentIndex()), QString("会诊记录"));
    QVERIFY(recordEditor()->GetSheetText().contains("会诊意见：张三"));
  }

  void paperSwitchListsTheOtherFormat() {
    open();
    enter();
    p->dialogs().confirmCancel();
    click("纸张按钮");
    QCOMPARE(p->dialogs().texts().last(), QString("你确定要更换你院模板 \nA4数据 吗？"));
    QCOMPARE(app().paperField, QString("A4数据"));
    p->dialogs().pressEnter();  // Enter alone keeps the ward's paper
    click("纸张按钮");
    QCOMPARE(app().paperField, QString("A4数据"));
    QCOMPARE(p->formatDb().scalar("select 纸张数据 from 基础模板").toInt(), 1);
    p->dialogs().confirmOk();
    click("纸张按钮");
    QCOMPARE(app().paperField, QString("B5数据"));
    QCOMPARE(app().formatTemplateTable, QString("B格式模板"));
    QVERIFY(unitAs<QCheckBox>("B5选择框")->isChecked());
    QVERIFY(!unit("B5选择框")->isHidden());
    QVERIFY(unit("A4选择框")->isHidden());
    QCOMPARE(listed(), dbTitles("B格式模板"));
    QVERIFY(editor()->isHidden());
    QCOMPARE(p->formatDb().scalar("select 纸张数据 from 基础模板").toInt(), 0);
    // B5 header spacing.
    tree()->setCurrentItem(tree()->topLevelItem(1));
    editor()->RemovePageHeader();
    unitAs<QCheckBox>("选择框3")->setChecked(false);
    unitAs<QCheckBox>("选择框3")->click();
    QCOMPARE(editor()->GetPageHeaderText(),
             "第一医院病历续页\r姓名：" + QString(55, ' ') + "住院号：" + QString(6, ' '));
    // Adding on B5 logs the B5 text.
    p->dialogs().confirmCancel();  // the header change: not saved
    click("登记按钮2");
    QCOMPARE(lastLog("CZNR"), QString("新增模版： B5模板 "));
    QCOMPARE(lastLog("HZXM"), QString("B5模板"));
    // Leaving the page: the menu bar reads the new format.
    click("退出按钮2");
    QCOMPARE(app().addMenuFormatTable, QString("B格式模板"));
  }

  // Every editing button of the home tool bar and of the template editor's bar
  // shows its own picture (not a blank, not another button's) and names itself
  // on hover.
  void everyToolButtonShowsAPicture() {
    open();
    auto check = [](const QList<QToolButton*>& buttons, int count) {
      QCOMPARE(buttons.size(), count);
      QSet<QByteArray> seen;
      for (QToolButton* b : buttons) {
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        const QImage picture = b->icon().pixmap(QSize(20, 20)).toImage();
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width(); ++x) inked += qAlpha(picture.pixel(x, y)) > 0;
        QVERIFY2(inked > 40, qPrintable(b->toolTip()));
        const QByteArray bits(reinterpret_cast<const char*>(picture.constBits()),
                              picture.sizeInBytes());
        QVERIFY2(!seen.contains(bits), qPrintable(b->toolTip()));  // one picture per command
        seen.insert(bits);
      }
    };
    QList<QToolButton*> home;
    for (const char* name : {"打开按钮",   "保存按钮", "剪切按钮",   "复制按钮",     "粘贴按钮",
                             "返回按钮",   "撤销按钮", "字体按钮",   "段落按钮",     "图片按钮",
                             "左对齐按钮", "居中按钮", "右对齐按钮", "分散对齐按钮", "上标按钮",
                             "正标按钮",   "下标按钮", "打印按钮",   "续打印按钮",   "退出按钮"}) {
      auto* b = unitAs<QToolButton>(name);
      QVERIFY2(b, name);
      QCOMPARE(b->size(), QSize(26, 26));
      home << b;
    }
    check(home, 20);
    QVERIFY(unitAs<QToolButton>("撤销按钮")->toolTip().startsWith("撤销"));
    enter();
    QList<QToolButton*> bar = mainWindow()->unit("工具条1")->findChildren<QToolButton*>();
    check(bar, 29);
    for (QToolButton* b : bar) QCOMPARE(b->toolTip(), b->text());
    // The whole bar fits the smallest main window.
    QVERIFY(bar.last()->geometry().right() < 1000 - 200);
  }

  void editorCommandsAndToolbar() {
    open();
    enter();
    wb::DocumentEditor* e = editor();
    e->StartBlankDocument();
    e->InsertDocumentText("粗体试验", 2);
    QTextCursor c = e->textEdit()->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    e->textEdit()->setTextCursor(c);
    toolbarButton(26)->click();
    QVERIFY(toolbarButton(26)->isChecked());
    QVERIFY(app().templateToolbarFont.bold);
    QCOMPARE(e->textEdit()->textCursor().charFormat().font().bold(), true);
    QCOMPARE(app().templateToolbarFont.size, 12);
    toolbarButton(26)->click();
    QVERIFY(!toolbarButton(26)->isChecked());
    QCOMPARE(e->textEdit()->textCursor().charFormat().font().bold(), false);
    QCOMPARE(e->textEdit()->textCursor().charFormat().font().pointSize(), 12);

    toolbarButton(10)->click();  // 居中
    QCOMPARE(e->textEdit()->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    menuWindow()->item(" 格式 ", "右对齐")->trigger();
    QCOMPARE(e->textEdit()->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);

    // 另存 with another ending appends ".wbd"; the file is not the template,
    // so the modified mark stays.
    const QString path = p->folder() + "/模板副本.ost";
    p->dialogs().chooseFile("save", path);
    p->dialogs().confirmOk();
    toolbarButton(2)->click();
    QCOMPARE(p->dialogs().texts().last(), QString("文件保存成功！"));
    QVERIFY(QFile::exists(path + ".wbd"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(e->IsDocumentModified());
    e->SetDocumentModified(false);

    // The placeholder help window.
    p->dialogs().modal("PlaceholderHelpWindow", [](QDialog* d) {
      auto* tabs = d->findChild<QTabWidget*>("高级选择夹1");
      QVERIFY(tabs);
      QCOMPARE(tabs->count(), 3);
      QCOMPARE(tabs->tabText(1), QString("时间变量"));
      d->findChild<QToolButton*>("关闭按钮")->click();
    });
    menuWindow()->item(" 帮助 ", "变量格式")->trigger();
    QVERIFY(PlaceholderHelpWindow::codeTable(0).contains("主管医生"));
    QVERIFY(PlaceholderHelpWindow::codeTable(1).contains("RYRQ5"));
    QVERIFY(PlaceholderHelpWindow::codeTable(2).contains("医院名称+临时医嘱单"));
    // Every row fits its label at half-width ASCII (8 pixels a byte), and the
    // time tab's rows start right of the group rules at left 40.
    const int widths[] = {456, 456, 416};
    for (int tab = 0; tab < 3; ++tab)
      for (const QString& line : PlaceholderHelpWindow::codeTable(tab).split('\n')) {
        QVERIFY2(wb::gbkLength(line) * 8 <= widths[tab], qPrintable(line));
        if (tab == 1 && !line.isEmpty())
          QVERIFY2(16 + 8 * (line.size() - line.trimmed().size()) > 40, qPrintable(line));
      }
    // 文件 > 退出 leaves the page, and so does the editor bar's 退出.
    menuWindow()->item(" 文件 ", "退出")->trigger();
    QVERIFY(mainWindow()->menuBar());
    enter();
    QVERIFY(menuWindow());
    toolbarButton(36)->click();
    QVERIFY(mainWindow()->menuBar());
    QVERIFY(unit("格式模板框")->isHidden());
  }
};

QTEST_MAIN(TstTemplatesFormat)
#include "tst_templates_format.moc"
