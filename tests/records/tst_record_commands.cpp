/*
 * Tests the commands that act on the open record in the main window: undo and redo through buttons
 * and edit-menu hooks, opening a file into the record, save-as, refusing the program's database
 * files, and rejecting revisions. openRecord builds a fresh TestProgram with one in-hospital
 * patient, installs the hooks, opens the main window, selects the patient and adds a course
 * record. cleanup tears the window down before the program. Dialog answers are queued on
 * p->dialogs() before the command that raises them, and the texts shown are read back afterwards.
 */
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "records/record_add.h"
#include "records/record_commands.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;
using wbtest::typeIntoRecord;

namespace {

void click(const char* button) {
  // Finds a tool button by its object name, which is Chinese and so is passed as UTF-8.
  mainWindow()->unitAs<QToolButton>(QString::fromUtf8(button))->click();
}
QTabBar* tabs() { return mainWindow()->unitAs<QTabBar>("病历选择夹"); }

}  // namespace

class TstRecordCommands : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  // 王医生 with one patient and one course record open.
  void openRecord(const QString& user = "王医生") {
    // A new program for each test; the previous one was reset in cleanup.
    p = std::make_unique<TestProgram>();
    p->mainDb().exec(
        "INSERT INTO 在院病人 (编号,姓名,住院号,主管医生,科室,性别) VALUES "
        "(1,'张三','100','王医生','内科','男')");
    // Moves the patient number sequence up to the row just inserted.
    p->mainDb().exec("UPDATE 编号序列 SET 当前=1 WHERE 名称='病人'");
    app().currentUserName = user;
    app().currentDepartment = "内科";
    // Hooks are cleared before InstallHooks so no handler from an earlier test remains.
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    // The in-hospital list on tab 1 shows the inserted patient as the tree's first item.
    mainWindow()->unitAs<QTabBar>("患者选择夹")->setCurrentIndex(1);
    mainWindow()->inHospitalButton()->click();
    QTreeWidget* tree = mainWindow()->patientTree();
    tree->setCurrentItem(tree->topLevelItem(0));
    const QString saved = app().currentUserName;
    // The record is added under the attending doctor's name and the chosen user is restored
    // afterwards; under another user the record opens protected, as
    // openFileRefusedForAReadOnlyRecord checks.
    app().currentUserName = "王医生";
    // Menu items count from 1, hence the +1 on the key's index.
    OnAddMenuItemSelected(app().addMenuTemplateKeys.indexOf("病程记录") + 1);
    app().currentUserName = saved;
    ShowRecordTab();
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    // Runs deferred deletions left by the window before the program goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Dialog checks run only when openRecord created a program.
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  void undoRedoAndTheGuard() {
    openRecord();
    const QString before = recordEditor()->GetSheetText();
    typeIntoRecord("查");
    // 撤销 undoes the typing and 返回 redoes it; the edit-menu undo hook then acts like the button.
    click("撤销按钮");
    QCOMPARE(recordEditor()->GetSheetText(), before);
    click("返回按钮");
    QVERIFY(recordEditor()->GetSheetText().endsWith("查"));
    callHook(hooks().onEditMenuUndoSelected);
    QCOMPARE(recordEditor()->GetSheetText(), before);
    // With the general information in front the commands do nothing.
    tabs()->setCurrentIndex(0);
    QVERIFY(!RecordShown());
    callHook(hooks().onEditMenuRedoSelected);
    QCOMPARE(recordEditor()->GetSheetText(), before);
  }

  void openFile() {
    openRecord();
    const QString file = p->folder() + "/note.txt";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QString("导入的文字").toUtf8());
    f.close();
    // Not into the hidden editor behind the general information.
    tabs()->setCurrentIndex(0);
    // Queues the OK for the warning the command shows.
    p->dialogs().confirmOk();
    OpenFileIntoRecord();
    QCOMPARE(p->dialogs().texts().last(), QString("请先打开本患者可修改的病历，再打开文件！"));
    tabs()->setCurrentIndex(1);
    // The record holds text: the file replaces it only when the user says so,
    // and one undo brings the record back.
    const QString record = recordEditor()->GetSheetText();
    p->dialogs().chooseFile("open", file);
    // Answering No to the replace question leaves the record unchanged.
    p->dialogs().message(QMessageBox::No);
    click("打开按钮");
    QCOMPARE(recordEditor()->GetSheetText(), record);
    p->dialogs().chooseFile("open", file);
    p->dialogs().message(QMessageBox::Yes);
    click("打开按钮");
    QCOMPARE(recordEditor()->GetSheetText(), QString("导入的文字"));
    QVERIFY(recordEditor()->IsDocumentModified());
    callHook(hooks().onEditMenuUndoSelected);
    QCOMPARE(recordEditor()->GetSheetText(), record);
    // With the record frame hidden the command only says so.
    mainWindow()->unit("病历外形框")->hide();
    p->dialogs().confirmOk();
    OpenFileIntoRecord();
    QCOMPARE(p->dialogs().texts().last(), QString("病历未打开，无法打开文件！"));
  }

  void openFileRefusedForAReadOnlyRecord() {
    openRecord("赵医生");
    QCOMPARE(recordEditor()->GetDocumentProtection(), 1);
    p->dialogs().confirmOk();
    OpenFileIntoRecord();
    QCOMPARE(p->dialogs().texts().last(), QString("请先打开本患者可修改的病历，再打开文件！"));
  }

  void saveAsKeepsTheRecordUnsaved_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // Only a lower-case .wbd suffix is kept as it is; any other name, including .WBD and .ost,
    // gets .wbd appended.
    QTest::newRow("wbd") << "a.wbd"
                         << "a.wbd";
    QTest::newRow("upper case") << "b.WBD"
                                << "b.WBD.wbd";
    QTest::newRow("ost") << "c.ost"
                         << "c.ost.wbd";
    QTest::newRow("none") << "d"
                          << "d.wbd";
  }
  void saveAsKeepsTheRecordUnsaved() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    openRecord();
    typeIntoRecord("字");
    p->dialogs().chooseFile("save", p->folder() + "/" + chosen);
    p->dialogs().confirmOk();
    OnFileMenuSaveAsSelected();
    QCOMPARE(p->dialogs().texts().last(), QString("文件保存成功！"));
    QVERIFY(QFile::exists(p->folder() + "/" + written));
    wb::Document copy;
    QFile f(p->folder() + "/" + written);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The written copy has to read back as a document.
    QVERIFY(copy.fromBytes(f.readAll()));
    // The record itself is still to be saved.
    QVERIFY(recordEditor()->IsDocumentModified());
  }

  // The program's database files are never read or written as a document,
  // however the chooser names them (a link, a journal, the other file).
  void databaseFilesAreNeverDocuments_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");  // what a link of that name leads to
    QTest::newRow("open the main file") << "open"
                                        << "dzbl.mdb"
                                        << "";
    QTest::newRow("open its log") << "open"
                                  << "dzbl.mdb-wal"
                                  << "";
    QTest::newRow("open the other file by a link") << "open"
                                                   << "note.txt"
                                                   << "fwqdz.mdb";
    QTest::newRow("save over the main file by a link") << "save"
                                                       << "copy.wbd"
                                                       << "dzbl.mdb";
    QTest::newRow("save as the other file's journal") << "save"
                                                      << "fwqdz.mdb-journal.wbd"
                                                      << "fwqdz.mdb-journal";
  }
  void databaseFilesAreNeverDocuments() {
    QFETCH(QString, kind);
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    openRecord();
    typeIntoRecord("字");
    const QString chosenPath = p->folder() + "/" + chosen;
    // The chosen name is a link to the target, so the refusal must hold when the real file sits
    // behind a link.
    if (!target.isEmpty()) QVERIFY(QFile::link(p->folder() + "/" + target, chosenPath));
    const QString record = recordEditor()->GetSheetText();
    const auto sizeOf = [&](const QString& name) {
      return QFileInfo(p->folder() + "/" + name).size();
    };
    // Sizes taken before the command show afterwards that neither database file was written.
    const qint64 mainSize = sizeOf("dzbl.mdb"), formatSize = sizeOf("fwqdz.mdb");
    p->dialogs().chooseFile(kind, chosenPath);
    // Answers the database warning with OK.
    p->dialogs().message(QMessageBox::Ok);
    if (kind == "open") {
      click("打开按钮");
    } else {
      p->dialogs().confirmOk();
      OnFileMenuSaveAsSelected();
      QCOMPARE(p->dialogs().texts().last(), QString("文件保存失败！"));
    }
    QVERIFY(p->dialogs().texts().join("\n").contains("这是本程序的数据库文件"));
    QCOMPARE(recordEditor()->GetSheetText(), record);
    QCOMPARE(sizeOf("dzbl.mdb"), mainSize);
    QCOMPARE(sizeOf("fwqdz.mdb"), formatSize);
    // A save named like the journal must not create that file beside the database.
    QVERIFY(!QFile::exists(p->folder() + "/fwqdz.mdb-journal"));
    // The database still reads and still holds its patient row.
    QCOMPARE(p->mainDb().scalar("SELECT 姓名 FROM 在院病人").toString(), QString("张三"));
  }

  void revisionsAccepted() {
    openRecord();
    recordEditor()->SetRevisionMarking(true);
    typeIntoRecord("新增");
    recordEditor()->SetRevisionMarking(false);
    // The text typed under revision marking counts as a revision, so rejecting all removes it.
    callHook(hooks().onRevisionMenuRejectAllSelected);
    QVERIFY(!recordEditor()->GetSheetText().contains("新增"));
  }
};

QTEST_MAIN(TstRecordCommands)
#include "tst_record_commands.moc"
