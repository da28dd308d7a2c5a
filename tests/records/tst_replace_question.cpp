// Two users on one file: another program (a second process) saves a record or
// a template while this one has it open. This program's save asks before
// replacing that version, and the question says what it decides.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/document/document_model.h"
#include "records/assistant_templates.h"
#include "records/format_template_page.h"
#include "records/replace_question.h"
#include "records/stored_version_window.h"
#include "records/record_view.h"
#include "records/template_document_window.h"
#include "startup/app_state.h"
#include "startup/database_access.h"
#include "startup/hooks.h"
#include "startup/main_menu_bar_window.h"
#include "startup/main_window.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using wbtest::OtherProgram;
using wbtest::TestProgram;

namespace {

// The document both users opened, the other user's version and this user's.
const QString kOpened = "主诉：咳嗽三天\n既往史：\n个人史：";
const QString kTheirs = "主诉：咳嗽三天\n既往史：既往体健\n个人史：";
const QString kTyped = "吸烟10年";

QByteArray documentWith(const QString& text) {
  wb::Document d;
  d.body()->setPlainText(text);
  return d.toBytes();
}

QString textOf(const QVariant& stored) {
  if (stored.typeId() == QMetaType::QString) return stored.toString();
  wb::Document d;
  return d.fromBytes(stored.toByteArray()) ? d.body()->toPlainText() : QString("<bad>");
}

// Types `text` at the end of the document, one key event a character, as a user types.
void typeAtEnd(wb::DocumentEditor* editor, const QString& text) {
  QTextEdit* body = editor->textEdit();
  body->moveCursor(QTextCursor::End);
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(body, &press);
  }
}

template <class T>
T* unitAs(const char* name) {
  return mainWindow()->unitAs<T>(QString::fromUtf8(name));
}

enum Kind { Record, FormatTemplate, DiseaseTemplate, TextTemplate };

// One open document of one kind, as the test drives it.
struct Opened {
  wb::DocumentEditor* editor = nullptr;
  std::function<void()> save;
  QString file;  // the database file it is stored in
  QString table, column;
  qint64 id = 0;
  bool asText = false;  // stored as text, not as document bytes
  QString what;         // how the question names it
  QString log;  // the other program's log row of its save ("" when such saves are not logged)
};

}  // namespace

class TstReplaceQuestion : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;
  // The other user's programs stay open until the test ends, as they would on
  // their computers.
  std::vector<std::unique_ptr<OtherProgram>> others;

  void start(const QString& user) {
    p = std::make_unique<TestProgram>();
    AppState& s = app();
    s.currentUserName = user;
    s.currentDepartment = "内科";
    s.hospitalName = "第一医院";
    s.rightWriteOthersRecords = true;
    s.rightSystemAdmin = true;
    hooks() = Hooks();
    InstallHooks();
  }

  Opened open(Kind kind) {
    Opened o;
    start(kind == Record ? "李护士" : kind == FormatTemplate ? "管理员甲" : "李医生");
    wb::Database& db = p->mainDb();
    const QString when = "2026-12-13 10:00:00";
    switch (kind) {
      case Record: {
        const qint64 patient = db.nextNumber("病人");
        db.exec(
            "INSERT INTO 在院病人 (编号,姓名,住院号,主管医生,科室,性别,年龄,床号,入院日期) "
            "VALUES (?,'张三','1001','王医生','内科','男','30岁','5','2026年12月1日8时')",
            {patient});
        o.id = db.nextNumber("病历");
        db.exec(
            "INSERT INTO 在院病历 (编号,检索,病历,顺序,标题,数据) "
            "VALUES (?,'张三1001','住院病历',1,'住院病历',?)",
            {o.id, documentWith(kOpened)});
        OpenMainWindow(nullptr);
        unitAs<QTabBar>("患者选择夹")->setCurrentIndex(1);
        mainWindow()->inHospitalButton()->click();
        QTreeWidget* patients = mainWindow()->patientTree();
        patients->setCurrentItem(patients->topLevelItem(0));
        OnPatientListPopupRecordsSelected();
        unitAs<QTabBar>("病历选择夹")->setCurrentIndex(1);
        o.editor = recordEditor();
        o.save = [] { SaveCurrentRecord(); };
        o.file = p->mainPath();
        o.table = "在院病历";
        o.column = "数据";
        o.what = "患者张三（5床，住院号1001）的《住院病历》";
        o.log =
            QStringList{
                "log", when, "1001", "张三", "修改病历", "王医生", "修改并保存病历：住院病历"}
                .join('\t');
        break;
      }
      case FormatTemplate: {
        o.id = p->formatDb()
                   .scalar("SELECT 编号 FROM A格式模板 ORDER BY 顺序, 编号 LIMIT 1")
                   .toLongLong();
        p->formatDb().exec("UPDATE A格式模板 SET 数据=?, 删除=0 WHERE 编号=?",
                           {documentWith(kOpened), o.id});
        OpenMainWindow(nullptr);
        mainWindow()->menuBar()->item(" 维护 ", "格式模板")->trigger();
        o.editor = templateEditor();
        o.save = [] { unitAs<QAbstractButton>("保存按钮2")->click(); };
        o.file = p->formatPath();
        o.table = "A格式模板";
        o.column = "数据";
        o.what = "模板【" + unitAs<QLineEdit>("模板标题框")->text() + "】";
        o.log = QStringList{"log",
                            when,
                            "",
                            "A格式模板",
                            "保存模版",
                            "王医生",
                            "保存模版：" + unitAs<QLineEdit>("病历标题框")->text()}
                    .join('\t');
        break;
      }
      case DiseaseTemplate:
      case TextTemplate: {
        const bool text = kind == TextTemplate;
        if (text)
          db.exec(
              "INSERT INTO SXZS (所属,模块主表,模块名称,加密,内容) "
              "VALUES ('李医生','查体','心肺','否',?)",
              {QString(kOpened).replace("\n", "\r\n")});
        else
          db.exec(
              "INSERT INTO 疾病模板 (所有者,名称1,名称2,加密,内容) "
              "VALUES ('李医生','肺炎','甲','否',?)",
              {documentWith(kOpened)});
        OpenMainWindow(nullptr);
        mainWindow()->unit("助手外形框")->show();
        unitAs<QTabBar>("助手选择夹")->setCurrentIndex(text ? 3 : 0);
        if (mainWindow()->unit("模板外形框")->width() <= 40) OnAssistantTabsClicked();
        QTreeWidget* tree = assistantTree();
        const auto items =
            tree->findItems(text ? "心肺" : "甲", Qt::MatchExactly | Qt::MatchRecursive);
        if (!items.isEmpty()) tree->setCurrentItem(items.first());
        TemplateDocumentWindow* window = templateDocumentWindow();
        o.editor = window ? window->editor() : nullptr;
        o.save = [] { templateDocumentWindow()->button("保存按钮")->click(); };
        o.file = p->mainPath();
        o.table = text ? "SXZS" : "疾病模板";
        o.column = "内容";
        o.id = db.scalar(QString("SELECT max(编号) FROM %1").arg(o.table)).toLongLong();
        o.asText = text;
        o.what = text ? "模板【心肺】" : "模板【甲】";
        break;
      }
    }
    return o;
  }

  QVariant stored(const Opened& o) {
    wb::Database& db = o.file == p->mainPath() ? p->mainDb() : p->formatDb();
    return db.scalar(QString("SELECT %1 FROM %2 WHERE 编号=?").arg(o.column, o.table), {o.id});
  }

  // The other user's save, made by another program: the document and its log row.
  void theirSave(const Opened& o) {
    const QString path = p->folder() + "/theirs";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(o.asText ? QString(kTheirs).replace("\n", "\r\n").toUtf8() : documentWith(kTheirs));
    file.close();
    others.push_back(std::make_unique<OtherProgram>(o.file));
    QVERIFY(others.back()->tell("open"));
    QVERIFY(others.back()->tell(QString("%1 %2 %3 %4 %5")
                                    .arg(o.asText ? "text" : "document", o.table, o.column)
                                    .arg(o.id)
                                    .arg(path)));
    if (o.log.isEmpty()) return;
    others.push_back(std::make_unique<OtherProgram>(p->mainPath()));
    QVERIFY(others.back()->tell("open"));
    QVERIFY(others.back()->tell(o.log));
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    others.clear();
    p.reset();
  }

  void paragraphChanges_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("added");
    const QStringList abc{"甲", "乙", "丙"};
    QTest::newRow("same") << abc << abc << QStringList() << QStringList();
    QTest::newRow("one changed") << abc << QStringList{"甲", "乙乙", "丙"} << QStringList{"乙"}
                                 << QStringList{"乙乙"};
    QTest::newRow("each side added one")
        << QStringList{"甲", "乙", "丙"} << QStringList{"甲", "丙", "丁"} << QStringList{"乙"}
        << QStringList{"丁"};
    QTest::newRow("moved") << abc << QStringList{"丙", "甲", "乙"} << QStringList{"丙"}
                           << QStringList{"丙"};
    QTest::newRow("blank paragraphs are no change")
        << QStringList{"甲", "", "乙"} << QStringList{"甲", "乙", "  ", ""} << QStringList()
        << QStringList();
    QTest::newRow("a repeated paragraph counts each time")
        << QStringList{"甲", "甲"} << QStringList{"甲"} << QStringList{"甲"} << QStringList();
    QTest::newRow("stored empty") << QStringList() << abc << QStringList() << abc;
    QTest::newRow("mine empty") << abc << QStringList() << abc << QStringList();
    // Too long for the table of common runs: matched by count, still exact here.
    QStringList many, manyMine;
    for (int i = 0; i < 2100; ++i) {
      many << QString("旧%1").arg(i);
      manyMine << QString("新%1").arg(i);
    }
    QTest::newRow("long documents")
        << QStringList(many + abc) << QStringList(manyMine + abc) << many << manyMine;
  }
  void paragraphChanges() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, mine);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    const ParagraphChanges changes = CompareParagraphs(stored, mine);
    QCOMPARE(changes.removed, removed);
    QCOMPARE(changes.added, added);
  }

  // A document image gives its paragraphs, a stored text its lines; bytes that
  // are no document are told, not read as an empty one.
  void storedParagraphs() {
    bool readable = false;
    QCOMPARE(ContentParagraphs(documentWith("甲\n乙"), &readable), QStringList({"甲", "乙"}));
    QVERIFY(readable);
    QCOMPARE(ContentParagraphs(QString("甲\r\n乙\r丙"), &readable),
             QStringList({"甲", "乙", "丙"}));
    QVERIFY(readable);
    QCOMPARE(ContentParagraphs(QByteArray("not a document"), &readable), QStringList());
    QVERIFY(!readable);
    QVERIFY(ReplaceDetails({"王医生", "2026-12-13 10:00:00"}, true, QByteArray("not a document"),
                           documentWith("甲"))
                .endsWith("现存的版本已损坏，读不出它的文字。"));
  }

  // Who saved is the newest save of that record of that patient in the log
  // (another record, another patient, even of the same number, or another kind
  // of entry never answers),
  // and a log that cannot be read is not taken for one without that save.
  void whoSavedIsTheNewestSaveOfThatRecord() {
    p = std::make_unique<TestProgram>();
    wb::Database& db = p->mainDb();
    const auto log = [&](const QString& time, const QString& no, const QString& kind,
                         const QString& user, const QString& text, const QString& name = "张三") {
      QVERIFY(
          db.exec("INSERT INTO 操作日志 (CZSJ,ZYH,ZYID,HZXM,CZSX,CZRY,CZNR) "
                  "VALUES (?,?,?,?,?,?,?)",
                  {time, no, no, name, kind, user, text}));
    };
    const auto line = [&] {
      return ReplaceDetails(LastRecordSave(db, "1001", "张三", "住院病历"), true, QString("甲"),
                            QString("甲"))
          .section("\r\n", 0, 0);
    };
    QCOMPARE(line(), QString("操作日志中没有它的保存记录，不知是谁、何时保存的。"));
    log("2026-12-13 08:00:00", "1001", "保存病历", "王医生", "保存病历：住院病历");
    log("2026-12-13 09:00:00", "1001", "修改病历", "赵医生", "修改并保存病历：住院病历");
    log("2026-12-13 09:30:00", "1001", "修改病历", "钱医生", "修改并保存病历：病程记录");
    log("2026-12-13 09:40:00", "1002", "修改病历", "孙医生", "修改并保存病历：住院病历");
    log("2026-12-13 09:50:00", "1001", "删除病历", "周医生", "删除病历：住院病历");
    // Another patient of the same number.
    log("2026-12-13 09:55:00", "1001", "修改病历", "吴医生", "修改并保存病历：住院病历", "李四");
    QCOMPARE(line(), QString("现存的版本由【赵医生】于2026-12-13 09:00:00保存。"));
    QVERIFY(db.exec("DROP TABLE 操作日志"));
    QCOMPARE(line(), QString("操作日志读不出，不知是谁、何时保存的。"));
  }

  // Many changed paragraphs: the first few, each cut to a line, and how many more.
  void longListsAreShort() {
    QStringList theirs;
    for (int i = 1; i <= 8; ++i) theirs << QString("第%1段").arg(i) + QString(50, QChar(u'字'));
    const QStringList lines =
        ReplaceDetails({}, false, QString(theirs.join("\r\n")), QString("我的一段")).split("\r\n");
    QCOMPARE(lines.value(1), QString("替换它将删去现存版本中的8段："));
    QCOMPARE(lines.value(2), "    “第1段" + QString(37, QChar(u'字')) + "…”");
    QCOMPARE(lines.value(7), QString("    ……另有3段"));
    QCOMPARE(lines.value(8), QString("将加入您的1段："));
  }

  void theQuestionSaysWhatItDecides_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("storedBy");
    QTest::newRow("住院病历") << int(Record) << "现存的版本由【王医生】于2026-12-13 10:00:00保存。";
    QTest::newRow("格式模板") << int(FormatTemplate)
                              << "现存的版本由【王医生】于2026-12-13 10:00:00保存。";
    QTest::newRow("疾病模板") << int(DiseaseTemplate)
                              << "这类模板的保存不记入操作日志，不知是谁、何时保存的。";
    QTest::newRow("SXZS") << int(TextTemplate)
                          << "这类模板的保存不记入操作日志，不知是谁、何时保存的。";
  }
  void theQuestionSaysWhatItDecides() {
    QFETCH(int, kind);
    QFETCH(QString, storedBy);
    const Opened o = open(Kind(kind));
    QVERIFY(o.editor);
    QCOMPARE(textOf(stored(o)), o.asText ? QString(kOpened).replace("\n", "\r\n") : kOpened);
    theirSave(o);
    const QVariant theirs = stored(o);
    QCOMPARE(textOf(theirs).replace("\r\n", "\n"), kTheirs);
    typeAtEnd(o.editor, kTyped);

    // She looks at the stored version, then answers 取消: nothing written,
    // what she typed stays, and the stored version stays open beside it.
    const QString theirText = QString(kTheirs).replace("\n", "\r\n");
    QPointer<StoredVersionWindow> view;
    p->dialogs().pressThenAnswer(
        "查看按钮",
        [&](QDialog* question) {
          view = storedVersionWindow();
          QVERIFY(view);
          QCOMPARE(view->parentWidget(), question);  // not shut out by the question
          QVERIFY(view->isVisible());
          QCOMPARE(view->editor()->GetSheetText(), theirText);
          typeAtEnd(view->editor(), "改");
          view->editor()->textEdit()->selectAll();
          QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
          QApplication::sendEvent(view->editor()->textEdit(), &del);
          QCOMPARE(view->editor()->GetSheetText(), theirText);
          QVERIFY(!view->editor()->IsDocumentModified());
        },
        false);
    o.save();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->parentWidget(), static_cast<QWidget*>(mainWindow()));
    const QString asked = p->dialogs().lastText();
    const QStringList lines = asked.split('\n');
    QCOMPARE(lines.value(0), o.what + "在您打开之后已被其他用户修改并保存，这次没有保存。");
    QVERIFY2(lines.contains(storedBy), qPrintable(asked));
    // What 确定 would remove of theirs and add of hers, and nothing they share.
    const QStringList listedChanges{"替换它将删去现存版本中的2段：",
                                    "    “既往史：既往体健”",
                                    "    “个人史：”",
                                    "将加入您的2段：",
                                    "    “既往史：”",
                                    "    “个人史：吸烟10年”"};
    QCOMPARE(lines.mid(lines.indexOf(storedBy) + 1, listedChanges.size()), listedChanges);
    QVERIFY(!asked.contains("主诉"));
    QCOMPARE(lines.mid(lines.size() - 2),
             QStringList({"按“查看现存版本”可在旁边打开它的全文（只读），从中复制。",
                          "按“确定”用您的版本替换它；按“取消”不保存，您输入的内容仍留在屏幕上。"}));
    QCOMPARE(stored(o), theirs);
    QVERIFY(o.editor->GetSheetText().contains(kTyped));
    QVERIFY(o.editor->IsDocumentModified());

    // 确定: hers replaces the version the question named.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();  // saved
    o.save();
    QVERIFY(textOf(stored(o)).contains(kTyped));
    QVERIFY(!textOf(stored(o)).contains("既往体健"));
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstReplaceQuestion test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_replace_question.moc"
