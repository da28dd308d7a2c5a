// The format templates a fresh database starts with, as a doctor types into them.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>

#include <QFile>
#include <QTemporaryDir>
#include <QTextTable>

#include "platform/db/database.h"
#include "platform/document/document.h"
#include "platform/document/document_model.h"
#include "schema/schema.h"
#include "schema/starter_templates.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;

namespace {

// The named cells of a document in reading order, each as "name" or "name*" when locked.
QStringList namedCells(const QByteArray& bytes) {
  Document doc;
  // An unreadable document gives one marker entry, so the comparison failure shows why.
  if (!doc.fromBytes(bytes)) return {QStringLiteral("<unreadable>")};
  QStringList cells;
  // Cells are collected table by table, row by row, left to right; frames that are not tables are
  // skipped.
  for (QTextFrame* frame : allFrames(doc.body()->rootFrame())) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    for (int row = 0; row < table->rows(); ++row)
      for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCellFormat f = table->cellAt(row, column).format().toTableCellFormat();
        const QString name = f.property(docprop::FieldName).toString();
        // A named cell gets "*" when locked; an unnamed locked cell gets a marker entry; unnamed
        // unlocked cells are left out.
        if (!name.isEmpty())
          cells << name + (f.property(docprop::Locked).toBool() ? QStringLiteral("*") : QString());
        else if (f.property(docprop::Locked).toBool())
          cells << QStringLiteral("<locked without a name>");
      }
  }
  return cells;
}

// A template document as an earlier build shipped it.
QByteArray shippedBefore(const char* name) {
  QFile f(QStringLiteral(TEMPLATE_FIXTURES "/") + QString::fromUtf8(name));
  // A missing fixture file gives empty bytes.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TstStarterTemplates : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Every value cell of every starter template carries the name the fill writes
  // to, locked against typing; the label cells and the other templates carry none.
  void valueCellsAreNamedAndLocked_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("cells");
    // Thirteen cells; the mend test checks the mended admission template against that same count.
    const QStringList admission{"YYMC*", "姓名*", "性别*", "年龄*",     "CSRQ*",     "KS*",  "BS*",
                                "CH*",   "ZYH*",  "ZY*",   "入院日期*", "采集时间*", "住址*"};
    // Each template gets one row per paper, named like "A4 手术记录".
    for (const auto& sheet : {std::pair{schema::Paper::A4, "A4"}, {schema::Paper::B5, "B5"}}) {
      const schema::Paper paper = sheet.first;
      const char* name = sheet.second;
      const auto row = [&](const char* key, const QStringList& cells) {
        QTest::newRow(qPrintable(QString("%1 %2").arg(name, QString::fromUtf8(key))))
            << int(paper) << QString::fromUtf8(key) << cells;
      };
      row("成人住院病历", admission);
      row("男成人住院病历", admission);
      row("女成人住院病历", admission);
      row("首次病程记录", {});
      row("病程记录", {});
      row("手术记录", {"YYMC*", "XM*", "XB*", "NL*", "KS*", "CH*", "ZYH*"});
      row("出院记录", {"XM*", "XB*", "NL*", "ZYH*", "CH*", "KS*", "RYRQ*", "CYRQ*", "TS*"});
    }
  }
  void valueCellsAreNamedAndLocked() {
    QFETCH(int, paper);
    QFETCH(QString, key);
    QFETCH(QStringList, cells);
    const auto starters = schema::starterTemplates(schema::Paper(paper));
    const auto it = std::find_if(starters.cbegin(), starters.cend(),
                                 [&](const schema::StarterTemplate& t) { return t.key == key; });
    QVERIFY(it != starters.cend());
    QCOMPARE(namedCells(it->data), cells);
    // Seven starter templates, the seven rows made for each paper.
    QCOMPARE(starters.size(), 7);
  }

  // A format file of an earlier build gets the mended starter templates on its
  // first open where a row holds, byte for byte, a template that a build shipped
  // (the first builds' or the later ones'); a template the ward edited stays.
  void earlierBuildsTemplatesAreMendedOnFirstOpen() {
    // Fresh files are written, three rows are set to older bytes, and the file is marked as an
    // older version; reopening with the schema installed must then upgrade it.
    QTemporaryDir dir;
    QString error;
    QVERIFY2(schema::writeShippedDatabases(dir.path(), schema::blankDocument(schema::Paper::A4),
                                           schema::blankDocument(schema::Paper::B5), &error),
             qPrintable(error));
    const QString path = dir.path() + "/fwqdz.mdb";
    const QByteArray admission = shippedBefore("shipped-a4-admission-unnamed-cells.wbd");
    const QByteArray discharge = shippedBefore("shipped-b5-discharge-first-build.wbd");
    Document edited;
    // This row is changed from shipped bytes by one inserted line, so it no longer matches any
    // shipped template and must survive the upgrade.
    QVERIFY(edited.fromBytes(shippedBefore("shipped-a4-course-unnamed-cells.wbd")));
    QTextCursor(edited.body()).insertText("本院加的一行");
    const QByteArray editedBytes = edited.toBytes();
    const auto row = [](Database& db, const char* table, const char* key) {
      return db.scalar(QString("SELECT 数据 FROM %1 WHERE 检索=?").arg(table), {QString(key)})
          .toByteArray();
    };
    {
      Database older;
      QVERIFY(older.open(path));
      for (const auto& [table, key, data] : {std::tuple{"A格式模板", "男成人住院病历", admission},
                                             std::tuple{"A格式模板", "病程记录", editedBytes},
                                             std::tuple{"B格式模板", "出院记录", discharge}})
        QVERIFY(older.exec(QString("UPDATE %1 SET 数据=? WHERE 检索=?").arg(table),
                           {data, QString(key)}));
      // A user_version of 3 marks the file as older than kSchemaVersion.
      QVERIFY(older.exec("PRAGMA user_version=3"));
    }
    // Every connection on the file is closed, so the next open starts anew.
    Database::closeAllOn(path);
    // The upgrade is installed only for this open and removed at the end, so later tests open
    // files without it.
    Database::setSchema({schema::kSchemaVersion, schema::upgradeDatabase, {}});
    {
      Database db;
      QVERIFY(db.open(path));
      QCOMPARE(db.scalar("PRAGMA user_version").toInt(), schema::kSchemaVersion);
      const auto now = [](schema::Paper paper, const QString& key) {
        for (const schema::StarterTemplate& t : schema::starterTemplates(paper))
          if (t.key == key) return t.data;
        return QByteArray();
      };
      // Rows that held shipped bytes now hold the current starter templates; the edited row keeps
      // its bytes.
      QCOMPARE(row(db, "A格式模板", "男成人住院病历"), now(schema::Paper::A4, "男成人住院病历"));
      QCOMPARE(row(db, "B格式模板", "出院记录"), now(schema::Paper::B5, "出院记录"));
      QCOMPARE(row(db, "A格式模板", "病程记录"), editedBytes);
      QCOMPARE(namedCells(row(db, "A格式模板", "男成人住院病历")).size(), 13);
    }
    Database::closeAllOn(path);
    Database::setSchema({});
  }

  // What a doctor types on the line under a heading (主诉：, 现病史：, …) is body
  // text, not the heading's bold larger format, in every template on both papers.
  void typingUnderHeadingsGivesBodyText_data() {
    QTest::addColumn<int>("paper");
    QTest::newRow("A4") << int(schema::Paper::A4);
    QTest::newRow("B5") << int(schema::Paper::B5);
  }
  void typingUnderHeadingsGivesBodyText() {
    QFETCH(int, paper);
    // Any dialog the editor raises with this seam in force shows up in its failures, which are
    // checked at the end.
    wbtest::ScriptedDialogs seam;
    int headings = 0;
    for (const schema::StarterTemplate& t : schema::starterTemplates(schema::Paper(paper))) {
      DocumentEditor ed;
      QVERIFY(ed.LoadDocumentBytes(t.data));
      QTextDocument* body = ed.document()->body();
      QList<int> under;
      // The last block is skipped, since a heading needs a following line; a heading ends with "："
      // and is bold both in its block format and its first fragment.
      for (QTextBlock b = body->begin(); b.isValid() && b.next().isValid(); b = b.next()) {
        if (b.text().endsWith(QStringLiteral("：")) && b.charFormat().fontWeight() == QFont::Bold &&
            b.begin().fragment().charFormat().fontWeight() == QFont::Bold)
          under << b.next().position();
      }
      for (int position : under) {
        QTextCursor at(body);
        at.setPosition(position);
        ed.textEdit()->setTextCursor(at);
        // Key code 0 with text inserts one character at the position, so the typed character is
        // the one just before position + 1.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("咳"));
        QApplication::sendEvent(ed.textEdit(), &key);
        QTextCursor typed(body);
        typed.setPosition(position + 1);
        const QTextCharFormat f = typed.charFormat();
        // The template's key is shown on failure, telling which template broke.
        QVERIFY2(f.fontWeight() != QFont::Bold, qPrintable(t.key));
        QCOMPARE(f.fontPointSize(), 10.5);
        QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
        // Undoing restores the document, so the positions gathered earlier stay right for the
        // later headings.
        ed.UndoEdit();
        ++headings;
      }
    }
    // At least thirty headings across one paper's templates must have been tried.
    QVERIFY(headings >= 30);
    QVERIFY(seam.failures().isEmpty());
  }
};

QTEST_MAIN(TstStarterTemplates)
#include "tst_starter_templates.moc"
