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
  QString log;      // the other program's log row of its save ("" when such saves are not logged)
  QString subject;  // what that row names: this document (another's, for a row of another)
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
        o.subject = RecordSubject(o.id).key;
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
        o.subject = FormatTemplateSubject("A格式模板", o.id).key;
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
    // As this program logs a save: what it saved, and which version.
    QVERIFY(others.back()->tell(o.log + '\t' + o.subject + '\t' +
                                VersionStamp(o.asText ? QVariant() : documentWith(kTheirs))));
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
    QVERIFY(ReplaceDetails(StoredBy::logged("王医生", "2026-12-13 10:00:00", "修改病历"),
                           QByteArray("not a document"), documentWith("甲"))
                .endsWith("现存的版本已损坏，读不出它的文字。"));
  }

  // Who stored the version stored now is the entry that stored that very
  // version of that very record or template, found by its own identity: the
  // save of another record or template of the same title, the user's own
  // save of an earlier version, an entry that names no record (an older
  // program's) never answer; where none answers, the question says that who
  // stored it is not known. A log that cannot be read is said so.
  void whoStoredIsFoundByItsOwnIdentity_data() {
    QTest::addColumn<QString>("kind");         // "record" or the format template table
    QTest::addColumn<QStringList>("entries");  // user|whose (this, other, paper, none)|version|kind
    QTest::addColumn<QString>("said");
    const QString unknown = "操作日志中没有它的保存记录，不知是谁、何时保存的。";
    QTest::newRow("no entry") << "record" << QStringList() << unknown;
    QTest::newRow("its save of this version")
        << "record" << QStringList{"王医生|this|stored|修改病历"}
        << "现存的版本由【王医生】于2026-12-13 09:01:00保存。";
    QTest::newRow("another record of the same title, the same text")
        << "record" << QStringList{"张医生|other|stored|修改病历"} << unknown;
    QTest::newRow("the user's own save of the version she opened")
        << "record" << QStringList{"王医生|this|stored|修改病历", "李护士|this|opened|修改病历"}
        << "现存的版本由【王医生】于2026-12-13 09:01:00保存。";
    QTest::newRow("only the user's own earlier save")
        << "record" << QStringList{"李护士|this|opened|保存病历"} << unknown;
    QTest::newRow("a version stored twice: the newest")
        << "record"
        << QStringList{"王医生|this|stored|修改病历", "赵医生|this|opened|修改病历",
                       "钱医生|this|stored|保存病历"}
        << "现存的版本由【钱医生】于2026-12-13 09:03:00保存。";
    QTest::newRow("added, never saved since")
        << "record" << QStringList{"周医生|this|stored|添加病历"}
        << "现存的版本由【周医生】于2026-12-13 09:01:00添加。";
    QTest::newRow("an entry naming no record")
        << "record" << QStringList{"吴医生|none|stored|修改病历"} << unknown;
    QTest::newRow("a deletion names no version")
        << "record" << QStringList{"吴医生|this|stored|删除病历"} << unknown;
    QTest::newRow("template: its save")
        << "A格式模板" << QStringList{"管理员乙|this|stored|保存模版"}
        << "现存的版本由【管理员乙】于2026-12-13 09:01:00保存。";
    QTest::newRow("template: another of the same record title")
        << "A格式模板" << QStringList{"管理员乙|other|stored|保存模版"} << unknown;
    QTest::newRow("template: of the same number in the other paper")
        << "B格式模板" << QStringList{"管理员乙|paper|stored|保存模版"} << unknown;
  }
  void whoStoredIsFoundByItsOwnIdentity() {
    QFETCH(QString, kind);
    QFETCH(QStringList, entries);
    QFETCH(QString, said);
    p = std::make_unique<TestProgram>();
    wb::Database& db = p->mainDb();
    const bool record = kind == "record";
    const QByteArray opened = documentWith(kOpened), theirs = documentWith(kTheirs);
    const qint64 id = 7;
    int minute = 0;
    for (const QString& entry : entries) {
      const QStringList e = entry.split('|');
      app().currentUserName = e.at(0);
      wb::clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, ++minute)));
      const QByteArray version = e.at(2) == "stored" ? theirs : opened;
      // Its own, another of the same title, the same number in the other paper, none.
      const qint64 whose = e.at(1) == "other" ? id + 1 : id;
      const QString table = e.at(1) != "paper"    ? kind
                            : kind == "A格式模板" ? QString("B格式模板")
                                                  : QString("A格式模板");
      const LogSubject subject = e.at(1) == "none" ? LogSubject()
                                 : record          ? RecordSubject(whose, version)
                                                   : FormatTemplateSubject(table, whose, version);
      QVERIFY(record ? WritePatientLogEntry(db, "1001", "张三", e.at(3),
                                            "修改并保存病历：病程记录3", "内科", subject)
                     : WriteTemplateLogEntry(db, kind, e.at(3), "保存模版：住院病历", subject));
    }
    const auto who = [&] {
      return record ? LastRecordSave(db, id, theirs) : LastFormatTemplateSave(db, kind, id, theirs);
    };
    QCOMPARE(who().said, said);
    QVERIFY(db.exec("DROP TABLE 操作日志"));
    QCOMPARE(who().said, QString("操作日志读不出，不知是谁、何时保存的。"));
  }

  // Every look-up of the log finds its rows through an index: who stored a
  // version costs the same with millions of entries as with none.
  void logLookUpsUseAnIndex() {
    p = std::make_unique<TestProgram>();
    for (const QString& sql : LogLookupStatements()) {
      QVariantList values;
      for (int i = sql.count('?'); i > 0; --i) values << QString("x");
      wb::Query q = p->mainDb().query("EXPLAIN QUERY PLAN " + sql, values);
      QStringList plan;
      while (q.next()) plan << q.text("detail");
      QVERIFY2(q.ok() && !plan.isEmpty(), qPrintable(sql));
      QVERIFY2(plan.join('\n').contains("USING INDEX 操作日志_对象"), qPrintable(plan.join('\n')));
      QVERIFY2(!plan.join('\n').contains("SCAN 操作日志"), qPrintable(plan.join('\n')));
    }
  }

  // Many changed paragraphs: the first few, each cut to a line, and how many more.
  void longListsAreShort() {
    QStringList theirs;
    for (int i = 1; i <= 8; ++i) theirs << QString("第%1段").arg(i) + QString(50, QChar(u'字'));
    const QStringList lines = ReplaceDetails(StoredBy::unknown("不知是谁。"),
                                             QString(theirs.join("\r\n")), QString("我的一段"))
                                  .split("\r\n");
    QCOMPARE(lines.value(1), QString("替换它将删去现存版本中的8段："));
    QCOMPARE(lines.value(2), "    “第1段" + QString(37, QChar(u'字')) + "…”");
    QCOMPARE(lines.value(7), QString("    ……另有3段"));
    QCOMPARE(lines.value(8), QString("将加入您的1段："));
  }

  // A paragraph too long for a line is cut so that the line shows where the
  // two versions differ: a change past the line's end would otherwise list
  // the same line as removed and as added.
  void changedLinesShowWhereTheyDiffer_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("added");
    const QString same(45, QChar(u'平'));
    QTest::newRow("changed after its 40th character")
        << "既往史：" + same + "，无药物过敏"
        << "既往史：" + same + "，青霉素过敏"
        << "既往史：" + same.left(4) + "……" + same.right(5) + "，无药物过敏"
        << "既往史：" + same.left(4) + "……" + same.right(5) + "，青霉素过敏";
    QTest::newRow("changed in the middle of a long one")
        << "既往史：" + same + "，无药物过敏。" + same
        << "既往史：" + same + "，青霉素过敏。" + same
        << "既往史：" + same.left(4) + "……" + same.right(5) + "，无药物过敏。" + same.left(20) + "…"
        << "既往史：" + same.left(4) + "……" + same.right(5) + "，青霉素过敏。" + same.left(20) +
               "…";
    QTest::newRow("changed within the line")
        << "主诉：咳嗽" + same << "主诉：发热" + same << "主诉：咳嗽" + same.left(35) + "…"
        << "主诉：发热" + same.left(35) + "…";
    QTest::newRow("short") << "既往史：体健"
                           << "既往史：无"
                           << "既往史：体健"
                           << "既往史：无";
  }
  void changedLinesShowWhereTheyDiffer() {
    QFETCH(QString, stored);
    QFETCH(QString, mine);
    QFETCH(QString, removed);
    QFETCH(QString, added);
    const QStringList lines =
        ReplaceDetails(StoredBy::unknown("不知是谁。"), stored, mine).split("\r\n");
    QCOMPARE(lines.mid(1, 4), QStringList({"替换它将删去现存版本中的1段：", "    “" + removed + "”",
                                           "将加入您的1段：", "    “" + added + "”"}));
    QVERIFY(lines.at(2) != lines.at(4));
  }

  // The stored version stands beside the question on the side with more
  // room, above or below it when neither side has room for a page, and over
  // its text only when nothing else is left; never over its buttons, never
  // off the screen.
  void storedVersionStandsBesideTheQuestion_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("question");
    QTest::addColumn<QRect>("buttons");
    QTest::addColumn<QRect>("place");
    const QRect wide(0, 0, 1360, 728), small(0, 0, 800, 600);
    QTest::newRow("1360 wide, the question centred")
        << wide << QRect(440, 204, 480, 320) << QRect(600, 490, 310, 30) << QRect(936, 0, 424, 728);
    QTest::newRow("the question at the right edge")
        << wide << QRect(860, 204, 480, 320) << QRect(1020, 490, 310, 30) << QRect(0, 0, 844, 728);
    QTest::newRow("a second screen") << QRect(1360, 0, 1920, 1050) << QRect(2080, 365, 480, 320)
                                     << QRect(2240, 650, 310, 30) << QRect(2576, 0, 704, 1050);
    QTest::newRow("no room beside it, room below")
        << small << QRect(160, 20, 480, 320) << QRect(320, 305, 310, 30) << QRect(0, 356, 800, 244);
    QTest::newRow("no room around it")
        << small << QRect(160, 140, 480, 320) << QRect(320, 420, 310, 30) << QRect(0, 0, 800, 404);
  }
  void storedVersionStandsBesideTheQuestion() {
    QFETCH(QRect, screen);
    QFETCH(QRect, question);
    QFETCH(QRect, buttons);
    QFETCH(QRect, place);
    const QRect at = StoredVersionPlace(screen, question, buttons);
    QCOMPARE(at, place);
    QVERIFY(screen.contains(at));
    QVERIFY(!at.intersects(buttons));
  }

  void theQuestionSaysWhatItDecides_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("storedBy");
    QTest::addColumn<bool>("logOfAnother");  // the other save's log row names another document
    const QString unknown = "操作日志中没有它的保存记录，不知是谁、何时保存的。";
    QTest::newRow("住院病历") << int(Record) << "现存的版本由【王医生】于2026-12-13 10:00:00保存。"
                              << false;
    QTest::newRow("住院病历, the log names another of its title") << int(Record) << unknown << true;
    QTest::newRow("格式模板") << int(FormatTemplate)
                              << "现存的版本由【王医生】于2026-12-13 10:00:00保存。" << false;
    QTest::newRow("格式模板, the log names another of its record title")
        << int(FormatTemplate) << unknown << true;
    QTest::newRow("疾病模板") << int(DiseaseTemplate)
                              << "这类模板的保存不记入操作日志，不知是谁、何时保存的。" << false;
    QTest::newRow("SXZS") << int(TextTemplate)
                          << "这类模板的保存不记入操作日志，不知是谁、何时保存的。" << false;
  }
  void theQuestionSaysWhatItDecides() {
    QFETCH(int, kind);
    QFETCH(QString, storedBy);
    QFETCH(bool, logOfAnother);
    Opened o = open(Kind(kind));
    QVERIFY(o.editor);
    if (logOfAnother)
      o.subject = Kind(kind) == Record ? RecordSubject(o.id + 1).key
                                       : FormatTemplateSubject("A格式模板", o.id + 1).key;
    QCOMPARE(textOf(stored(o)), o.asText ? QString(kOpened).replace("\n", "\r\n") : kOpened);
    theirSave(o);
    const QVariant theirs = stored(o);
    QCOMPARE(textOf(theirs).replace("\r\n", "\n"), kTheirs);
    typeAtEnd(o.editor, kTyped);

    // She looks at the stored version, then answers 取消: nothing written,
    // what she typed stays, and the stored version stays open beside it.
    const QString theirText = QString(kTheirs).replace("\n", "\r\n");
    QPointer<StoredVersionWindow> view;
    p->dialogs().expect("modal", [&](wbtest::Request& r) {
      QDialog* question = r.dialog;
      question->show();  // where the program shows it
      QApplication::processEvents();
      question->findChild<QPushButton*>("查看按钮")->click();
      [&] {
        view = storedVersionWindow();
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), question);  // not shut out by the question
        QVERIFY(view->isVisible());
        // Beside the question: its buttons stay in view.
        for (const QPushButton* b : question->findChildren<QPushButton*>())
          QVERIFY2(
              !view->frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())),
              qPrintable(b->text()));
        QCOMPARE(view->editor()->GetSheetText(), theirText);
        typeAtEnd(view->editor(), "改");
        view->editor()->textEdit()->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(view->editor()->textEdit(), &del);
        QCOMPARE(view->editor()->GetSheetText(), theirText);
        QVERIFY(!view->editor()->IsDocumentModified());
      }();
      question->findChild<QPushButton*>("取消按钮")->click();
      return QVariant(question->result());
    });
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
    // Escape closes the stored version.
    QTest::keyClick(view->editor()->textEdit(), Qt::Key_Escape);
    QVERIFY(!view || !view->isVisible());

    // Enter alone, on the question as it shows: 取消, nothing written.
    p->dialogs().pressEnter();
    o.save();
    QCOMPARE(p->dialogs().lastText(), asked);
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
