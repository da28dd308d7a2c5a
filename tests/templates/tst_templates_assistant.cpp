// The assistant pane: personal and shared lists, the similar records, the
// template document window (open, save, delete, popup) and new templates.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "records/assistant_new_template.h"
#include "records/assistant_templates.h"
#include "records/record_view.h"
#include "records/template_document_window.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// Looks up a named child unit of the main window. This and the helpers below need mainWindow() to
// exist, so they only work between open() and cleanup().
QWidget* unit(const char* name) { return mainWindow()->unit(QString::fromUtf8(name)); }
QTreeWidget* tree() { return assistantTree(); }
QTabBar* assistantTabs() { return mainWindow()->unitAs<QTabBar>("助手选择夹"); }

// Builds a document whose body holds `text` and returns its serialized bytes. That is the form
// that 疾病模板.内容 and the record 数据 columns hold here; documentText reads it back.
QByteArray documentWith(const QString& text) {
  wb::Document d;
  QTextCursor(d.body()).insertText(text);
  return d.toBytes();
}

// Returns "<bad>" when the bytes do not parse as a document, so a comparison against expected text
// fails instead of reading an empty body.
QString documentText(const QByteArray& bytes) {
  wb::Document d;
  return d.fromBytes(bytes) ? d.body()->toPlainText() : QString("<bad>");
}

// The tree as "group[entry,entry*]" lines (* for bold).
QStringList shape() {
  // Worked example: group 肺炎 (not bold) with children 乙 and bold 甲 gives "肺炎[乙,甲*]". A top item
  // with no children gives only its text, which is how the flat surgery list reads.
  QStringList out;
  for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree()->topLevelItem(i);
    QStringList children;
    for (int j = 0; j < top->childCount(); ++j)
      children << top->child(j)->text(0) + (top->child(j)->font(0).bold() ? "*" : "");
    // The group itself can carry "*" too. The brackets are left out entirely when the group has no
    // children.
    out << top->text(0) + (top->font(0).bold() ? "*" : "") +
               (children.isEmpty() ? "" : "[" + children.join(",") + "]");
  }
  return out;
}

// Exact, recursive match over groups and entries. If several items share the text, only the first
// is returned; null means no such item.
QTreeWidgetItem* find(const QString& text) {
  const auto items = tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return items.isEmpty() ? nullptr : items.first();
}

// On a missing item, QVERIFY2 fails with the text as message and returns from this helper only.
// Otherwise setCurrentItem emits the tree's change signal, which the tests show opens the template
// window for an entry.
void choose(const QString& text) {
  QTreeWidgetItem* item = find(text);
  QVERIFY2(item, qPrintable(text));
  tree()->setCurrentItem(item);
}

// Inserts into the table named by `state` followed by 病人 (e.g. "在院" gives 在院病人), in department 内科.
// The 编号 comes from nextNumber inside the same transaction as the insert. The lambda's result is
// exec's outcome, and `id` stays 0 if the lambda never runs.
qint64 addPatient(wb::Database& db, const QString& state, const QString& name, const QString& no,
                  const QString& doctor, const QString& diagnosis) {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病人");
    return db.exec(QString("INSERT INTO %1病人 (编号,姓名,住院号,主管医生,科室,诊断,入院日期) "
                           "VALUES (?,?,?,?,'内科',?,'2013年3月1日8时')")
                       .arg(state),
                   {id, name, no, doctor, diagnosis});
  });
  return id;
}

// `key` is the 检索 value, which the tests build as name plus 住院号 (e.g. "张三"+"100" gives "张三100").
// 病历 gets key+title ("张三100病程记录"), 标题 gets the title, and 数据 gets the document bytes of `text`.
qint64 addRecord(wb::Database& db, const QString& state, const QString& key, const QString& title,
                 const QString& text) {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病历");
    return db.exec(
        QString(
            "INSERT INTO %1病历 (编号,检索,病历,顺序,病历次数,标题,数据) VALUES (?,?,?,1,?,?,?)")
            .arg(state),
        {id, key, title, key + title, title, documentWith(text)});
  });
  return id;
}

}  // namespace

// Each test builds a fresh program through open() and relies on cleanup() to tear it down. Dialogs
// are answered by queuing answers on p->dialogs() before the call that raises them, one answer per
// dialog, in order.
class TstTemplatesAssistant : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  // `withTemplates` false keeps the assistant tables as the build ships them: empty.
  void open(const QString& user = "王医生", bool withTemplates = true) {
    // Replaces any previous program, so every test starts from the database the test program sets
    // up.
    p = std::make_unique<TestProgram>();
    wb::Database& db = p->mainDb();
    // Columns are owner, 名称1 (group), 名称2 (entry) and 加密. Three rows belong to the opening user
    // and two to the other user, with 加密 as "是", "否", null and "". The 内容 of each row is "内容" plus
    // its entry, e.g. "内容甲".
    const char* rows[][4] = {{"王医生", "肺炎", "甲", "是"},
                             {"王医生", "肺炎", "乙", "否"},
                             {"王医生", "感冒", "丙", nullptr},
                             {"赵医生", "肺炎", "丁", ""},
                             {"赵医生", "肺炎", "戊", "是"}};
    // With `withTemplates` false the loop inserts nothing, leaving 疾病模板 empty.
    for (auto& r : rows)
      if (withTemplates)
        db.exec(
            "INSERT INTO 疾病模板 (所有者,名称1,名称2,加密,内容) VALUES (?,?,?,?,?)",
            {QString(r[0]), QString(r[1]), QString(r[2]),
             r[3] ? QVariant(QString(r[3])) : QVariant(), documentWith(QString("内容") + r[2])});
    // User and department are set before the hooks and the main window come up, since the lists
    // are read for the current user and department.
    AppState& s = app();
    s.currentUserName = user;
    s.currentDepartment = "内科";
    s.hospitalName = "第一医院";
    // Resets the hooks before installing them, so nothing set by an earlier test carries over.
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
  }
  // Shows the pane unfolded on `tab`.
  void unfold(int tab) {
    // Switches the tab only when it differs. A width of 40 or less counts as folded (the folded
    // frame measures 0), and OnAssistantTabsClicked toggles the pane, so it is only called when
    // folded; otherwise it would fold an open pane.
    unit("助手外形框")->show();
    if (assistantTabs()->currentIndex() != tab) assistantTabs()->setCurrentIndex(tab);
    if (unit("模板外形框")->width() <= 40) OnAssistantTabsClicked();
  }
  // Null whenever no template window is open; the tests use this to check open versus closed.
  TemplateDocumentWindow* window() { return templateDocumentWindow(); }

 private Q_SLOTS:
  // The main window is deleted first. Posted deferred deletes are then flushed, so widgets
  // released with deleteLater are gone before the dialog check and before the program is
  // destroyed.
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  void personalAndSharedLists() {
    open();
    unfold(0);
    // Unfolded, the template frame is 170 wide.
    QCOMPARE(unit("模板外形框")->width(), 170);
    const int W = mainWindow()->width();
    QWidget* content = mainWindow()->contentFrame();
    // Content loses the 170 of the frame plus 226. Example: W=1000 gives 604.
    QCOMPARE(content->width(), W - 170 - 226);
    QCOMPARE(unit("助手外形框")->geometry(),
             QRect(content->x() + content->width() + 4, 94, 198, content->height()));
    QCOMPARE(unit("病历外形框")->geometry(), QRect(192, 94, content->width(), content->height()));
    // Groups and entries in pinyin order, entries from the end of the alphabet.
    QCOMPARE(shape(), QStringList({"肺炎[乙,甲*]", "感冒[丙]"}));
    // Switches to the shared list. The tree is relisted at once, with no explicit list call.
    mainWindow()->unitAs<QRadioButton>("科室单选框")->click();
    // Private rows of anyone are missing; empty and null 加密 are shared.
    QCOMPARE(shape(), QStringList({"肺炎[乙,丁]", "感冒[丙]"}));
    // Only the owner makes a template private or shared again.
    mainWindow()->unitAs<QRadioButton>("个人单选框")->click();
    choose("乙");
    // The action is found by object name and triggered without showing the menu; it works on the
    // tree's current item.
    QAction* makePrivate = mainWindow()->popupMenu("助手菜单")->findChild<QAction*>("加密模板");
    makePrivate->trigger();
    QCOMPARE(p->mainDb().scalar("select 加密 from 疾病模板 where 名称2='乙'").toString(),
             QString("是"));
    // Bold marks a private entry, matching 加密 "是".
    QVERIFY(find("乙")->font(0).bold());
    // Only the current user changes; the tree still lists the owner's entries, and the next action
    // runs as the other user.
    app().currentUserName = "赵医生";
    p->dialogs().confirmOk();
    mainWindow()->popupMenu("助手菜单")->findChild<QAction*>("共享模板")->trigger();
    // The refusal message is the last dialog text, and 加密 keeps the value the owner set.
    QCOMPARE(p->dialogs().texts().last(), QString("只有模板的所有者才能加密或共享模板！"));
    QCOMPARE(p->mainDb().scalar("select 加密 from 疾病模板 where 名称2='乙'").toString(),
             QString("是"));
    app().currentUserName = "王医生";
    // Closes the window so that the next choose() opens a fresh one.
    UnloadTemplateDocumentWindow();
    // Folding empties the tree and gives the width back.
    choose("丙");
    QVERIFY(window());
    OnAssistantTabsClicked();
    QVERIFY(!window());  // folding closes the template window
    QCOMPARE(unit("模板外形框")->width(), 0);
    // Folded, the content loses only the 226; the assistant frame is 28 wide and sits flush
    // against the content.
    QCOMPARE(content->width(), W - 226);
    QCOMPARE(unit("助手外形框")->geometry(),
             QRect(content->x() + content->width(), 94, 28, content->height()));
    QCOMPARE(tree()->topLevelItemCount(), 0);
  }

  void openSaveAndTheOwnersRights() {
    open();
    unfold(0);
    choose("甲");
    QVERIFY(window());
    // The stored content was "内容甲".
    QCOMPARE(window()->editor()->GetSheetText().trimmed(), QString("内容甲"));
    // Sheet 1 is named "当前模板： " followed by the entry name.
    QCOMPARE(window()->editor()->GetSheetName(1), QString("当前模板： 甲"));
    // While the template window is open, the home toolbar and menu frame are disabled; closing it
    // enables them again, as checked further down.
    QVERIFY(!unit("主页工具条")->isEnabled());
    QVERIFY(!unit("菜单框")->isEnabled());
    window()->editor()->InsertDocumentText("加一句", 2);
    // The queued OK answers the message shown by the save that follows.
    p->dialogs().confirmOk();
    window()->button("保存按钮")->click();
    QCOMPARE(p->dialogs().texts().last(), QString("模板保存成功！"));
    QVERIFY(
        documentText(p->mainDb().scalar("select 内容 from 疾病模板 where 名称2='甲'").toByteArray())
            .contains("加一句"));

    // Another user cannot change or delete this private template.
    app().currentUserName = "赵医生";
    // A snapshot of the bytes, so the refused save can be shown to write nothing.
    const QByteArray before =
        p->mainDb().scalar("select 内容 from 疾病模板 where 名称2='甲'").toByteArray();
    p->dialogs().confirmOk();
    // Called directly rather than through the button; it acts on the entry still current in the
    // tree.
    SaveAssistantTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("模板保存失败！\n此模板已不存在或无权修改！"));
    QCOMPARE(p->mainDb().scalar("select 内容 from 疾病模板 where 名称2='甲'").toByteArray(),
             before);
    // Two answers: one for the delete question and one for the failure message.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    DeleteSelectedTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("模板删除失败！"));
    QCOMPARE(p->mainDb().scalar("select count(*) from 疾病模板 where 名称2='甲'").toInt(), 1);
    // Nor read it.
    p->dialogs().confirmOk();
    // Reopens the current item. Run as the other user, the private row is not read and no window
    // is left open.
    OpenSelectedTemplate(1);
    QCOMPARE(p->dialogs().texts().last(), QString("此模板已不存在或无权查看！"));
    QVERIFY(!window());
    app().currentUserName = "王医生";
    // As the owner again, 甲 opens, so the group checks below begin with a window open.
    choose("甲");

    // A group item: saving and deleting refuse, and choosing it closes the window.
    {
      // Blocking the tree's signals selects the group without running the selection handler, so
      // the window stays open while the current item is a group.
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(find("肺炎"));
    }
    p->dialogs().confirmOk();
    SaveAssistantTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("请正确选择所要保存的模板！"));
    p->dialogs().confirmOk();
    DeleteSelectedTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("请正确选择所要删除的模板！"));
    // With a group current, opening closes the window and clears the current item, which also
    // enables the toolbar and menu frame again.
    OpenSelectedTemplate(1);
    QVERIFY(!window());
    QVERIFY(unit("主页工具条")->isEnabled());
    QVERIFY(unit("菜单框")->isEnabled());
    QVERIFY(!tree()->currentItem());
  }

  // An entry that did not load is never saved over: the window does not stay
  // on it, whatever it showed before.
  void damagedTemplateIsNeverSavedOver() {
    open();
    // These bytes do not parse as a document.
    p->mainDb().exec(
        "INSERT INTO 疾病模板 (所有者,名称1,名称2,加密,内容) VALUES "
        "('王医生','肺炎','坏的','否',?)",
        {QByteArray("garbage bytes")});
    unfold(0);
    // A good entry is opened first, so the damaged one must close a window that already shows
    // content.
    choose("甲");
    QVERIFY(window());
    p->dialogs().confirmOk();
    choose("坏的");
    QCOMPARE(p->dialogs().texts().last(), QString("模板数据已损坏，无法打开！"));
    QVERIFY(!window());
    // No answer is queued, and the stored bytes are compared unchanged afterwards.
    SaveAssistantTemplate();  // nothing to save: nothing asked, nothing written
    QCOMPARE(p->mainDb().scalar("select 内容 from 疾病模板 where 名称2='坏的'").toByteArray(),
             QByteArray("garbage bytes"));
  }

  // "加入到列表选中的标题下" without a chosen group is refused: the row would
  // appear in no list.
  void newTemplateNeedsTheChosenGroup() {
    open();
    unfold(0);
    choose("甲");
    {
      // Clears the current item without the handler, leaving the window open on 甲 while nothing is
      // chosen.
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(nullptr);
    }
    const int before = p->mainDb().scalar("select count(*) from 疾病模板").toInt();
    // Registers a handler that runs when the named dialog is shown; the checks inside run while
    // the dialog is open.
    p->dialogs().modal("NewTemplateDialog", [&](QDialog* d) {
      auto* dialog = static_cast<NewTemplateDialog*>(d);
      // With no current item, the dialog starts on 新标题.
      QVERIFY(dialog->newGroup()->isChecked());
      dialog->underChosenGroup()->click();
      dialog->groupName()->setText("肺炎");
      // The typed group name does not rescue it: the 单选框1 choice takes its group from the tree,
      // which has no current item.
      dialog->entryName()->setEditText("无处可放");
      dialog->okButton()->click();
      QCOMPARE(p->dialogs().texts().last(), QString("请正确选择列表模板名称！"));
      // A refused OK leaves the dialog unaccepted, so its result is still Rejected; cancel then
      // closes it.
      QCOMPARE(dialog->result(), int(QDialog::Rejected));
      dialog->cancelButton()->click();
    });
    p->dialogs().confirmOk();  // the click on 单选框1
    p->dialogs().confirmOk();  // 确定
    NewAssistantTemplate();
    // The row count equals the one taken before the dialog opened.
    QCOMPARE(p->mainDb().scalar("select count(*) from 疾病模板").toInt(), before);
  }

  void deletingTheLastEntryRemovesItsGroup() {
    open();
    unfold(0);
    choose("乙");
    // Cancel answers the delete question, whose text names both group and entry.
    p->dialogs().confirmCancel();
    window()->button("删除按钮")->click();
    QCOMPARE(p->dialogs().texts().last(),
             QString("你确定要删除模板【肺炎—乙】吗？\n\n注意：删除后模板不可恢复！"));
    QCOMPARE(p->mainDb().scalar("select count(*) from 疾病模板 where 名称2='乙'").toInt(), 1);
    p->dialogs().pressEnter();  // Enter alone deletes nothing
    window()->button("删除按钮")->click();
    QCOMPARE(p->mainDb().scalar("select count(*) from 疾病模板 where 名称2='乙'").toInt(), 1);
    p->dialogs().confirmOk();
    window()->button("删除按钮")->click();
    QCOMPARE(p->mainDb().scalar("select count(*) from 疾病模板 where 名称2='乙'").toInt(), 0);
    // 甲 is still bold and is now the only entry of 肺炎.
    QCOMPARE(shape(), QStringList({"肺炎[甲*]", "感冒[丙]"}));
    // The entry now in that place is shown.
    QVERIFY(window());
    QCOMPARE(tree()->currentItem()->text(0), QString("甲"));
    QCOMPARE(window()->editor()->GetSheetText().trimmed(), QString("内容甲"));
    // The group goes with its last entry; the next group's entry takes the place.
    p->dialogs().confirmOk();
    // 甲 was the last entry of 肺炎, so that group goes and 感冒's 丙 becomes current.
    window()->button("删除按钮")->click();
    QCOMPARE(shape(), QStringList({"感冒[丙]"}));
    QVERIFY(window());
    QCOMPARE(tree()->currentItem()->text(0), QString("丙"));
    // Nothing left to show.
    p->dialogs().confirmOk();
    // Deleting 丙 empties the tree, leaving no item and no window.
    window()->button("删除按钮")->click();
    QCOMPARE(shape(), QStringList());
    QVERIFY(!window());
  }

  void surgeryTemplatesOpenAsTextAndDeleteToEmpty() {
    open();
    p->mainDb().exec(
        "INSERT INTO 外科手术记录 (诊断,加密,所有者,科室,内容) VALUES "
        "('阑尾炎','否','王医生','内科','术前诊断：阑尾炎')");
    // Tab 4 lists 外科手术记录 by 诊断 with no groups, so shape() gives plain names.
    unfold(4);
    QCOMPARE(shape(), QStringList({"阑尾炎"}));
    choose("阑尾炎");
    QVERIFY(window());
    QCOMPARE(window()->editor()->pageSetup().paperWidth, 1400);
    QCOMPARE(window()->editor()->GetSheetName(1), QString("当前模板： 手术记录模板"));
    // Import is off for surgery templates, both as the button and as the 导入病历 popup action.
    QVERIFY(!window()->button("导入按钮")->isEnabled());
    // Sets the popup actions' visibility without showing the menu.
    window()->preparePopup();
    QVERIFY(!window()->popupMenu()->findChild<QAction*>("导入病历")->isVisible());
    // A text with a quote saves.
    window()->editor()->InsertDocumentText("患者's", 2);
    p->dialogs().confirmOk();
    SaveAssistantTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("模板保存成功！"));
    QVERIFY(p->mainDb().scalar("select 内容 from 外科手术记录").toString().contains("患者's"));

    // A new surgery template: blank names are refused, leading blanks kept.
    p->dialogs().modal("SurgeryTemplateTitleDialog", [this](QDialog* d) {
      auto* dialog = static_cast<SurgeryTemplateTitleDialog*>(d);
      QCOMPARE(dialog->prompt()->text(), QString("请输入要添加的模板名称："));
      dialog->titleEdit()->setText("   ");
      dialog->okButton()->click();
      QCOMPARE(p->mainDb().scalar("select count(*) from 外科手术记录").toInt(), 1);
      dialog->titleEdit()->setText("  胆囊切除");
      dialog->privateBox()->setChecked(true);
      dialog->okButton()->click();
    });
    window()->button("新增按钮")->click();
    wb::Query q = p->mainDb().query(
        "select 编号, 加密, 所有者, 科室 from 外科手术记录 where 诊断='  胆囊切除'");
    QVERIFY(q.next());
    // Columns count from 1 here, so 2, 3 and 4 are 加密, 所有者 and 科室; the new row takes the current
    // user and department.
    QCOMPARE(q.text(2) + q.text(3) + q.text(4), QString("是王医生内科"));
    const qint64 key = q.integer("编号");
    // Replaces the query with an empty one before the tree and the saves below are checked.
    q = wb::Query();
    QCOMPARE(tree()->currentItem()->text(0), QString("  胆囊切除"));
    // assistantItemId gives the row 编号 behind a tree item; the new entry is current and points at
    // the new row.
    QCOMPARE(assistantItemId(tree()->currentItem()), key);
    // A new surgery template opens with an empty sheet.
    QVERIFY(window()->editor()->GetSheetText().trimmed().isEmpty());
    // What the new row holds is what its first save goes over: no question.
    window()->editor()->InsertDocumentText("切除胆囊", 2);
    p->dialogs().confirmOk();
    SaveAssistantTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("模板保存成功！"));
    // The stored text equals the whole sheet text, not just the inserted words.
    QCOMPARE(p->mainDb().scalar("select 内容 from 外科手术记录 where 编号=?", {key}).toString(),
             window()->editor()->GetSheetText());

    // Enter alone deletes nothing; deleting every entry of the tab closes the window.
    p->dialogs().pressEnter();
    DeleteSelectedTemplate();
    QCOMPARE(p->mainDb().scalar("select count(*) from 外科手术记录").toInt(), 2);
    // Each confirmed deletion removes the current entry and selects the next one, so two rounds
    // remove both rows.
    for (int i = 0; i < 2; ++i) {
      p->dialogs().confirmOk();
      DeleteSelectedTemplate();
    }
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QVERIFY(!window());
  }

  void newTemplatesJoinTheChosenGroupOrANewOne() {
    open();
    app().paperField = "A4数据";
    unfold(0);
    choose("甲");
    window()->editor()->InsertDocumentText("新模板正文", 2);
    QStringList offered;
    {
      // The expected entry choices are built from the format database: the 病历标题 values of A格式模板,
      // one each, ordered by average 顺序. q.text(1) is the first column.
      wb::Query q = p->formatDb().query(
          "select 病历标题 from A格式模板 group by 病历标题 order by avg(顺序)");
      while (q.next()) offered << q.text(1);
    }
    p->dialogs().modal("NewTemplateDialog", [&](QDialog* d) {
      auto* dialog = static_cast<NewTemplateDialog*>(d);
      // The current entry's group fills in the group name and selects the under-chosen-group
      // option.
      QCOMPARE(dialog->groupName()->text(), QString("肺炎"));
      QVERIFY(dialog->underChosenGroup()->isChecked());
      QStringList titles;
      for (int i = 0; i < dialog->entryName()->count(); ++i)
        titles << dialog->entryName()->itemText(i);
      QCOMPARE(titles, offered);
      // The entry combo starts with empty text, so the first OK below has no name.
      QVERIFY(dialog->entryName()->currentText().isEmpty());
      dialog->okButton()->click();  // no entry name: stays open, nothing written
      QCOMPARE(dialog->result(), int(QDialog::Rejected));
      dialog->entryName()->setEditText("重症肺炎");
      dialog->okButton()->click();
    });
    window()->button("新增按钮")->click();
    // Five seeded rows plus the new one make 6.
    QCOMPARE(p->mainDb().scalar("select count(*) from 疾病模板").toInt(), 6);
    wb::Query q = p->mainDb().query(
        "select 编号, 名称1, 加密, 所有者, 内容 from 疾病模板 where 名称2='重症肺炎'");
    QVERIFY(q.next());
    // 名称1, 加密 and 所有者 (columns 2 to 4): the new entry joins 肺炎 as shared "否", owned by the current
    // user. Its 内容 is the document shown in the window.
    QCOMPARE(q.text(2) + q.text(3) + q.text(4), QString("肺炎否王医生"));
    QVERIFY(documentText(q.bytes("内容")).contains("新模板正文"));
    QCOMPARE(assistantItemId(tree()->currentItem()), q.integer("编号"));
    q = wb::Query();
    // The new entry becomes current under 肺炎.
    QCOMPARE(tree()->currentItem()->parent()->text(0), QString("肺炎"));
    // What the new row holds is what its first save goes over: no question.
    window()->editor()->InsertDocumentText("补一句", 2);
    p->dialogs().confirmOk();
    SaveAssistantTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("模板保存成功！"));

    // 新标题: a new group even when the name is listed already.
    p->dialogs().modal("NewTemplateDialog", [](QDialog* d) {
      auto* dialog = static_cast<NewTemplateDialog*>(d);
      // Choosing 新标题 clears the group name. "感冒" names an existing group, yet a second group is
      // made.
      dialog->newGroup()->click();
      QVERIFY(dialog->groupName()->text().isEmpty());
      dialog->groupName()->setText("感冒");
      dialog->entryName()->setEditText("流感");
      dialog->okButton()->click();
    });
    NewAssistantTemplate();
    // The old 感冒 group is unchanged, and the new one holds only 流感.
    QCOMPARE(shape().count("感冒[丙]"), 1);
    QVERIFY(shape().contains("感冒[流感]"));
    QCOMPARE(tree()->currentItem()->text(0), QString("流感"));
  }

  void moduleTemplatesStoreTheText() {
    open();
    p->mainDb().exec(
        "INSERT INTO SXZS (所属,模块主表,模块名称,加密,内容) VALUES "
        "('王医生','查体','心肺','否','心肺听诊无异常')");
    // Tab 3 lists SXZS with 模块主表 as the group and 模块名称 as the entry.
    unfold(3);
    QCOMPARE(shape(), QStringList({"查体[心肺]"}));
    choose("心肺");
    // For modules the sheet name has no space after the colon and names the group, not the entry.
    QCOMPARE(window()->editor()->GetSheetName(1), QString("当前模板：查体"));
    QCOMPARE(window()->editor()->GetSheetText().trimmed(), QString("心肺听诊无异常"));
    p->dialogs().modal("NewTemplateDialog", [](QDialog* d) {
      auto* dialog = static_cast<NewTemplateDialog*>(d);
      // No choices are offered, since module names are typed.
      QCOMPARE(dialog->entryName()->count(), 0);  // module names are typed
      dialog->entryName()->setEditText("腹部");
      dialog->okButton()->click();
    });
    NewAssistantTemplate();
    // One scalar joins three columns with '|'. The new module copies the shown text, takes the
    // department as 属性, and takes 模块主表 from the current group.
    QCOMPARE(p->mainDb()
                 .scalar("select 内容||'|'||属性||'|'||模块主表 from SXZS where 模块名称='腹部'")
                 .toString(),
             QString("心肺听诊无异常|内科|查体"));
  }

  void similarRecordsFollowTheShownRecord() {
    open();
    wb::Database& db = p->mainDb();
    // 张三 is the shown patient; the others vary state, doctor and diagnosis. The expected lists
    // below show which of them appear in which list.
    addPatient(db, "在院", "张三", "100", "王医生", "1.肺炎");
    addPatient(db, "在院", "李四", "101", "王医生", "2.肺炎");
    addPatient(db, "出院", "钱六", "300", "王医生", "3.肺炎");
    addPatient(db, "在院", "孙七", "102", "王医生", "4.感冒");
    addPatient(db, "在院", "周八", "103", "赵医生", "5.肺炎");
    addPatient(db, "待结", "吴九", "200", "王医生", "6.肺炎");
    // One record per patient, and a second one for 李四. Only 病程记录 rows appear, because the 病程记录 tab
    // is chosen.
    addRecord(db, "在院", "张三100", "病程记录", "张三的病程");
    addRecord(db, "在院", "李四101", "病程记录", "李四的病程");
    addRecord(db, "在院", "李四101", "出院记录", "李四的出院记录");
    addRecord(db, "出院", "钱六300", "病程记录", "钱六的病程");
    addRecord(db, "在院", "孙七102", "病程记录", "孙七的病程");
    addRecord(db, "在院", "周八103", "病程记录", "周八的病程");
    addRecord(db, "待结", "吴九200", "病程记录", "吴九的病程");
    // Lists in-hospital patients and selects 张三's row by its text.
    mainWindow()->inHospitalButton()->click();
    QTreeWidget* patients = mainWindow()->patientTree();
    for (int i = 0; i < patients->topLevelItemCount(); ++i)
      if (patients->topLevelItem(i)->text(0).contains("张三"))
        patients->setCurrentItem(patients->topLevelItem(i));
    QCOMPARE(app().patientName, QString("张三"));
    OnPatientListPopupRecordsSelected();
    unfold(2);
    QTabBar* records = mainWindow()->unitAs<QTabBar>("病历选择夹");
    records->setCurrentIndex(1);  // 病程记录: the similar list follows
    // States from the end of the pinyin order: 在院, 待结, 出院.
    QCOMPARE(shape(), QStringList({"在院 李四", "待结 吴九"}));
    mainWindow()->unitAs<QRadioButton>("科室单选框")->click();
    // The 科室 list adds 周八, who belongs to the other doctor.
    QCOMPARE(shape(), QStringList({"在院 周八", "在院 李四", "待结 吴九"}));
    app().rightReadDischargedRecords = true;
    // Relisting now gives the personal list again, and with the right set it includes the
    // discharged 钱六.
    ListPersonalTemplates();
    QCOMPARE(shape(), QStringList({"在院 李四", "待结 吴九", "出院 钱六"}));

    choose("在院 李四");
    QVERIFY(window());
    QCOMPARE(window()->editor()->GetSheetText().trimmed(), QString("李四的病程"));
    QCOMPARE(window()->editor()->GetSheetName(1), QString("当前模板： 病程记录"));
    // Similar records are read-only: open, new, save and delete are all off, and only import is
    // offered.
    for (const char* b : {"打开按钮", "新增按钮", "保存按钮", "删除按钮"})
      QVERIFY(!window()->button(b)->isEnabled());
    QVERIFY(window()->button("导入按钮")->isEnabled());
    window()->preparePopup();
    QMenu* popup = window()->popupMenu();
    QVERIFY(popup->findChild<QAction*>("导入病历")->isVisible());
    for (const char* a : {"新增模板", "删除模板", "保存模板"})
      QVERIFY(!popup->findChild<QAction*>(a)->isVisible());
    // Without the right, a discharged record is not opened even when asked for.
    app().rightReadDischargedRecords = false;
    {
      // Selects the discharged entry without the handler; the explicit open below then runs
      // without the right.
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(find("出院 钱六"));
    }
    p->dialogs().confirmOk();
    OpenSelectedTemplate(1);
    QCOMPARE(p->dialogs().texts().last(), QString("此模板已不存在或无权查看！"));
    QVERIFY(!window());

    // Import: the record takes the template and the window closes.
    {
      const QSignalBlocker block(tree());
      // Selects 李四's entry without the handler; the explicit open that follows brings the window
      // back for the import.
      tree()->setCurrentItem(find("在院 李四"));
    }
    OpenSelectedTemplate(1);
    window()->button("导入按钮")->click();
    QVERIFY(!window());
    // The import puts the template text into the record editor and marks it modified.
    QVERIFY(recordEditor()->GetSheetText().contains("李四的病程"));
    QVERIFY(recordEditor()->IsDocumentModified());
    // The modified mark is cleared before the test ends.
    recordEditor()->SetDocumentModified(false);
  }

  // Another user saved the template after this window opened it: a save
  // asks before replacing that version; 取消 writes nothing and keeps the
  // edit, 确定 replaces it, and what was saved is what the next save goes over.
  void saveNeverReplacesAnotherUsersSaveUnasked_data() {
    // `theirs` is a QVariant because 疾病模板 stores document bytes and SXZS stores plain text.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QVariant>("theirs");
    QTest::newRow("疾病模板") << 0 << "疾病模板"
                              << "甲" << QVariant(documentWith("乙电脑的模板"));
    QTest::newRow("SXZS") << 3 << "SXZS"
                          << "心肺" << QVariant(QString("乙电脑的模块"));
  }
  void saveNeverReplacesAnotherUsersSaveUnasked() {
    QFETCH(int, tab);
    QFETCH(QString, table);
    QFETCH(QString, entry);
    QFETCH(QVariant, theirs);
    open();
    // Inserted for both rows, so 心肺 exists for the SXZS row; the 疾病模板 row does not use it.
    p->mainDb().exec(
        "INSERT INTO SXZS (所属,模块主表,模块名称,加密,内容) VALUES "
        "('王医生','查体','心肺','否','心肺听诊无异常')");
    unfold(tab);
    choose(entry);
    QVERIFY(window());
    const qint64 id = assistantItemId(tree()->currentItem());
    // A second connection to the same file writes the other user's version behind the program.
    wb::Database other;
    QVERIFY(other.open(p->mainPath()));
    QVERIFY(other.exec(QString("UPDATE %1 SET 内容=? WHERE 编号=?").arg(table), {theirs, id}));
    // Reads the row through the program's own connection.
    const auto stored = [&] {
      return p->mainDb().scalar(QString("select 内容 from %1 where 编号=?").arg(table), {id});
    };
    const auto text = [&](const QVariant& v) {
      // Decodes document bytes on tab 0 and reads plain text on the other tabs.
      return tab == 0 ? documentText(v.toByteArray()) : v.toString();
    };
    window()->editor()->InsertDocumentText("本机的改动", 2);
    // Cancel answers the overwrite question: the stored value stays theirs and the window keeps
    // the local edit.
    p->dialogs().confirmCancel();
    window()->button("保存按钮")->click();
    QVERIFY(p->dialogs().lastText().startsWith(
        QString("模板【%1】在您打开之后已被其他用户修改并保存").arg(entry)));
    QCOMPARE(stored(), theirs);
    QVERIFY(window()->editor()->GetSheetText().contains("本机的改动"));
    // Two answers: OK to the overwrite question, then the success message.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    window()->button("保存按钮")->click();
    QCOMPARE(p->dialogs().lastText(), QString("模板保存成功！"));
    QVERIFY(text(stored()).contains("本机的改动"));
    // No second question is queued here: after its own save the program no longer reports another
    // user's change.
    window()->editor()->InsertDocumentText("再改一处", 2);
    p->dialogs().confirmOk();
    window()->button("保存按钮")->click();
    QCOMPARE(p->dialogs().lastText(), QString("模板保存成功！"));
    QVERIFY(text(stored()).contains("再改一处"));
  }

  // A file put in place behind the program (a restored copy, another
  // computer's) may hold another template under the listed 编号: it is neither
  // saved over, deleted, made private nor shown as the chosen entry.
  void entryThatChangedHandsIsNeverWritten_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("handOver");
    // Each statement moves the row to another entry under the same 编号: a new group and entry,
    // another entry in the same group, another module name, or another 诊断.
    QTest::newRow("疾病模板") << 0 << "疾病模板"
                              << "乙"
                              << "UPDATE 疾病模板 SET 名称1='哮喘', 名称2='别人的' WHERE 编号=?";
    QTest::newRow("同组另一条") << 0 << "疾病模板"
                                << "乙"
                                << "UPDATE 疾病模板 SET 名称2='别人的' WHERE 编号=?";
    QTest::newRow("SXZS") << 3 << "SXZS"
                          << "心肺"
                          << "UPDATE SXZS SET 模块名称='腹部' WHERE 编号=?";
    QTest::newRow("外科手术记录") << 4 << "外科手术记录"
                                  << "阑尾炎"
                                  << "UPDATE 外科手术记录 SET 诊断='胆囊炎' WHERE 编号=?";
  }
  void entryThatChangedHandsIsNeverWritten() {
    QFETCH(int, tab);
    QFETCH(QString, table);
    QFETCH(QString, entry);
    QFETCH(QString, handOver);
    open();
    p->mainDb().exec(
        "INSERT INTO SXZS (所属,模块主表,模块名称,加密,内容) VALUES "
        "('王医生','查体','心肺','否','心肺听诊无异常')");
    p->mainDb().exec(
        "INSERT INTO 外科手术记录 (诊断,加密,所有者,科室,内容) VALUES "
        "('阑尾炎','否','王医生','内科','术前诊断：阑尾炎')");
    unfold(tab);
    choose(entry);
    QVERIFY(window());
    const qint64 id = assistantItemId(tree()->currentItem());
    // Applied through the program's own connection after the window opened the entry.
    QVERIFY(p->mainDb().exec(handOver, {id}));
    const auto stored = [&] {
      // hex(内容) compares byte and text contents alike as a string, and ifnull shows a null 加密 as
      // "". 加密 is part of the value so that a make-private would show up.
      return p->mainDb().scalar(
          QString("select hex(内容)||'|'||ifnull(加密,'') from %1 where 编号=?").arg(table), {id});
    };
    const QVariant before = stored();
    window()->editor()->InsertDocumentText("改写", 2);
    p->dialogs().confirmOk();
    window()->button("保存按钮")->click();
    QCOMPARE(p->dialogs().texts().last(), QString("模板保存失败！\n此模板已不存在或无权修改！"));
    p->dialogs().confirmOk();
    // Called directly with one queued answer; it must leave 加密 unchanged.
    OnAssistantPopupMakePrivateSelected();
    // Two answers: the delete question and the failure message.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    window()->button("删除按钮")->click();
    QCOMPARE(p->dialogs().texts().last(), QString("模板删除失败！"));
    // Save, make-private and delete together changed neither 内容 nor 加密.
    QCOMPARE(stored(), before);
    p->dialogs().confirmOk();
    OpenSelectedTemplate(1);
    QCOMPARE(p->dialogs().texts().last(), QString("此模板已不存在或无权查看！"));
    QVERIFY(!window());
  }

  // A similar record is read by its 编号 and its patient's key: a row that now
  // files another patient's record is not shown under this name.
  void similarRecordThatChangedHandsIsNotShown() {
    open();
    wb::Database& db = p->mainDb();
    addPatient(db, "在院", "张三", "100", "王医生", "1.肺炎");
    addPatient(db, "在院", "李四", "101", "王医生", "2.肺炎");
    addRecord(db, "在院", "张三100", "病程记录", "张三的病程");
    const qint64 id = addRecord(db, "在院", "李四101", "病程记录", "李四的病程");
    mainWindow()->inHospitalButton()->click();
    QTreeWidget* patients = mainWindow()->patientTree();
    for (int i = 0; i < patients->topLevelItemCount(); ++i)
      if (patients->topLevelItem(i)->text(0).contains("张三"))
        patients->setCurrentItem(patients->topLevelItem(i));
    OnPatientListPopupRecordsSelected();
    unfold(2);
    mainWindow()->unitAs<QTabBar>("病历选择夹")->setCurrentIndex(1);
    QCOMPARE(shape(), QStringList({"在院 李四"}));
    // The row keeps its 编号 but now carries another patient's 检索 and content.
    QVERIFY(db.exec("UPDATE 在院病历 SET 检索='王五102', 数据=? WHERE 编号=?",
                    {documentWith("王五的病程"), id}));
    p->dialogs().confirmOk();
    choose("在院 李四");
    // The whole list of texts is compared, so the refusal is the only dialog shown.
    QCOMPARE(p->dialogs().texts(), QStringList({"此模板已不存在或无权查看！"}));
    QVERIFY(!window());
  }

  // A new ward's lists are empty as the build ships them: a right click on
  // the empty list offers 新增模板 on every tab that has new templates, and
  // the first template of each kind is made, listed, opened and saved.
  void firstTemplateOfEachKindOnAFreshWard_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("table");
    // Tab 2 has no dialog and no table, so its row ends after the right-click check.
    QTest::addColumn<QString>("dialog");      // empty: no new templates on the tab
    QTest::addColumn<QStringList>("listed");  // after it was made
    QTest::newRow("疾病模板") << 0 << "疾病模板"
                              << "NewTemplateDialog" << QStringList({"常用[第一个]"});
    QTest::newRow("示例病历") << 1 << "示例病历"
                              << "NewTemplateDialog" << QStringList({"常用[第一个]"});
    QTest::newRow("相似病历") << 2 << ""
                              << "" << QStringList();
    QTest::newRow("病历模块") << 3 << "SXZS"
                              << "NewTemplateDialog" << QStringList({"常用[第一个]"});
    QTest::newRow("手术记录") << 4 << "外科手术记录"
                              << "SurgeryTemplateTitleDialog" << QStringList({"第一个"});
  }
  void firstTemplateOfEachKindOnAFreshWard() {
    QFETCH(int, tab);
    QFETCH(QString, table);
    QFETCH(QString, dialog);
    QFETCH(QStringList, listed);
    // Opens with 疾病模板 left empty; the checks below show the other three tables start empty too.
    open("王医生", false);
    for (const char* t : {"疾病模板", "示例病历", "SXZS", "外科手术记录"})
      QCOMPARE(p->mainDb().scalar(QString("select count(*) from %1").arg(t)).toInt(), 0);
    unfold(tab);
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QMenu* newMenu = mainWindow()->popupMenu("新增");
    // Sends only a context-menu event at a fixed point of the empty viewport, so no item lies
    // under it and nothing is selected first.
    const auto rightClick = [] {
      const QPoint at(20, 20);
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
      QApplication::sendEvent(tree()->viewport(), &event);
    };
    rightClick();
    // The item menu never shows on empty space; the 新增 menu shows only on tabs that have new
    // templates.
    QVERIFY(!mainWindow()->popupMenu("助手菜单")->isVisible());
    QCOMPARE(newMenu->isVisible(), !dialog.isEmpty());
    newMenu->hide();
    if (dialog.isEmpty()) return;
    QAction* newTemplate = newMenu->findChild<QAction*>("新增模板");

    // Cancelled: nothing is made and no window stays open on nothing.
    p->dialogs().modal(dialog, [](QDialog* d) { d->reject(); });
    newTemplate->trigger();
    QVERIFY(!window());
    QVERIFY(unit("主页工具条")->isEnabled());
    QCOMPARE(p->mainDb().scalar(QString("select count(*) from %1").arg(table)).toInt(), 0);

    // The handler picks by type: NewTemplateDialog gets a group and an entry, and any other dialog
    // is treated as the surgery title dialog.
    p->dialogs().modal(dialog, [](QDialog* d) {
      if (auto* dialog = qobject_cast<NewTemplateDialog*>(d)) {
        QVERIFY(dialog->newGroup()->isChecked());  // no group to join yet
        dialog->groupName()->setText("常用");
        dialog->entryName()->setEditText("第一个");
        dialog->okButton()->click();
      } else {
        auto* surgery = static_cast<SurgeryTemplateTitleDialog*>(d);
        surgery->titleEdit()->setText("第一个");
        surgery->okButton()->click();
      }
    });
    rightClick();
    QVERIFY(newMenu->isVisible());
    newMenu->hide();
    // The action is triggered directly after the right click has shown and hidden the menu.
    newTemplate->trigger();
    // Grouped tabs give "常用[第一个]", while the surgery tab is flat.
    QCOMPARE(shape(), listed);
    QVERIFY(window());
    QVERIFY(!unit("主页工具条")->isEnabled());
    QCOMPARE(tree()->currentItem()->text(0), QString("第一个"));
    const qint64 key = assistantItemId(tree()->currentItem());
    // The owner column differs by table (SXZS rows above use 所属), so assistantOwnerColumn(tab)
    // names it.
    QCOMPARE(p->mainDb()
                 .scalar(QString("select count(*) from %1 where 编号=? and %2='王医生'")
                             .arg(table, assistantOwnerColumn(tab)),
                         {key})
                 .toInt(),
             1);
    // It is written into and saved as any template is.
    window()->editor()->InsertDocumentText("首个模板的正文", 2);
    p->dialogs().confirmOk();
    SaveAssistantTemplate();
    QCOMPARE(p->dialogs().texts().last(), QString("模板保存成功！"));
    const QVariant stored =
        p->mainDb().scalar(QString("select 内容 from %1 where 编号=?").arg(table), {key});
    // Tabs 0 and 1 store documents; tabs 3 and 4 store text.
    QVERIFY((tab <= 1 ? documentText(stored.toByteArray()) : stored.toString())
                .contains("首个模板的正文"));
    // The list read afresh shows it too.
    UnloadTemplateDocumentWindow();
    ListPersonalTemplates();
    QCOMPARE(shape(), listed);
  }

  // A right click on a template item offers what can be done to it; on a
  // group or the empty space 新增模板, which files the new one under the group
  // clicked.
  void rightClickOffersWhatTheItemAllows() {
    open();
    unfold(0);
    QMenu* itemMenu = mainWindow()->popupMenu("助手菜单");
    QMenu* newMenu = mainWindow()->popupMenu("新增");
    const auto rightClick = [](QTreeWidgetItem* item) {
      // On an item the point is its rectangle's centre; without one it is near the bottom of the
      // viewport, below the items.
      const QPoint at = item ? tree()->visualItemRect(item).center()
                             : QPoint(20, tree()->viewport()->height() - 5);
      // Press and release select the item under the point as a real click would, which opens or
      // closes the window. The context event then shows the menu.
      QTest::mousePress(tree()->viewport(), Qt::RightButton, {}, at);
      QTest::mouseRelease(tree()->viewport(), Qt::RightButton, {}, at);
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
      QApplication::sendEvent(tree()->viewport(), &event);
    };
    // 乙 sits under 肺炎, which must be expanded for 乙 to have a rectangle to click.
    find("肺炎")->setExpanded(true);
    rightClick(find("乙"));
    QVERIFY(window());
    QVERIFY(itemMenu->isVisible());
    QVERIFY(!newMenu->isVisible());
    itemMenu->hide();
    rightClick(nullptr);
    QVERIFY(newMenu->isVisible());
    QVERIFY(!itemMenu->isVisible());
    newMenu->hide();
    // A group item closes the window and offers 新增, and the new dialog then defaults to that
    // group.
    rightClick(find("感冒"));
    QVERIFY(!window());  // a group item closes the window
    QVERIFY(newMenu->isVisible());
    newMenu->hide();
    p->dialogs().modal("NewTemplateDialog", [](QDialog* d) {
      auto* dialog = static_cast<NewTemplateDialog*>(d);
      QVERIFY(dialog->underChosenGroup()->isChecked());
      QCOMPARE(dialog->groupName()->text(), QString("感冒"));
      dialog->entryName()->setEditText("风寒");
      dialog->okButton()->click();
    });
    newMenu->findChild<QAction*>("新增模板")->trigger();
    // 风寒 is added after 丙 in 感冒, and its row stores 感冒 as 名称1.
    QCOMPARE(shape(), QStringList({"肺炎[乙,甲*]", "感冒[丙,风寒]"}));
    QCOMPARE(p->mainDb().scalar("select 名称1 from 疾病模板 where 名称2='风寒'").toString(),
             QString("感冒"));
  }

  void argumentOtherThanOneChangesOnlyButtons() {
    open();
    unfold(0);
    choose("甲");
    QVERIFY(window());
    // Switching tabs relists the tree, which closes the window.
    assistantTabs()->setCurrentIndex(2);  // relists: the window closes
    QVERIFY(!window());
    // The pane is still unfolded, so this only switches back to tab 0.
    unfold(0);
    {
      const QSignalBlocker block(tree());
      tree()->setCurrentItem(find("乙"));
    }
    // With an entry current, an argument of 0 does not open the window.
    OpenSelectedTemplate(0);
    QVERIFY(!window());
  }
};

QTEST_MAIN(TstTemplatesAssistant)
#include "tst_templates_assistant.moc"
