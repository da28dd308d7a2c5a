// The format templates a fresh database starts with, as a doctor types into them.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>

#include "platform/document/document.h"
#include "schema/starter_templates.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;

class TstStarterTemplates : public QObject {
  Q_OBJECT
 private Q_SLOTS:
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
