#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextTable>
#include <QTreeWidget>

#include <QTest>

#include "chart/temperature_chart_window.h"
#include "platform/document/document_editor.h"
#include "platform/document/document_model.h"
#include "platform/text/text.h"
#include "records/placeholders.h"
#include "records/record_commands.h"
#include "records/record_add.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/database_access.h"
#include "startup/hooks.h"
#include "startup/main_menu_bar_window.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "startup/patient_registry.h"
#include "startup/patient_selection.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using wbtest::addMenuPosition;
using wbtest::TestProgram;
using wbtest::typeIntoRecord;

namespace {

qint64 addPatient(wb::Database& db, const QString& state, const QString& name, const QString& no,
                  const QString& doctor, const QString& sex = "男") {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病人");
    return db.exec(
        QString(
            "INSERT INTO %1病人 (编号,姓名,住院号,主管医生,科室,性别,年龄,床号,入院日期,出生日期) "
            "VALUES (?,?,?,?,'内科',?,'30岁','1','2013年3月1日8时','1983年5月6日')")
            .arg(state),
        {id, name, no, doctor, sex});
  });
  return id;
}

QTabBar* tabs() { return mainWindow()->unitAs<QTabBar>("病历选择夹"); }

QByteArray documentWith(const QString& text) {
  wb::Document d;
  d.body()->setPlainText(text);
  return d.toBytes();
}

QString documentText(const QVariant& bytes) {
  wb::Document d;
  return d.fromBytes(bytes.toByteArray()) ? wb::plainTextCrLf(d.body()) : QString("<bad>");
}

// The text of every named cell of a stored document, by the cell's name.
QMap<QString, QString> namedCellTexts(const QByteArray& bytes) {
  QMap<QString, QString> cells;
  wb::Document d;
  if (!d.fromBytes(bytes)) return cells;
  for (QTextFrame* frame : wb::allFrames(d.body()->rootFrame())) {
    auto* table = qobject_cast<QTextTable*>(frame);
    for (int r = 0; table && r < table->rows(); ++r)
      for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        const QString name = cell.format().property(wb::docprop::FieldName).toString();
        if (name.isEmpty()) continue;
        QTextCursor text = cell.firstCursorPosition();
        text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        cells.insert(name, text.selectedText());
      }
  }
  return cells;
}

// Answers the next confirm dialog with 确定 after `meanwhile` ran: what
// another computer does while the question is on screen.
void okAfter(wbtest::ScriptedDialogs& dialogs, std::function<void()> meanwhile) {
  dialogs.expect("modal", [meanwhile](wbtest::Request& r) {
    meanwhile();
    if (auto* ok = r.dialog->findChild<QPushButton*>("确定按钮")) ok->click();
    return QVariant(r.dialog->result());
  });
}
wb::DocumentEditor* editor() { return recordEditor(); }

QStringList tabCaptions() {
  QStringList t;
  for (int i = 0; i < tabs()->count(); ++i) t << tabs()->tabText(i);
  return t;
}

void choose(int i) {
  QTreeWidget* tree = mainWindow()->patientTree();
  tree->setCurrentItem(tree->topLevelItem(i));
}

}  // namespace

class TstRecords : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  void openAs(const QString& user, QList<bool> rights = {}) {
    p = std::make_unique<TestProgram>();
    wb::Database& db = p->mainDb();
    addPatient(db, "在院", "张三", "100", "王医生");
    addPatient(db, "在院", "李四", "101", "赵医生", "女");
    addPatient(db, "出院", "钱六", "300", "王医生");
    AppState& s = app();
    s.currentUserName = user;
    s.currentDepartment = "内科";
    s.hospitalName = "第一医院";
    s.rightWriteOthersRecords = rights.value(0);
    s.rightReviseOthersRecords = rights.value(1);
    s.rightReadDischargedRecords = rights.value(2);
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    mainWindow()->unitAs<QTabBar>("患者选择夹")->setCurrentIndex(1);
    mainWindow()->inHospitalButton()->click();
  }

  // 王医生 adds a course record for 张三 and types `text` into it, unsaved:
  // the patient's 编号 and the record's.
  std::pair<qint64, qint64> typeIntoNewCourseRecord(const QString& text,
                                                    bool readsDischarged = false) {
    openAs("王医生", {false, false, readsDischarged});
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    const qint64 patient =
        p->mainDb().scalar("SELECT 编号 FROM 在院病人 WHERE 姓名='张三'").toLongLong();
    const qint64 id = tabs()->tabData(1).toLongLong();
    typeIntoRecord(text);
    return {patient, id};
  }

  int count(const QString& sql, const QVariantList& v = {}) {
    return p->mainDb().scalar(sql, v).toInt();
  }
  // dzbl.mdb as a message names it.
  QString mainFile() const {
    return QDir::toNativeSeparators(QFileInfo(p->mainPath()).absoluteFilePath());
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  void mainRoad() {
    openAs("王医生");
    choose(0);
    const int course = addMenuPosition("病程记录");
    QVERIFY(course > 0);
    for (int i = 0; i < 3; ++i) OnAddMenuItemSelected(course);
    QCOMPARE(tabCaptions(), QStringList({"一般信息", "病程记录", "病程记录2", "病程记录3"}));
    QCOMPARE(tabs()->currentIndex(), 3);
    wb::Query q =
        p->mainDb().query("SELECT 病历, 标题, 病历次数, 顺序 FROM 在院病历 ORDER BY 编号");
    QStringList rows;
    while (q.next()) rows << q.text(1) + "|" + q.text(2) + "|" + q.text(3) + "|" + q.text(4);
    QCOMPARE(rows, QStringList({"病程记录|100病程记录|张三100病程记录|5",
                                "病程记录2|100病程记录2|张三100病程记录|5",
                                "病程记录3|100病程记录3|张三100病程记录|5"}));
    wb::Query log =
        p->mainDb().query("SELECT CZNR FROM 操作日志 WHERE CZSX='添加病历' ORDER BY ID");
    QStringList logs;
    while (log.next()) logs << log.text(1);
    QCOMPARE(logs,
             QStringList({"添加病历：病程记录1", "添加病历：病程记录2", "添加病历：病程记录3"}));
    // The fill reached the new record.
    QVERIFY(editor()->GetPageHeaderText().startsWith("第一医院病历续页"));
    QVERIFY(!editor()->IsDocumentModified());

    // A once-only template is refused the second time, also after the number changed.
    const int first = addMenuPosition("首次病程记录");
    OnAddMenuItemSelected(first);
    QCOMPARE(tabs()->tabText(tabs()->currentIndex()), QString("首次病程记录"));
    QVERIFY(editor()->GetSheetText().contains("患者张三，男性，30岁"));
    p->dialogs().confirmOk();
    OnAddMenuItemSelected(first);
    QCOMPARE(p->dialogs().texts().last(), QString("你已经添加【首次病程记录】模块"));
    SelectRecordTab(0);
    ShowRecordTab();
    mainWindow()->unitAs<QLineEdit>("住院号框")->setText("100A");
    p->dialogs().confirmOk();
    mainWindow()->unit("修改按钮")->findChild<QPushButton*>();
    static_cast<QPushButton*>(mainWindow()->unit("修改按钮"))->click();
    QCOMPARE(count("SELECT count(*) FROM 在院病历 WHERE 标题='100A首次病程记录'"), 1);
    p->dialogs().confirmOk();
    OnAddMenuItemSelected(first);
    QCOMPARE(p->dialogs().texts().last(), QString("你已经添加【首次病程记录】模块"));

    // Type, save, leave for another patient, come back: the text is there.
    tabs()->setCurrentIndex(tabCaptions().indexOf("病程记录2"));
    typeIntoRecord("今日查房");
    QVERIFY(editor()->IsDocumentModified());
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().texts().last(),
             QString(" 患者【张三（1床，住院号100A）】\n\n《病程记录2》保存成功！"));
    QCOMPARE(p->mainDb().scalar("SELECT CZNR FROM 操作日志 ORDER BY ID DESC").toString(),
             QString("修改并保存病历：病程记录2"));
    QVERIFY(!editor()->IsDocumentModified());
    choose(1);
    choose(0);
    tabs()->setCurrentIndex(tabCaptions().indexOf("病程记录2"));
    QVERIFY(editor()->GetSheetText().contains("今日查房"));
    // Saving unchanged still stores and logs it as a plain save.
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->mainDb().scalar("SELECT CZSX FROM 操作日志 ORDER BY ID DESC").toString(),
             QString("保存病历"));
  }

  void questionActsOnTheTabBeingLeft() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    OnAddMenuItemSelected(addMenuPosition("出院记录"));
    const qint64 courseId = tabs()->tabData(1).toLongLong();
    tabs()->setCurrentIndex(1);
    typeIntoRecord("修改内容");
    p->dialogs().confirmOk();  // the question
    p->dialogs().confirmOk();  // saved
    tabs()->setCurrentIndex(0);
    QVERIFY(p->dialogs()
                .texts()
                .at(p->dialogs().texts().size() - 2)
                .contains("《病程记录》已修改，是否保存？"));
    wb::Document saved;
    QVERIFY(saved.fromBytes(
        p->mainDb().scalar("SELECT 数据 FROM 在院病历 WHERE 编号=?", {courseId}).toByteArray()));
    QVERIFY(wb::plainTextCrLf(saved.body()).contains("修改内容"));
    // Cancel drops the changes: no second question for them.
    tabs()->setCurrentIndex(1);
    typeIntoRecord("丢弃");
    p->dialogs().confirmCancel();
    tabs()->setCurrentIndex(2);
    tabs()->setCurrentIndex(0);
    QVERIFY(!p->mainDb()
                 .scalar("SELECT 数据 FROM 在院病历 WHERE 编号=?", {courseId})
                 .toByteArray()
                 .isEmpty());
  }

  void addingAsksFirstAndFailureRestores() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    typeIntoRecord("未保存的字");
    // The add asks about the modified record before replacing it.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    OnAddMenuItemSelected(addMenuPosition("出院记录"));
    QVERIFY(p->dialogs().texts().at(0).contains("已修改，是否保存？"));
    QCOMPARE(tabCaptions().size(), 3);
    // An insert that fails leaves no tab, no row and no log, and shows the record before.
    const QStringList before = app().openRecord;
    const int logs = count("SELECT count(*) FROM 操作日志");
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE INSERT ON 在院病历 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    p->dialogs().confirmOk();
    OnAddMenuItemSelected(addMenuPosition("手术记录"));
    QCOMPARE(p->dialogs().texts().last(), QString("添加病历失败！"));
    QCOMPARE(tabCaptions().size(), 3);
    QCOMPARE(app().openRecord, before);
    QCOMPARE(count("SELECT count(*) FROM 操作日志"), logs);
    QVERIFY(editor()->GetSheetText().contains("出院记录"));
    // A template that is gone adds nothing and says so.
    p->mainDb().exec("DROP TRIGGER 拒绝");
    app().addTemplateKey = "不存在的模板";
    p->dialogs().confirmOk();
    QVERIFY(!AddRecordFromFormatTemplate());
    QCOMPARE(p->dialogs().texts().last(), QString("没有找到所选的格式模板！"));
  }

  void admissionRecordBySex() {
    openAs("赵医生");
    choose(1);  // 李四, 女
    OnAddMenuItemSelected(addMenuPosition("成人住院病历"));
    QCOMPARE(app().addTemplateKey, QString("女成人住院病历"));
    QVERIFY(editor()->GetSheetText().contains("月经史"));
    QCOMPARE(p->mainDb().scalar("SELECT 标题 FROM 在院病历").toString(),
             QString("101女成人住院病历"));
  }

  // A new copy of a repeatable template is numbered one past the highest
  // number the patient's copies hold, in their titles or their captions: no
  // tab and no 标题 repeats after a deletion, a gap or a renumbered copy.
  void copiesNumberedPastTheHighest_data() {
    QTest::addColumn<QStringList>("stored");  // 病历|标题|病历次数 as a file holds them
    QTest::addColumn<int>("added");           // copies added before `deleted` is deleted
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("captions");  // after one more copy is added
    QTest::addColumn<QStringList>("titles");
    const QString copies = "|张三100病程记录";
    QTest::newRow("add three, delete the second, add again")
        << QStringList() << 3 << "病程记录2"
        << QStringList({"一般信息", "病程记录", "病程记录3", "病程记录4"})
        << QStringList({"100病程记录", "100病程记录3", "100病程记录4"});
    QTest::newRow("an older file with a gap")
        << QStringList({"病程记录|100病程记录" + copies, "病程记录5|100病程记录5" + copies}) << 0
        << "" << QStringList({"一般信息", "病程记录", "病程记录5", "病程记录6"})
        << QStringList({"100病程记录", "100病程记录5", "100病程记录6"});
    QTest::newRow("a title renumbered")
        << QStringList({"病程记录|100病程记录" + copies, "病程记录2|100病程记录7" + copies}) << 0
        << "" << QStringList({"一般信息", "病程记录", "病程记录2", "病程记录8"})
        << QStringList({"100病程记录", "100病程记录7", "100病程记录8"});
    QTest::newRow("a caption renumbered")
        << QStringList({"病程记录9|100病程记录2" + copies}) << 0 << ""
        << QStringList({"一般信息", "病程记录9", "病程记录10"})
        << QStringList({"100病程记录2", "100病程记录10"});
    QTest::newRow("the first copy deleted, then a second added")
        << QStringList() << 2 << "病程记录" << QStringList({"一般信息", "病程记录2", "病程记录3"})
        << QStringList({"100病程记录2", "100病程记录3"});
    // A record added while the template was not yet repeatable holds the
    // first copy's title.
    QTest::newRow("the title held by a record of no copy")
        << QStringList({"病程记录|100病程记录|"}) << 0 << ""
        << QStringList({"一般信息", "病程记录", "病程记录2"})
        << QStringList({"100病程记录", "100病程记录2"});
  }
  void copiesNumberedPastTheHighest() {
    QFETCH(QStringList, stored);
    QFETCH(int, added);
    QFETCH(QString, deleted);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, titles);
    openAs("王医生");
    for (const QString& row : stored) {
      const QStringList v = row.split('|');
      QVERIFY(p->mainDb().transaction([&] {
        return p->mainDb().exec(
            "INSERT INTO 在院病历 (编号,检索,病历,顺序,病历次数,标题,数据) "
            "VALUES (?,'张三100',?,5,?,?,?)",
            {p->mainDb().nextNumber("病历"), v[0], v[2].isEmpty() ? QVariant() : QVariant(v[2]),
             v[1], documentWith(v[0])});
      }));
    }
    choose(0);
    const int course = addMenuPosition("病程记录");
    for (int i = 0; i < added; ++i) OnAddMenuItemSelected(course);
    if (!deleted.isEmpty()) {
      SelectRecordTab(tabCaptions().indexOf(deleted));
      p->dialogs().confirmOk();
      OnRecordTabPopupDeleteRecordSelected();
      QVERIFY(!tabCaptions().contains(deleted));
    }
    OnAddMenuItemSelected(course);
    QCOMPARE(tabCaptions(), captions);
    QCOMPARE(tabs()->tabText(tabs()->currentIndex()), captions.last());
    QStringList rows;
    wb::Query q = p->mainDb().query("SELECT 标题 FROM 在院病历 WHERE 检索='张三100' ORDER BY 编号");
    while (q.next()) rows << q.text(1);
    QCOMPARE(rows, titles);
    // The tabs are listed afresh from the rows alike.
    choose(1);
    choose(0);
    QCOMPARE(tabCaptions(), captions);
  }

  // The number is taken and the once-only record looked for inside the write:
  // what another computer added while the save question was open keeps its
  // title, the new copy takes the next number, a second once-only record is refused.
  void addingAfterAnotherComputerAddedMeanwhile_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("theirs");  // 病历|标题|病历次数 of their row
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a copy") << "病程记录"
                            << "病程记录2|100病程记录2|张三100病程记录"
                            << QStringList({"一般信息", "病程记录", "病程记录3"}) << "";
    QTest::newRow("a once-only record")
        << "首次病程记录"
        << "首次病程记录|100首次病程记录|" << QStringList({"一般信息", "病程记录"})
        << "你已经添加【首次病程记录】模块";
  }
  void addingAfterAnotherComputerAddedMeanwhile() {
    QFETCH(QString, key);
    QFETCH(QString, theirs);
    QFETCH(QStringList, captions);
    QFETCH(QString, refusal);
    typeIntoNewCourseRecord("今日查房");
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    const QStringList v = theirs.split('|');
    okAfter(p->dialogs(), [&] {
      QVERIFY(
          other.tell(QString("exec INSERT INTO 在院病历 (编号,检索,病历,顺序,病历次数,标题) VALUES "
                             "(9000,'张三100','%1',5,%2,'%3')")
                         .arg(v[0], v[2].isEmpty() ? "NULL" : "'" + v[2] + "'", v[1])));
    });
    p->dialogs().confirmOk();  // the save's message
    if (!refusal.isEmpty()) p->dialogs().confirmOk();
    const int logs = count("SELECT count(*) FROM 操作日志 WHERE CZSX='添加病历'");
    OnAddMenuItemSelected(addMenuPosition(key));
    QCOMPARE(tabCaptions(), captions);
    QCOMPARE(count("SELECT count(*) FROM 在院病历 WHERE 检索='张三100'"), captions.size());
    QCOMPARE(count("SELECT count(DISTINCT 标题) FROM 在院病历 WHERE 检索='张三100'"),
             captions.size());
    if (refusal.isEmpty()) {
      QCOMPARE(count("SELECT count(*) FROM 在院病历 WHERE 检索='张三100' AND 标题='100" + key +
                     QString::number(captions.size()) + "'"),
               1);
      QCOMPARE(p->mainDb().scalar("SELECT CZNR FROM 操作日志 ORDER BY ID DESC").toString(),
               "添加病历：" + captions.last());
    } else {
      QCOMPARE(p->dialogs().lastText(), refusal);
      QCOMPARE(count("SELECT count(*) FROM 操作日志 WHERE CZSX='添加病历'"), logs);
      QCOMPARE(tabs()->tabText(tabs()->currentIndex()), QString("病程记录"));
    }
  }

  // A template whose bytes cannot be read adds nothing and says so; what the
  // user typed into the record on show stays, unasked and unsaved.
  void unreadableTemplateAddsNothing() {
    const qint64 id = typeIntoNewCourseRecord("今日查房").second;
    for (const char* table : {"A格式模板", "B格式模板"})
      QVERIFY(p->formatDb().exec(QString("UPDATE %1 SET 数据=? WHERE 检索='出院记录'").arg(table),
                                 {QByteArray("not a document")}));
    const int logs = count("SELECT count(*) FROM 操作日志");
    p->dialogs().confirmOk();
    OnAddMenuItemSelected(addMenuPosition("出院记录"));
    QCOMPARE(p->dialogs().lastText(),
             QString("格式模板【出院记录】的数据已损坏，无法读取，没有添加病历！"));
    QCOMPARE(tabCaptions(), QStringList({"一般信息", "病程记录"}));
    QCOMPARE(count("SELECT count(*) FROM 在院病历 WHERE 检索='张三100'"), 1);
    QCOMPARE(count("SELECT count(*) FROM 操作日志"), logs);
    QCOMPARE(tabs()->tabData(tabs()->currentIndex()).toLongLong(), id);
    QVERIFY(editor()->IsDocumentModified());
    QVERIFY(editor()->GetSheetText().contains("今日查房"));
  }

  void deletionUsesTheTabsOwnRecord() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    OnAddMenuItemSelected(addMenuPosition("出院记录"));
    const qint64 first = tabs()->tabData(1).toLongLong();
    // openRecord names another record than the current tab's.
    app().openRecord[1] = QString::number(tabs()->tabData(2).toLongLong());
    SelectRecordTab(1);
    p->dialogs().confirmCancel();
    OnRecordTabPopupDeleteRecordSelected();
    QCOMPARE(tabCaptions().size(), 3);
    // Enter alone deletes nothing.
    p->dialogs().pressEnter();
    OnRecordTabPopupDeleteRecordSelected();
    QCOMPARE(tabCaptions().size(), 3);
    QCOMPARE(count("SELECT count(*) FROM 在院病历 WHERE 编号=?", {first}), 1);
    p->dialogs().confirmOk();
    OnRecordTabPopupDeleteRecordSelected();
    QVERIFY(p->dialogs().texts().at(1).startsWith(
        "你确定要删除患者【张三（1床，住院号100）—病程记录】吗？"));
    QCOMPARE(count("SELECT count(*) FROM 在院病历 WHERE 编号=?", {first}), 0);
    QCOMPARE(count("SELECT count(*) FROM 在院病历"), 1);
    QCOMPARE(tabCaptions(), QStringList({"一般信息", "出院记录"}));
    QCOMPARE(p->mainDb().scalar("SELECT CZNR FROM 操作日志 ORDER BY ID DESC").toString(),
             QString("删除病历：病程记录"));
    // A failed delete says so and keeps the tab.
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE DELETE ON 在院病历 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    SelectRecordTab(1);
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    OnRecordTabPopupDeleteRecordSelected();
    QVERIFY2(p->dialogs().lastText().startsWith("删除病历失败！\n数据库无法写入，没有做任何更改。"),
             qPrintable(p->dialogs().lastText()));
    QCOMPARE(tabCaptions(), QStringList({"一般信息", "出院记录"}));
  }

  // Another computer moved, renamed, transferred or deleted the patient since
  // their tabs were listed: a deletion deletes the record where it lies now,
  // with its log entry, and says where that was; or says why it cannot.
  void deletionFollowsItsPatient_data() {
    QTest::addColumn<QString>("meanwhile");  // %1 is the patient's 编号
    QTest::addColumn<QString>("table");      // where the record was deleted; empty: nowhere
    QTest::addColumn<QString>("notice");
    const QString zs = "张三（1床，住院号100）";
    QTest::newRow("to 待结") << "move %1 在院 待结"
                             << "待结病历" << zs + "已转为待结，《病程记录》已从待结病历中删除。";
    QTest::newRow("new number")
        << "exec UPDATE 在院病人 SET 住院号='900' WHERE 编号=%1;UPDATE 在院病历 SET "
           "检索='张三900',标题='900'||substr(标题,4)"
        << "在院病历" << zs + "住院号已改为900，《病程记录》已删除。";
    QTest::newRow("transferred") << "exec UPDATE 在院病人 SET 科室='外科' WHERE 编号=%1"
                                 << "在院病历"
                                 << zs + "已转到外科，《病程记录》已删除，已从列表中移除。";
    QTest::newRow("deleted") << "exec DELETE FROM 在院病人 WHERE 编号=%1;DELETE FROM 在院病历"
                             << ""
                             << "删除病历失败！\n患者" + zs + "已不存在（已被删除）。";
    QTest::newRow("look-up cannot read")
        << "move %1 在院 出院\nexec DROP TABLE 待结病人"
        << ""
        << "删除病历失败！\n数据库无法读取，没有做任何更改。\n"
           "数据库文件不是本程序的数据库（缺少表“待结病人”）：\n{main}\n请联系管理员用备份替换它。";
  }
  void deletionFollowsItsPatient() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, table);
    QFETCH(QString, notice);
    openAs("王医生");
    choose(0);
    const qint64 patient = LoadedPatientId();
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    const qint64 id = tabs()->tabData(1).toLongLong();
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    for (const QString& line : meanwhile.arg(patient).split("\n"))
      QVERIFY2(other.tell(line), qPrintable(line));
    p->dialogs().confirmOk();  // delete?
    p->dialogs().confirmOk();  // what happened
    OnRecordTabPopupDeleteRecordSelected();
    QCOMPARE(p->dialogs().lastText(), QString(notice).replace("{main}", mainFile()));
    const int deletions = count("SELECT count(*) FROM 操作日志 WHERE CZSX='删除病历'");
    if (table.isEmpty()) {
      QCOMPARE(deletions, 0);
      QCOMPARE(tabCaptions(), QStringList({"一般信息", "病程记录"}));
      return;
    }
    QCOMPARE(count(QString("SELECT count(*) FROM %1 WHERE 编号=?").arg(table), {id}), 0);
    QCOMPARE(deletions, 1);
    if (notice.endsWith("已从列表中移除。")) {
      QCOMPARE(LoadedPatientId(), 0);
      return;
    }
    QCOMPARE(tabCaptions(), QStringList({"一般信息"}));
    QCOMPARE(app().patientStatus, table.left(2));
    QCOMPARE(LoadedPatientId(), patient);
  }

  void saveThatTouchesNoRowFails() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    typeIntoRecord("字");
    p->mainDb().exec("DELETE FROM 在院病历");
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().texts().last(),
             QString(" 患者【张三（1床，住院号100）】\n\n《病程记录》"
                     "保存失败！\n此病历已不存在（已被删除）。\n") +
                 QString("您输入的内容仍在屏幕上，可用“文件”菜单的“另存为..”存到文件中。"));
    QVERIFY(editor()->IsDocumentModified());
    QCOMPARE(count("SELECT count(*) FROM 操作日志 WHERE CZSX LIKE '%病历' AND CZSX<>'添加病历'"),
             0);
    // The main window then closes without losing track: the question drops the edit.
    p->dialogs().confirmCancel();
    QVERIFY(AskSaveQuestion());
    QVERIFY(!editor()->IsDocumentModified());
  }

  // The document and its log entry are written together, but a log entry that
  // cannot be written never undoes the save.
  void saveStandsWhenItsLogEntryFails() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    typeIntoRecord("今日查房");
    QVERIFY(p->mainDb().exec("ALTER TABLE 操作日志 RENAME TO 旧日志"));
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().texts().last(),
             QString(" 患者【张三（1床，住院号100）】\n\n《病程记录》保存成功！"));
    QVERIFY(!editor()->IsDocumentModified());
    wb::Document stored;
    QVERIFY(stored.fromBytes(p->mainDb().scalar("SELECT 数据 FROM 在院病历").toByteArray()));
    QVERIFY(stored.body()->toPlainText().contains("今日查房"));
    QCOMPARE(count("SELECT count(*) FROM 旧日志 WHERE CZSX LIKE '%病历' AND CZSX<>'添加病历'"), 0);
  }

  // A row that changed hands behind the program (the file was replaced from
  // another copy) is neither saved over, nor deleted, nor shown as this
  // patient's record.
  void rowGivenToAnotherPatientIsNeverWritten() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    const qint64 id = tabs()->tabData(1).toLongLong();
    typeIntoRecord("张三的字");
    wb::Document others;
    others.body()->setPlainText("李四的病历");
    const QByteArray othersBytes = others.toBytes();
    QVERIFY(p->mainDb().exec("UPDATE 在院病历 SET 检索='李四101', 数据=? WHERE 编号=?",
                             {othersBytes, id}));
    const auto stored = [&] {
      return p->mainDb().scalar("SELECT 检索 || '|' || hex(数据) FROM 在院病历 WHERE 编号=?", {id});
    };
    const QVariant before = stored();
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().texts().last(),
             QString(" 患者【张三（1床，住院号100）】\n\n《病程记录》"
                     "保存失败！\n此病历已不存在（已被删除）。\n") +
                 QString("您输入的内容仍在屏幕上，可用“文件”菜单的“另存为..”存到文件中。"));
    QVERIFY(editor()->IsDocumentModified());
    QVERIFY(editor()->GetSheetText().contains("张三的字"));
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    OnRecordTabPopupDeleteRecordSelected();
    QCOMPARE(p->dialogs().texts().last(), QString("删除病历失败！\n此病历已不存在（已被删除）。"));
    QCOMPARE(stored(), before);
    QCOMPARE(count("SELECT count(*) FROM 操作日志 WHERE CZSX<>'添加病历'"), 0);
    // Shown again, the tab finds no record of this patient.
    editor()->SetDocumentModified(false);
    tabs()->setCurrentIndex(0);
    p->dialogs().confirmOk();
    tabs()->setCurrentIndex(1);
    QCOMPARE(p->dialogs().texts().last(),
             QString("患者张三（1床，住院号100）的《病程记录》已不存在（已被删除）。"));
    QVERIFY(!editor()->GetSheetText().contains("李四的病历"));
    QCOMPARE(ShownRecordId(), 0);
  }

  // Another computer saved the record after this one opened it: a save asks
  // before replacing that version. 取消 writes nothing and keeps the typed
  // text, also on a road that leaves the record; 确定 replaces the version
  // stored (asking again when yet another came in while asking), and what was
  // saved is what the next save goes over. A record gone meanwhile is said so.
  void saveNeverReplacesAnotherUsersSaveUnasked() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    const qint64 id = tabs()->tabData(1).toLongLong();
    wb::Database other;
    QVERIFY(other.open(p->mainPath()));
    const auto storeAs = [&](const QString& text) {
      QVERIFY(other.exec("UPDATE 在院病历 SET 数据=? WHERE 编号=?", {documentWith(text), id}));
    };
    const auto stored = [&] {
      return documentText(p->mainDb().scalar("SELECT 数据 FROM 在院病历 WHERE 编号=?", {id}));
    };
    const auto saves = [&] {
      return count("SELECT count(*) FROM 操作日志 WHERE CZSX IN ('修改病历','保存病历')");
    };
    const QString question =
        "患者张三（1床，住院号100）的《病程记录》在您打开之后已被其他用户修改并保存，这次没有保存"
        "。";
    const auto questions = [&] { return p->dialogs().texts().filter(question).size(); };

    storeAs("乙电脑的病程");
    typeIntoRecord("甲电脑的字");
    p->dialogs().confirmCancel();
    SaveCurrentRecord();
    QVERIFY(p->dialogs().lastText().startsWith(question));
    QCOMPARE(stored(), QString("乙电脑的病程"));
    QCOMPARE(saves(), 0);
    QVERIFY(editor()->IsDocumentModified());
    QVERIFY(editor()->GetSheetText().contains("甲电脑的字"));
    // Leaving by a tab change: save, then 取消 at the question stays on the record.
    p->dialogs().confirmOk();
    p->dialogs().confirmCancel();
    tabs()->setCurrentIndex(0);
    QCOMPARE(tabs()->currentIndex(), 1);
    QVERIFY(editor()->GetSheetText().contains("甲电脑的字"));
    QCOMPARE(stored(), QString("乙电脑的病程"));

    const int before = questions();
    okAfter(p->dialogs(), [&] { storeAs("丙电脑的病程"); });
    p->dialogs().confirmOk();  // asked again about 丙's version
    p->dialogs().confirmOk();  // saved
    SaveCurrentRecord();
    QCOMPARE(questions(), before + 2);
    QCOMPARE(p->dialogs().lastText(),
             QString(" 患者【张三（1床，住院号100）】\n\n《病程记录》保存成功！"));
    QVERIFY(stored().contains("甲电脑的字"));
    QCOMPARE(saves(), 1);
    QVERIFY(!editor()->IsDocumentModified());
    typeIntoRecord("再写一句");
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(questions(), before + 2);
    QVERIFY(stored().contains("再写一句"));

    // 确定, and the record is deleted while the question is on screen.
    storeAs("乙电脑又改了");
    typeIntoRecord("最后一句");
    okAfter(p->dialogs(), [&] { QVERIFY(other.exec("DELETE FROM 在院病历 WHERE 编号=?", {id})); });
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().lastText(),
             QString(" 患者【张三（1床，住院号100）】\n\n《病程记录》保存"
                     "失败！\n此病历已不存在（已被删除）。\n") +
                 QString("您输入的内容仍在屏幕上，可用“文件”菜单的“另存为..”存到文件中。"));
    QCOMPARE(count("SELECT count(*) FROM 在院病历"), 0);
    QCOMPARE(saves(), 2);
    QVERIFY(editor()->GetSheetText().contains("最后一句"));
    editor()->SetDocumentModified(false);
  }

  // The file was replaced by a copy whose row of the shown record's 编号 holds
  // another record of the same patient: it is neither saved over (nor asked
  // about as a newer version of this one), deleted, nor shown as this record.
  void numberHoldingAnotherRecordOfThePatientIsNeverWritten() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    const qint64 id = tabs()->tabData(1).toLongLong();
    typeIntoRecord("病程的字");
    QVERIFY(p->mainDb().exec(
        "UPDATE 在院病历 SET 病历='出院记录', 标题='100出院记录', 数据=? WHERE 编号=?",
        {documentWith("张三的出院记录"), id}));
    const auto row = [&] {
      return p->mainDb().scalar("SELECT 标题 || hex(数据) FROM 在院病历 WHERE 编号=?", {id});
    };
    const QVariant before = row();
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().lastText(),
             QString(" 患者【张三（1床，住院号100）】\n\n《病程记录》保存"
                     "失败！\n此病历已不存在（已被删除）。\n") +
                 QString("您输入的内容仍在屏幕上，可用“文件”菜单的“另存为..”存到文件中。"));
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    OnRecordTabPopupDeleteRecordSelected();
    QCOMPARE(p->dialogs().lastText(), QString("删除病历失败！\n此病历已不存在（已被删除）。"));
    QCOMPARE(row(), before);
    editor()->SetDocumentModified(false);
    tabs()->setCurrentIndex(0);
    p->dialogs().confirmOk();
    tabs()->setCurrentIndex(1);
    QCOMPARE(p->dialogs().lastText(),
             QString("患者张三（1床，住院号100）的《病程记录》已不存在（已被删除）。"));
    QVERIFY(!editor()->GetSheetText().contains("张三的出院记录"));
  }

  // A new record is written only while the patient's row is there: not after
  // another computer deleted the patient, nor after the row's key changed hands.
  void noRecordIsAddedForAPatientWhoIsGone_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("deleted") << "DELETE FROM 在院病人 WHERE 姓名='张三'";
    QTest::newRow("another patient at the number")
        << "UPDATE 在院病人 SET 姓名='王五',住院号='500',入院日期='2020年1月1日' WHERE 姓名='张三'";
    // A name alone is nobody's identity.
    QTest::newRow("another patient of the same name at the number")
        << "UPDATE 在院病人 SET 住院号='500',入院日期='2020年1月1日',出生日期='1990年1月1日' "
           "WHERE 姓名='张三'";
  }
  void noRecordIsAddedForAPatientWhoIsGone() {
    QFETCH(QString, meanwhile);
    openAs("王医生");
    choose(0);
    QVERIFY(p->mainDb().exec(meanwhile));
    const int logs = count("SELECT count(*) FROM 操作日志");
    for (const char* key : {"病程记录", "出院记录"}) {
      p->dialogs().confirmOk();
      OnAddMenuItemSelected(addMenuPosition(key));
      QCOMPARE(p->dialogs().lastText(),
               QString("患者张三（1床，住院号100）已不存在（已被删除）。"));
    }
    QCOMPARE(count("SELECT count(*) FROM 在院病历"), 0);
    QCOMPARE(count("SELECT count(*) FROM 操作日志"), logs);
    QCOMPARE(tabCaptions(), QStringList({"一般信息"}));
  }

  // A record added after another computer moved or renamed the patient goes
  // where the patient lies now, under the key and number stored now, and the
  // user is told; the list then shows the patient there. Following them
  // grants no right: a discharged patient's records need the right to read
  // them.
  void addingFollowsItsPatient_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("readsDischarged");
    QTest::addColumn<QString>("table");  // where the record is added; empty: nowhere
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("notice");
    const QString zs = "张三（1床，住院号100）";
    QTest::newRow("to 待结") << "move %1 在院 待结" << false << "待结病历"
                             << "张三100" << zs + "已转为待结，《病程记录》已添加在待结病历中。";
    QTest::newRow("new number") << "exec UPDATE 在院病人 SET 住院号='900' WHERE 编号=%1" << false
                                << "在院病历"
                                << "张三900" << zs + "住院号已改为900，《病程记录》已添加。";
    QTest::newRow("to 出院") << "move %1 在院 出院" << true << "出院病历"
                             << "张三100" << zs + "已出院，《病程记录》已添加在出院病历中。";
    QTest::newRow("to 出院, without the right")
        << "move %1 在院 出院" << false << ""
        << "张三100" << zs + "已出院，你无权查阅出院患者的病历，不能为其添加病历！";
    QTest::newRow("transferred") << "exec UPDATE 在院病人 SET 科室='外科' WHERE 编号=%1" << false
                                 << "在院病历"
                                 << "张三100"
                                 << zs + "已转到外科，《病程记录》已添加，已从列表中移除。";
  }
  void addingFollowsItsPatient() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, readsDischarged);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, notice);
    openAs("王医生", {false, false, readsDischarged});
    choose(0);
    const qint64 patient = LoadedPatientId();
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell(meanwhile.arg(patient)));
    p->dialogs().confirmOk();
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    QCOMPARE(p->dialogs().lastText(), notice);
    if (table.isEmpty()) {
      QCOMPARE(count("SELECT count(*) FROM 出院病历 WHERE 检索='张三100'"), 0);
      QCOMPARE(count("SELECT count(*) FROM 操作日志 WHERE CZSX='添加病历'"), 0);
      QCOMPARE(tabCaptions(), QStringList({"一般信息"}));
    } else {
      const qint64 id = tabs()->tabData(1).toLongLong();
      QCOMPARE(
          p->mainDb().scalar(
              QString("SELECT 检索||'|'||substr(标题,1,3) FROM %1 WHERE 编号=?").arg(table), {id}),
          QVariant(key + "|" + key.right(3)));
      QCOMPARE(
          count("SELECT count(*) FROM 操作日志 WHERE CZSX='添加病历' AND ZYH=?", {key.right(3)}),
          1);
    }
    if (notice.endsWith("已从列表中移除。")) {
      QCOMPARE(LoadedPatientId(), 0);
      QVERIFY(mainWindow()->unit("病历外形框")->isHidden());
      return;
    }
    // What is filled in names the patient as stored now, listed where they lie.
    QCOMPARE(app().patientInpatientNo, key.right(3));
    QCOMPARE(app().patientStatus, table.isEmpty() ? QString("出院") : table.left(2));
    QCOMPARE(mainWindow()->patientTree()->currentItem()->data(0, Qt::UserRole).toLongLong(),
             patient);
  }

  // The question on changing tabs saves a record whose patient another
  // department took meanwhile: the text lands, and the patient leaves the list
  // before another of their records is read.
  void aSaveOnChangingTabsFollowsThePatientOutOfTheList() {
    const auto [patient, id] = typeIntoNewCourseRecord("转科前的字");
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell(QString("exec UPDATE 在院病人 SET 科室='外科' WHERE 编号=%1").arg(patient)));
    for (int i = 0; i < 3; ++i) p->dialogs().confirmOk();  // save? saved; left the list
    tabs()->setCurrentIndex(0);
    const QString zs = "张三（1床，住院号100）";
    QCOMPARE(p->dialogs().texts().mid(1),
             QStringList({zs + "已转到外科，《病程记录》已保存。",
                          zs + "已不在本科室的列表中，已从列表中移除。"}));
    QVERIFY(documentText(p->mainDb().scalar("SELECT 数据 FROM 在院病历 WHERE 编号=?", {id}))
                .contains("转科前的字"));
    QCOMPARE(LoadedPatientId(), 0);
    QVERIFY(mainWindow()->unit("病历外形框")->isHidden());
  }

  // Every save that followed the patient says where the text lies now, each
  // time: a move, a return and the same move again.
  void everySaveThatFollowsSaysWhere() {
    const auto [patient, id] = typeIntoNewCourseRecord("查房");
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    const QString zs = "张三（1床，住院号100）";
    const QList<QPair<QString, QString>> steps{
        {"move %1 在院 待结", zs + "已转为待结，《病程记录》已保存在待结病历中。"},
        {"move %1 待结 在院", zs + "已回到在院，《病程记录》已保存在在院病历中。"},
        {"move %1 在院 待结", zs + "已转为待结，《病程记录》已保存在待结病历中。"}};
    for (const auto& [move, said] : steps) {
      QVERIFY(other.tell(move.arg(patient)));
      typeIntoRecord("又一句");
      p->dialogs().confirmOk();
      SaveCurrentRecord();
      QCOMPARE(p->dialogs().lastText(), said);
      QCOMPARE(app().patientStatus, move.right(2));
      QCOMPARE(ShownRecordId(), id);
    }
    QCOMPARE(count("SELECT count(*) FROM 待结病历 WHERE 编号=?", {id}), 1);
  }

  // Every starter template of both papers, added for one patient, carries each
  // identity field in its named cell of the stored record and no placeholder left.
  void starterTemplatesFillEveryIdentityField_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("A4") << "A格式模板";
    QTest::newRow("B5") << "B格式模板";
  }
  void starterTemplatesFillEveryIdentityField() {
    QFETCH(QString, table);
    openAs("王医生");
    QVERIFY(
        p->mainDb().exec("UPDATE 在院病人 SET 病室='3', 职业='教师', 住址='北京路1号', "
                         "诊断='肺炎', 主诉='咳嗽三天' WHERE 姓名='张三'"));
    choose(0);
    app().addMenuFormatTable = table;
    using Cells = QMap<QString, QString>;
    const Cells admission{{"YYMC", "第一医院"},
                          {"姓名", "张三"},
                          {"性别", "男"},
                          {"年龄", "30岁"},
                          {"CSRQ", "1983年5月6日"},
                          {"KS", "内科"},
                          {"BS", "3"},
                          {"CH", "1床"},
                          {"ZYH", "100"},
                          {"ZY", "教师"},
                          {"入院日期", "2013年3月1日8时"},
                          {"采集时间", "2013年3月1日8时"},
                          {"住址", "北京路1号"}};
    const QList<std::pair<QString, Cells>> expected{{"成人住院病历", admission},
                                                    {"男成人住院病历", admission},
                                                    {"女成人住院病历", admission},
                                                    {"首次病程记录", {}},
                                                    {"病程记录", {}},
                                                    {"手术记录",
                                                     {{"YYMC", "第一医院手术记录"},
                                                      {"XM", "张三"},
                                                      {"XB", "男"},
                                                      {"NL", "30岁"},
                                                      {"KS", "内科"},
                                                      {"CH", "1床"},
                                                      {"ZYH", "100"}}},
                                                    {"出院记录",
                                                     {{"XM", "张三"},
                                                      {"XB", "男"},
                                                      {"NL", "30岁"},
                                                      {"ZYH", "100"},
                                                      {"CH", "1床"},
                                                      {"KS", "内科"},
                                                      {"RYRQ", "2013年3月1日"},
                                                      {"CYRQ", "2013年3月5日"},
                                                      {"TS", "4"}}}};
    for (const auto& [key, cells] : expected) {
      app().addTemplateKey = key;
      QVERIFY2(AddRecordFromFormatTemplate(), qPrintable(key));
      const QByteArray stored =
          p->mainDb()
              .scalar("SELECT 数据 FROM 在院病历 WHERE 编号=?", {ShownRecordId()})
              .toByteArray();
      QCOMPARE(namedCellTexts(stored), cells);
      QVERIFY2(!documentText(stored).contains('{'), qPrintable(key));
    }
  }

  void failedSaveInTheQuestionLosesNothing() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    typeIntoRecord("重要的字");
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE UPDATE ON 在院病历 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    // Choosing another patient: OK, the save fails, the user stays.
    p->dialogs().confirmOk();      // save?
    p->dialogs().confirmOk();      // 保存失败！
    p->dialogs().confirmCancel();  // drop the changes? no: stay
    choose(1);
    QCOMPARE(app().patientName, QString("张三"));
    QCOMPARE(mainWindow()->patientTree()->currentItem(),
             mainWindow()->patientTree()->topLevelItem(0));
    QVERIFY(editor()->IsDocumentModified());
    QVERIFY(editor()->GetSheetText().contains("重要的字"));
    // The same on a tab change: the record stays on show.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    p->dialogs().confirmCancel();
    tabs()->setCurrentIndex(0);
    QCOMPARE(tabs()->currentIndex(), 1);
    QVERIFY(editor()->GetSheetText().contains("重要的字"));
    // Once the database takes it again, the save goes through.
    p->mainDb().exec("DROP TRIGGER 拒绝");
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QVERIFY(p->dialogs().texts().last().endsWith("》保存成功！"));
    // Dropping after a failed save lets the choice go on.
    typeIntoRecord("再写");
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE UPDATE ON 在院病历 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();  // drop
    choose(1);
    QCOMPARE(app().patientName, QString("李四"));
  }

  // Every road that leaves the record frame honours "stay" after a failed
  // save: the record stays on show with its text; with "drop" the road goes on.
  void stayAfterAFailedSaveOnEveryRoad_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("stay");
    for (const char* road : {"体温单", "系统设置", "统计数据", "格式模板"}) {
      QTest::newRow(qPrintable(QString("%1, stay").arg(road))) << QString(road) << true;
      QTest::newRow(qPrintable(QString("%1, drop").arg(road))) << QString(road) << false;
    }
  }
  void stayAfterAFailedSaveOnEveryRoad() {
    QFETCH(QString, road);
    QFETCH(bool, stay);
    openAs("王医生");
    app().rightSystemAdmin = true;
    app().rightStatisticsQuery = true;
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    typeIntoRecord("重要的字");
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE UPDATE ON 在院病历 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    p->dialogs().confirmOk();  // save?
    p->dialogs().confirmOk();  // 保存失败！
    if (stay) p->dialogs().confirmCancel();
    else p->dialogs().confirmOk();
    MainWindow* w = mainWindow();
    const auto taken = [&] {
      if (road == "体温单") return temperatureChartWindow() != nullptr;
      if (road == "格式模板") return w->menuBar() == nullptr;
      return w->settingsFrame()->isVisible();
    };
    if (road == "体温单") w->popupMenu("列表菜单")->findChild<QAction*>("体 温 单")->trigger();
    else w->menuBar()->item(road == "统计数据" ? " 统计 " : " 维护 ", road)->trigger();
    QCOMPARE(taken(), !stay);
    if (stay) {
      QVERIFY(w->unit("病历外形框")->isVisible());
      QCOMPARE(app().patientName, QString("张三"));
      QVERIFY(editor()->IsDocumentModified());
      QVERIFY(editor()->GetSheetText().contains("重要的字"));
    }
  }

  // Under revision marking, replacing the whole record (a template, a file)
  // would leave the attending doctor nothing to review: refused.
  void replacingUnderRevisionMarkingIsRefused_data() {
    QTest::addColumn<QString>("road");
    QTest::newRow("import") << "导入模板";
    QTest::newRow("open file") << "打开文件";
  }
  void replacingUnderRevisionMarkingIsRefused() {
    QFETCH(QString, road);
    openAs("赵医生", {true, true, false});
    {
      app().currentUserName = "王医生";
      choose(0);
      OnAddMenuItemSelected(addMenuPosition("病程记录"));
      app().currentUserName = "赵医生";
    }
    choose(1);
    choose(0);
    tabs()->setCurrentIndex(1);
    QVERIFY(editor()->IsRevisionMarking());
    const QByteArray before = editor()->GetDocumentBytes();
    p->dialogs().confirmOk();
    if (road == "导入模板") {
      wb::DocumentEditor source;
      source.StartBlankDocument();
      source.InsertDocumentText("模板：{姓名}");
      QVERIFY(!ImportTemplateIntoRecord(&source));
    } else {
      OpenFileIntoRecord();  // no file dialog is opened
    }
    QCOMPARE(p->dialogs().texts().last(),
             "病历处于修订状态，不能" + road + "替换整份病历，请在病历中直接修改！");
    QCOMPARE(editor()->GetDocumentBytes(), before);
    QVERIFY(!editor()->IsDocumentModified());
  }

  void importMarksTheRecordModified() {
    openAs("王医生");
    choose(0);
    wb::DocumentEditor source;
    source.StartBlankDocument();
    source.InsertDocumentText("模板：{姓名}");
    // Nothing to import into while the general information is shown.
    p->dialogs().confirmOk();
    QVERIFY(!ImportTemplateIntoRecord(&source));
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    QVERIFY(ImportTemplateIntoRecord(&source));
    QCOMPARE(editor()->GetSheetText(), QString("模板：张三"));
    QVERIFY(editor()->IsDocumentModified());
    QVERIFY(editor()->GetPageHeaderText().startsWith("第一医院病历续页"));
    // So the next patient choice asks.
    p->dialogs().confirmCancel();
    choose(1);
  }

  void rights_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("sxbl");
    QTest::addColumn<bool>("xgbl");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("revisions");
    QTest::newRow("own, no rights") << "王医生" << false << false << false << false;
    QTest::newRow("own, all rights") << "王医生" << true << true << false << false;
    QTest::newRow("other, none") << "赵医生" << false << false << true << false;
    QTest::newRow("other, revise only") << "赵医生" << false << true << true << true;
    QTest::newRow("other, write only") << "赵医生" << true << false << false << false;
    QTest::newRow("other, both") << "赵医生" << true << true << false << true;
  }
  void rights() {
    QFETCH(QString, user);
    QFETCH(bool, sxbl);
    QFETCH(bool, xgbl);
    QFETCH(bool, readOnly);
    QFETCH(bool, revisions);
    openAs(user, {sxbl, xgbl, false});
    // 王医生's patient 张三 has a record written by 王医生.
    {
      const QString keep = app().currentUserName;
      const bool keepWrite = app().rightWriteOthersRecords;
      app().currentUserName = "王医生";
      app().rightWriteOthersRecords = true;
      choose(0);
      OnAddMenuItemSelected(addMenuPosition("病程记录"));
      app().currentUserName = keep;
      app().rightWriteOthersRecords = keepWrite;
    }
    choose(1);
    choose(0);
    tabs()->setCurrentIndex(1);
    QCOMPARE(editor()->GetDocumentProtection() == 1, readOnly);
    QCOMPARE(editor()->IsRevisionMarking(), revisions);
    QCOMPARE(mainWindow()->unit("保存按钮")->isEnabled(), !readOnly);
    MainMenuBarWindow* bar = mainWindow()->menuBar();
    QCOMPARE(bar->menu(" 修订 ")->isEnabled(), user == "王医生");
    QCOMPARE(bar->item(" 文件 ", "保存病历")->isEnabled(), !readOnly);
    if (readOnly) {
      // The routines refuse as well, whatever road reaches them.
      p->dialogs().confirmOk();
      SaveCurrentRecord();
      QCOMPARE(p->dialogs().texts().last(), QString("你无权修改其他医生患者的病历！"));
      p->dialogs().confirmOk();
      OnRecordTabPopupDeleteRecordSelected();
      QCOMPARE(p->dialogs().texts().last(), QString("你无权删除其他医生患者的病历！"));
      p->dialogs().confirmOk();
      OnAddMenuItemSelected(addMenuPosition("出院记录"));
      QCOMPARE(p->dialogs().texts().last(), QString("你无权为其他医生的患者添加病历！"));
      QCOMPARE(count("SELECT count(*) FROM 在院病历"), 1);
    }
  }

  // A menu bar made again (leaving the format-template page, saving the
  // paper format) keeps the rights of the patient on show, and the revision
  // routines keep the revisions for the attending doctor, whatever reaches them.
  void rightsSurviveANewMenuBar_data() {
    QTest::addColumn<QString>("road");
    QTest::newRow("template page left") << "page";
    QTest::newRow("paper format saved") << "paper";
  }
  void rightsSurviveANewMenuBar() {
    QFETCH(QString, road);
    openAs("赵医生", {true, true, false});  // writes others' records, under revision marking
    app().rightSystemAdmin = true;
    {
      app().currentUserName = "王医生";
      choose(0);
      OnAddMenuItemSelected(addMenuPosition("病程记录"));
      app().currentUserName = "赵医生";
    }
    choose(1);
    choose(0);
    tabs()->setCurrentIndex(1);
    QVERIFY(editor()->IsRevisionMarking());
    typeIntoRecord("会诊意见");
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    if (road == "page") {
      callHook(hooks().onMaintenanceMenuFormatTemplatesSelected);
      QVERIFY(!mainWindow()->menuBar());
      static_cast<QAbstractButton*>(mainWindow()->unit("退出按钮2"))->click();
    } else {
      LoadMainMenuBarWindow();  // what the settings do after storing the paper format
    }
    MainMenuBarWindow* bar = mainWindow()->menuBar();
    QVERIFY(bar);
    QVERIFY(!bar->menu(" 修订 ")->isEnabled());
    QVERIFY(bar->item(" 文件 ", "保存病历")->isEnabled());
    for (auto routine :
         {&Hooks::onRevisionMenuAcceptSelected, &Hooks::onRevisionMenuAcceptAllSelected,
          &Hooks::onRevisionMenuRejectSelected, &Hooks::onRevisionMenuRejectAllSelected}) {
      p->dialogs().confirmOk();
      callHook(hooks().*routine);
      QCOMPARE(p->dialogs().texts().last(), QString("只有主管医生才能接受或拒绝修订！"));
    }
    QVERIFY(editor()->GetSheetText().contains("会诊意见"));
    // The marks are still there for the attending doctor to reject.
    app().currentUserName = "王医生";
    LoadMainMenuBarWindow();
    QVERIFY(mainWindow()->menuBar()->menu(" 修订 ")->isEnabled());
    callHook(hooks().onRevisionMenuRejectAllSelected);
    QVERIFY(!editor()->GetSheetText().contains("会诊意见"));
  }

  // A 住院病历 template is looked up under the patient's sex: the sex, then the
  // key's last 12 bytes (the whole key when shorter); other keys as they are.
  void admissionKeyRule_data() {
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("menuKey");
    QTest::addColumn<QString>("key");
    QTest::newRow("男") << "男"
                        << "女成人住院病历"
                        << "男成人住院病历";
    QTest::newRow("女") << "女"
                        << "成人住院病历"
                        << "女成人住院病历";
    QTest::newRow("no sex") << ""
                            << "男成人住院病历"
                            << "成人住院病历";
    QTest::newRow("short key") << "女"
                               << "住院病历"
                               << "女住院病历";
    QTest::newRow("other key") << "女"
                               << "住院病历补充"
                               << "住院病历补充";
  }
  void admissionKeyRule() {
    QFETCH(QString, sex);
    QFETCH(QString, menuKey);
    QFETCH(QString, key);
    openAs("王医生");
    QVERIFY(p->mainDb().exec("UPDATE 在院病人 SET 性别=? WHERE 姓名='张三'", {sex}));
    for (const QString& k : {key, menuKey})
      p->formatDb().exec(
          "INSERT INTO A格式模板 (检索,标题,病历标题,添加,顺序,数据) "
          "SELECT ?,?,?,'否',99,? WHERE NOT EXISTS (SELECT 1 FROM A格式模板 WHERE 检索=?)",
          {k, k, k, wb::Document().toBytes(), k});
    mainWindow()->inHospitalButton()->click();
    choose(0);
    QCOMPARE(app().patientSex, sex);
    app().addMenuTemplateKeys[0] = menuKey;
    OnAddMenuItemSelected(1);
    QCOMPARE(app().addTemplateKey, key);
    QCOMPARE(p->mainDb().scalar("SELECT 标题 FROM 在院病历").toString(), "100" + key);
  }

  void dischargedRecordsNeedTheRight_data() {
    QTest::addColumn<bool>("cybl");
    QTest::newRow("without") << false;
    QTest::newRow("with") << true;
  }
  void dischargedRecordsNeedTheRight() {
    QFETCH(bool, cybl);
    openAs("王医生", {false, false, cybl});
    p->mainDb().exec(
        "INSERT INTO 出院病历 (编号, 检索, 病历, 标题, 数据) VALUES (900, '钱六300', '出院记录', "
        "'300出院记录', ?)",
        {wb::Document().toBytes()});
    mainWindow()->dischargedButton()->click();
    choose(0);
    if (!cybl) p->dialogs().confirmOk();
    tabs()->setCurrentIndex(1);
    QCOMPARE(editor()->isHidden(), !cybl);
    QCOMPARE(ShownRecordId(), cybl ? 900 : 0);
    if (!cybl) QCOMPARE(p->dialogs().texts().last(), QString("你无权查阅出院患者的病历！"));
  }

  // While the question about another user's version is on screen, another
  // program on this computer reads the file once and closes it. The program
  // still holds its locks on the file, so that program never takes the log for
  // a left-over: the save the user then agrees to reaches every program.
  void aSaveAfterTheQuestionReachesEveryProgram() {
    openAs("王医生");
    choose(0);
    OnAddMenuItemSelected(addMenuPosition("病程记录"));
    const qint64 id = tabs()->tabData(1).toLongLong();
    wbtest::OtherProgram shell(p->mainPath());
    QVERIFY(shell.started());
    {
      wb::Database other;
      QVERIFY(other.open(p->mainPath()));
      QVERIFY(other.exec("UPDATE 在院病历 SET 数据=? WHERE 编号=?",
                         {documentWith("乙电脑的病程"), id}));
    }
    typeIntoRecord("甲电脑的字");
    okAfter(p->dialogs(), [&] { QVERIFY(shell.tell("read")); });
    p->dialogs().confirmOk();  // saved
    SaveCurrentRecord();
    QVERIFY(p->dialogs().lastText().endsWith("《病程记录》保存成功！"));
    QVERIFY(QFile::exists(p->mainPath() + "-wal"));
    QVERIFY(shell.tell("is 1 SELECT count(*) FROM 操作日志 WHERE CZSX IN ('修改病历','保存病历')"));
    // What this program stored is what another one reads.
    const QByteArray stored =
        p->mainDb().scalar("SELECT 数据 FROM 在院病历 WHERE 编号=?", {id}).toByteArray();
    QVERIFY(documentText(stored).contains("甲电脑的字"));
    QVERIFY(shell.tell(QString("is 1 SELECT count(*) FROM 在院病历 WHERE 编号=%1 AND 数据=x'%2'")
                           .arg(id)
                           .arg(QString::fromLatin1(stored.toHex()))));
    QVERIFY(shell.tell("sound"));
  }

  // Another computer moves, renames, transfers or deletes the patient while
  // this one writes their record: the save finds the record where it lies
  // now and writes there while it holds what this editor opened, and says
  // where the text lies; the list then shows the patient there. Only a
  // patient who is really gone is called gone, and a look-up that could not
  // read calls nobody gone.
  void saveFollowsItsPatient_data() {
    QTest::addColumn<QString>("meanwhile");     // what the other computer does; %1 is the 编号
    QTest::addColumn<bool>("readsDischarged");  // the user's right to read discharged records
    QTest::addColumn<QString>("table");         // where the text lands; empty: nowhere
    QTest::addColumn<QString>("notice");
    // The window afterwards: "shown" goes on with the patient and the record,
    // listed where they lie; "closed" lists them but closed the record to
    // this user; "left" no list of the department holds them; "gone" and
    // "unread" keep the typed text on screen.
    QTest::addColumn<QString>("after");
    const QString zs = "张三（1床，住院号100）";
    const QString failed = " 患者【张三（1床，住院号100）】\n\n《病程记录》保存失败！\n";
    const QString keep = "\n您输入的内容仍在屏幕上，可用“文件”菜单的“另存为..”存到文件中。";
    QTest::newRow("to 待结") << "move %1 在院 待结" << false << "待结病历"
                             << zs + "已转为待结，《病程记录》已保存在待结病历中。"
                             << "shown";
    QTest::newRow("to 出院") << "move %1 在院 出院" << true << "出院病历"
                             << zs + "已出院，《病程记录》已保存在出院病历中。"
                             << "shown";
    QTest::newRow("to 出院, without the right")
        << "move %1 在院 出院" << false << "出院病历"
        << zs + "已出院，《病程记录》已保存在出院病历中。\n你无权查阅出院患者的病历，此病历已关闭。"
        << "closed";
    QTest::newRow("new number")
        << "exec UPDATE 在院病人 SET 住院号='900' WHERE 编号=%1;UPDATE 在院病历 SET "
           "检索='张三900',病历次数='张三900'||substr(病历次数,6),标题='900'||substr(标题,4)"
        << false << "在院病历" << zs + "住院号已改为900，《病程记录》已保存。"
        << "shown";
    QTest::newRow("new name and number in one edit")
        << "exec UPDATE 在院病人 SET 姓名='张叁',住院号='900' WHERE 编号=%1;UPDATE 在院病历 SET "
           "检索='张叁900',病历次数='张叁900'||substr(病历次数,6),标题='900'||substr(标题,4)"
        << false << "在院病历" << zs + "姓名已改为张叁，住院号已改为900，《病程记录》已保存。"
        << "shown";
    QTest::newRow("new name, then 待结")
        << "exec UPDATE 在院病人 SET 姓名='张叁' WHERE 编号=%1;UPDATE 在院病历 SET 检索='张叁100'\n"
           "move %1 在院 待结"
        << false << "待结病历"
        << zs + "已转为待结，姓名已改为张叁，《病程记录》已保存在待结病历中。"
        << "shown";
    QTest::newRow("transferred") << "exec UPDATE 在院病人 SET 科室='外科' WHERE 编号=%1" << false
                                 << "在院病历"
                                 << zs + "已转到外科，《病程记录》已保存，已从列表中移除。"
                                 << "left";
    QTest::newRow("deleted") << "exec DELETE FROM 在院病人 WHERE 编号=%1;DELETE FROM 在院病历"
                             << false << "" << failed + "此患者已不存在（已被删除）。" + keep
                             << "gone";
    QTest::newRow("record deleted") << "exec DELETE FROM 在院病历\nmove %1 在院 待结" << false << ""
                                    << failed + "此病历已不存在（已被删除）。" + keep << "gone";
    // Deleted and admitted again under the same name and number: another 编号
    // (a number is never given twice), and another patient.
    QTest::newRow("deleted and admitted again")
        << "exec DELETE FROM 在院病人 WHERE 编号=%1;DELETE FROM 在院病历;"
           "UPDATE 编号序列 SET 当前=当前+1 WHERE 名称='病人';"
           "INSERT INTO 在院病人 (编号,姓名,住院号,主管医生,科室,性别,年龄,床号,入院日期,出生日期) "
           "SELECT 当前,'张三','100','王医生','内科','男','30岁','1','2013年4月1日8时',"
           "'1983年5月6日' FROM 编号序列 WHERE 名称='病人'"
        << false << "" << failed + "此患者已不存在（已被删除）。" + keep << "gone";
    // Not the patient: name and number both taken by another behind the program.
    QTest::newRow("another patient at the number")
        << "exec UPDATE 在院病人 SET 姓名='王五',住院号='500',入院日期='2020年1月1日' WHERE "
           "编号=%1;UPDATE 在院病历 SET 检索='王五500'"
        << false << "" << failed + "此患者已不存在（已被删除）。" + keep << "gone";
    QTest::newRow("another patient of the same name at the number")
        << "exec UPDATE 在院病人 SET 住院号='500',入院日期='2020年1月1日',出生日期='1990年1月1日' "
           "WHERE 编号=%1;UPDATE 在院病历 SET 检索='张三500'"
        << false << "" << failed + "此患者已不存在（已被删除）。" + keep << "gone";
    // Moved, and a table the look-up reads is damaged: nobody is called gone.
    QTest::newRow("look-up cannot read")
        << "move %1 在院 出院\nexec DROP TABLE 待结病人" << false << ""
        << failed +
               "数据库无法读取，没有做任何更改。\n"
               "数据库文件不是本程序的数据库（缺少表“待结病人”）：\n{main}\n"
               "请联系管理员用备份替换它。"
        << "unread";
  }
  void saveFollowsItsPatient() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, readsDischarged);
    QFETCH(QString, table);
    QFETCH(QString, notice);
    QFETCH(QString, after);
    const auto [patient, id] = typeIntoNewCourseRecord("出院前查房", readsDischarged);
    const int logs = count("SELECT count(*) FROM 操作日志");
    // The other computer stays open to the end: its connection shares the log.
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    for (const QString& line : meanwhile.arg(patient).split("\n"))
      QVERIFY2(other.tell(line), qPrintable(line));
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().lastText(), QString(notice).replace("{main}", mainFile()));
    if (table.isEmpty()) {
      QVERIFY(editor()->IsDocumentModified());
      QVERIFY(editor()->GetSheetText().contains("出院前查房"));
      QCOMPARE(count("SELECT count(*) FROM 操作日志"), logs);
      if (after == "unread") {
        editor()->SetDocumentModified(false);
        return;
      }
      // No later save can work: staying offers to keep the text in a file.
      p->dialogs().confirmOk();   // save?
      p->dialogs().confirmOk();   // still gone
      p->dialogs().pressEnter();  // Enter alone: stay
      choose(1);
      QCOMPARE(p->dialogs().lastText(),
               QString("病历没有保存。\n\n确定：放弃修改；取消：留在此病历，用“文件”菜单的“另存为.."
                       "”存到文件中。"));
      QCOMPARE(app().patientName, QString("张三"));
      QVERIFY(editor()->GetSheetText().contains("出院前查房"));
      editor()->SetDocumentModified(false);
      return;
    }
    QVERIFY(!editor()->IsDocumentModified());
    QVERIFY(documentText(
                p->mainDb().scalar(QString("SELECT 数据 FROM %1 WHERE 编号=?").arg(table), {id}))
                .contains("出院前查房"));
    QCOMPARE(count("SELECT count(*) FROM 操作日志 WHERE CZSX IN ('修改病历','保存病历')"), 1);
    const QString all =
        "SELECT count(*) FROM (SELECT 数据 FROM 在院病历 UNION ALL SELECT 数据 FROM "
        "待结病历 UNION ALL SELECT 数据 FROM 出院病历)";
    QCOMPARE(count(all), 1);
    QTreeWidget* tree = mainWindow()->patientTree();
    if (after == "left") {
      // Another department's patient: in none of this department's lists.
      QCOMPARE(LoadedPatientId(), 0);
      QCOMPARE(tree->currentItem(), nullptr);
      QCOMPARE(tree->topLevelItemCount(), 1);
      QVERIFY(mainWindow()->unit("病历外形框")->isHidden());
      return;
    }
    // The list shows the patient where they lie now, chosen, as stored now.
    QCOMPARE(app().patientStatus, table.left(2));
    QCOMPARE(LoadedPatientId(), patient);
    QVERIFY(tree->currentItem());
    QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toLongLong(), patient);
    QVERIFY(tree->currentItem()->text(0).endsWith(app().patientName));
    QCOMPARE(QVariant(app().patientName + app().patientInpatientNo),
             p->mainDb().scalar(QString("SELECT 检索 FROM %1 WHERE 编号=?").arg(table), {id}));
    if (after == "closed") {
      // Written where this user may not read: closed to them.
      QCOMPARE(ShownRecordId(), 0);
      QCOMPARE(tabs()->currentIndex(), 0);
      QVERIFY(editor()->isHidden());
      return;
    }
    // The window goes on with the record where it lies: it shows again, and
    // the next save goes over what this one stored, with nothing more to say.
    tabs()->setCurrentIndex(0);
    tabs()->setCurrentIndex(1);
    QCOMPARE(ShownRecordId(), id);
    QVERIFY(editor()->GetSheetText().contains("出院前查房"));
    typeIntoRecord("再写一句");
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QVERIFY2(p->dialogs().lastText().endsWith("】\n\n《病程记录》保存成功！"),
             qPrintable(p->dialogs().lastText()));
    QVERIFY(documentText(
                p->mainDb().scalar(QString("SELECT 数据 FROM %1 WHERE 编号=?").arg(table), {id}))
                .contains("再写一句"));
    QCOMPARE(count(all), 1);
  }

  // While a patient is open another computer moves, renumbers or deletes
  // them, and the user then opens another of their records: it is read where
  // it lies now, the user is told once, and the window goes on with the
  // patient as stored; only a patient or record that is really gone is
  // called gone (reopening cannot bring it back), and one that cannot be
  // read is said so, showing no record.
  void readFollowsItsPatient_data() {
    // What the other computer does (lines; %1 is the 编号); "away": the
    // database file is not there.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("table");  // where the records lie now; empty: nowhere
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("readsDischarged");  // the user's right to read discharged records
    QTest::addColumn<QString>("shownAs");       // the patient as a save names them afterwards
    const QString zs = "张三（1床，住院号100）";
    QTest::newRow("to 待结") << "move %1 在院 待结"
                             << "待结病历" << zs + "已转为待结，《出院记录》在待结病历中。" << false
                             << zs;
    QTest::newRow("to 出院") << "move %1 在院 出院"
                             << "出院病历" << zs + "已出院，《出院记录》在出院病历中。" << true
                             << zs;
    QTest::newRow("to 出院, without the right")
        << "move %1 在院 出院"
        << "" << zs + "已出院，你无权查阅出院患者的病历！" << false << zs;
    QTest::newRow("new number")
        << "exec UPDATE 在院病人 SET 住院号='900' WHERE 编号=%1;UPDATE 在院病历 SET "
           "检索='张三900',标题='900'||substr(标题,4)"
        << "在院病历" << zs + "住院号已改为900。" << false << "张三（1床，住院号900）";
    QTest::newRow("new name and number in one edit")
        << "exec UPDATE 在院病人 SET 姓名='张叁',住院号='900' WHERE 编号=%1;UPDATE 在院病历 SET "
           "检索='张叁900',标题='900'||substr(标题,4)"
        << "在院病历" << zs + "姓名已改为张叁，住院号已改为900。" << false
        << "张叁（1床，住院号900）";
    QTest::newRow("deleted") << "exec DELETE FROM 在院病人 WHERE 编号=%1;DELETE FROM 在院病历"
                             << ""
                             << "患者" + zs + "已不存在（已被删除）。" << false << zs;
    QTest::newRow("record deleted")
        << "exec DELETE FROM 在院病历 WHERE 病历='出院记录'"
        << ""
        << "患者" + zs + "的《出院记录》已不存在（已被删除）。" << false << zs;
    QTest::newRow("record deleted after a move")
        << "move %1 在院 待结\nexec DELETE FROM 待结病历 WHERE 病历='出院记录'"
        << ""
        << "患者" + zs + "的《出院记录》已不存在（已被删除）。" << false << zs;
    QTest::newRow("look-up cannot read")
        << "move %1 在院 出院\nexec DROP TABLE 待结病人"
        << ""
        << "数据库无法读取，没有做任何更改。\n"
           "数据库文件不是本程序的数据库（缺少表“待结病人”）：\n{main}\n"
           "请联系管理员用备份替换它。"
        << false << zs;
    QTest::newRow("database away")
        << "away"
        << ""
        << "数据库无法打开，没有做任何更改。\n请确认服务器连接真确或服务器开启。" << false << zs;
  }
  void readFollowsItsPatient() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, table);
    QFETCH(QString, notice);
    QFETCH(bool, readsDischarged);
    QFETCH(QString, shownAs);
    openAs("王医生", {false, false, readsDischarged});
    wb::Database& db = p->mainDb();
    QList<qint64> ids;
    db.transaction([&] {
      for (const QString kind : {"病程记录", "出院记录"}) {
        ids << db.nextNumber("病历");
        if (!db.exec("INSERT INTO 在院病历 (编号,检索,病历,顺序,标题,数据) VALUES "
                     "(?,'张三100',?,?,?,?)",
                     {ids.last(), kind, ids.size(), "100" + kind, documentWith(kind + "的内容")}))
          return false;
      }
      return true;
    });
    const qint64 patient = db.scalar("SELECT 编号 FROM 在院病人 WHERE 姓名='张三'").toLongLong();
    choose(0);
    tabs()->setCurrentIndex(1);
    QCOMPARE(ShownRecordId(), ids[0]);
    const int asked = p->dialogs().texts().size();
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    if (meanwhile == "away") QVERIFY(QFile::rename(p->mainPath(), p->mainPath() + ".away"));
    else
      for (const QString& line : meanwhile.arg(patient).split("\n"))
        QVERIFY2(other.tell(line), qPrintable(line));
    p->dialogs().confirmOk();
    tabs()->setCurrentIndex(2);
    QCOMPARE(p->dialogs().texts().size(), asked + 1);
    QCOMPARE(p->dialogs().lastText(), QString(notice).replace("{main}", mainFile()));
    if (table.isEmpty()) {
      // No record on show, least of all the one before.
      QCOMPARE(ShownRecordId(), 0);
      QVERIFY(!editor()->GetSheetText().contains("的内容"));
      return;
    }
    QCOMPARE(ShownRecordId(), ids[1]);
    QVERIFY(editor()->GetSheetText().contains("出院记录的内容"));
    // The window goes on with the patient as stored now, listed where they lie.
    QCOMPARE(QVariant(app().patientName + app().patientInpatientNo),
             db.scalar(QString("SELECT 检索 FROM %1 WHERE 编号=?").arg(table), {ids[1]}));
    QCOMPARE(app().patientStatus, table.left(2));
    QCOMPARE(mainWindow()->patientTree()->currentItem()->data(0, Qt::UserRole).toLongLong(),
             patient);
    // The other record is read where it lies too, without telling again.
    tabs()->setCurrentIndex(1);
    QCOMPARE(ShownRecordId(), ids[0]);
    QVERIFY(editor()->GetSheetText().contains("病程记录的内容"));
    QCOMPARE(p->dialogs().texts().size(), asked + 1);
    // And a save of it goes there, as a plain save.
    typeIntoRecord("查房");
    p->dialogs().confirmOk();
    SaveCurrentRecord();
    QCOMPARE(p->dialogs().lastText(), " 患者【" + shownAs + "】\n\n《病程记录》保存成功！");
    QVERIFY(
        documentText(db.scalar(QString("SELECT 数据 FROM %1 WHERE 编号=?").arg(table), {ids[0]}))
            .contains("查房"));
  }

  // The save question on leaving the patient follows them too: the record is
  // saved where it lies, and another computer's version there is still asked
  // about.
  void leavingSavesWhereTheRecordLiesNow() {
    const auto [patient, id] = typeIntoNewCourseRecord("甲电脑的字");
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell(QString("exec UPDATE 在院病历 SET 数据=X'01' WHERE 编号=%1").arg(id)));
    QVERIFY(other.tell(QString("move %1 在院 待结").arg(patient)));
    const QString question =
        "患者张三（1床，住院号100）的《病程记录》在您打开之后已被其他用户修改并保存，这次没有保存"
        "。";
    p->dialogs().confirmOk();      // save?
    p->dialogs().confirmCancel();  // replace the other version? no: stay
    choose(1);
    QVERIFY(p->dialogs().lastText().startsWith(question));
    QCOMPARE(app().patientName, QString("张三"));
    QCOMPARE(p->mainDb().scalar("SELECT hex(数据) FROM 待结病历 WHERE 编号=?", {id}).toString(),
             QString("01"));
    p->dialogs().confirmOk();  // save?
    p->dialogs().confirmOk();  // replace
    p->dialogs().confirmOk();  // notice
    choose(1);
    QCOMPARE(p->dialogs().lastText(),
             QString("张三（1床，住院号100）已转为待结，《病程记录》已保存在待结病历中。"));
    QCOMPARE(app().patientName, QString("李四"));
    QVERIFY(documentText(p->mainDb().scalar("SELECT 数据 FROM 待结病历 WHERE 编号=?", {id}))
                .contains("甲电脑的字"));
  }

  void damagedRecordIsNeverSavedOver() {
    openAs("王医生");
    p->mainDb().exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 标题, 数据) VALUES (901, '张三100', '坏记录', "
        "'x', ?)",
        {QByteArray("garbage bytes")});
    choose(0);
    p->dialogs().confirmOk();
    tabs()->setCurrentIndex(1);
    QCOMPARE(p->dialogs().texts().last(), QString("此病历的数据已损坏，无法打开！"));
    QCOMPARE(ShownRecordId(), 0);
    SaveCurrentRecord();
    QCOMPARE(p->mainDb().scalar("SELECT 数据 FROM 在院病历 WHERE 编号=901").toByteArray(),
             QByteArray("garbage bytes"));
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstRecords test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_records.moc"
