// The format templates a fresh database starts with, as a doctor types into them.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>

#include <QTextTable>

#include "platform/document/document.h"
#include "platform/document/document_model.h"
#include "schema/starter_templates.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;

namespace {

// The named cells of a document in reading order, each as "name" or "name*" when locked.
QStringList namedCells(const QByteArray& bytes) {
  Document doc;
  if (!doc.fromBytes(bytes)) return {QStringLiteral("<unreadable>")};
  QStringList cells;
  for (QTextFrame* frame : allFrames(doc.body()->rootFrame())) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    for (int row = 0; row < table->rows(); ++row)
      for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCellFormat f = table->cellAt(row, column).format().toTableCellFormat();
        const QString name = f.property(docprop::FieldName).toString();
        if (!name.isEmpty())
          cells << name + (f.property(docprop::Locked).toBool() ? QStringLiteral("*") : QString());
        else if (f.property(docprop::Locked).toBool())
          cells << QStringLiteral("<locked without a name>");
      }
  }
  return cells;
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
    const QStringList admission{"YYMC*", "姓名*", "性别*", "年龄*",     "CSRQ*",     "KS*",  "BS*",
                                "CH*",   "ZYH*",  "ZY*",   "入院日期*", "采集时间*", "住址*"};
    for (const auto& [paper, name] :
         {std::pair{schema::Paper::A4, "A4"}, {schema::Paper::B5, "B5"}}) {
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
    QCOMPARE(starters.size(), 7);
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
    wbtest::ScriptedDialogs seam;
    int headings = 0;
    for (const schema::StarterTemplate& t : schema::starterTemplates(schema::Paper(paper))) {
      DocumentEditor ed;
      QVERIFY(ed.LoadDocumentBytes(t.data));
      QTextDocument* body = ed.document()->body();
      QList<int> under;
      for (QTextBlock b = body->begin(); b.isValid() && b.next().isValid(); b = b.next()) {
        if (b.text().endsWith(QStringLiteral("：")) && b.charFormat().fontWeight() == QFont::Bold &&
            b.begin().fragment().charFormat().fontWeight() == QFont::Bold)
          under << b.next().position();
      }
      for (int position : under) {
        QTextCursor at(body);
        at.setPosition(position);
        ed.textEdit()->setTextCursor(at);
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("咳"));
        QApplication::sendEvent(ed.textEdit(), &key);
        QTextCursor typed(body);
        typed.setPosition(position + 1);
        const QTextCharFormat f = typed.charFormat();
        QVERIFY2(f.fontWeight() != QFont::Bold, qPrintable(t.key));
        QCOMPARE(f.fontPointSize(), 10.5);
        QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
        ed.UndoEdit();
        ++headings;
      }
    }
    QVERIFY(headings >= 30);
    QVERIFY(seam.failures().isEmpty());
  }
};

QTEST_MAIN(TstStarterTemplates)
#include "tst_starter_templates.moc"
