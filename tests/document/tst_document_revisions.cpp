// Tracked revisions: marking, showing, accepting and rejecting, through the codec.
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "fixtures.h"
#include "platform/document/document.h"
#include "platform/ui/dialogs.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;
using namespace wbtest;

namespace {

void caretAt(DocumentEditor& ed, int position) {
  QTextCursor c(ed.document()->body());
  c.setPosition(position);
  ed.textEdit()->setTextCursor(c);
}

int kindAt(DocumentEditor& ed, int position) {
  QTextCursor c(ed.document()->body());
  c.setPosition(position + 1);
  return c.charFormat().intProperty(docprop::RevisionKind);
}

// A reviewer's editor over "病程记录正文" with marking on.
void reviewerEditor(DocumentEditor& ed) {
  ed.setUserName(QStringLiteral("李医生"));
  ed.StartBlankDocument();
  ed.InsertDocumentText(QStringLiteral("病程记录正文"));
  ed.SetDocumentModified(false);
  ed.SetRevisionMarking(true);
}

}  // namespace

class TstDocumentRevisions : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 30, 0))); }
  void cleanup() { clock::setFixed(QDateTime()); }

  void insertionsAndDeletionsAreMarked() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    reviewerEditor(ed);
    caretAt(ed, 4);
    typeKeys(ed.textEdit(), QStringLiteral("新"));
    QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("病程记录新正文"));
    QCOMPARE(kindAt(ed, 4), int(RevisionInsert));
    // Backspace over text of the original marks it deleted; it stays in the document.
    caretAt(ed, 4);
    QTest::keyClick(ed.textEdit(), Qt::Key_Backspace);
    QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("病程记录新正文"));
    QCOMPARE(kindAt(ed, 3), int(RevisionDelete));
    QCOMPARE(ed.textEdit()->textCursor().position(), 3);
    QCOMPARE(ed.GetSheetText(),
             QStringLiteral("病程记新正文"));  // deleted text is not current text
    // Deleting one's own marked insertion removes it for good.
    caretAt(ed, 5);
    QTest::keyClick(ed.textEdit(), Qt::Key_Backspace);
    QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("病程记录正文"));
    // Typing over a selection: the old text is marked deleted, the new one inserted after it.
    QTextCursor sel(ed.document()->body());
    sel.setPosition(4);
    sel.setPosition(6, QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(sel);
    typeKeys(ed.textEdit(), QStringLiteral("内容"));
    QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("病程记录正文内容"));
    QCOMPARE(kindAt(ed, 4), int(RevisionDelete));
    QCOMPARE(kindAt(ed, 6), int(RevisionInsert));
    // So does an input method's composition over a selection.
    sel.setPosition(0);
    sel.setPosition(2, QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(sel);
    QInputMethodEvent preedit(QStringLiteral("bing"), {});
    QApplication::sendEvent(ed.textEdit(), &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("病历"));
    QApplication::sendEvent(ed.textEdit(), &commit);
    QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("病程病历记录正文内容"));
    QCOMPARE(kindAt(ed, 1), int(RevisionDelete));
    QCOMPARE(kindAt(ed, 3), int(RevisionInsert));
    QVERIFY(ed.IsDocumentModified());
    QVERIFY(seam.failures().isEmpty());
  }

  void marksAreShownInColour() {
    DocumentEditor ed;
    reviewerEditor(ed);
    caretAt(ed, 2);
    typeKeys(ed.textEdit(), QStringLiteral("甲"));
    caretAt(ed, 6);
    QTest::keyClick(ed.textEdit(), Qt::Key_Delete);
    ed.resize(600, 400);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    QTRY_VERIFY(!ed.document()->body()->begin().layout()->formats().isEmpty());
    bool underline = false, strike = false;
    for (const QTextLayout::FormatRange& r : ed.document()->body()->begin().layout()->formats()) {
      if (r.start == 2 && r.format.fontUnderline()) underline = true;
      if (r.start == 6 && r.format.fontStrikeOut()) strike = true;
      QVERIFY(r.format.foreground().color() != QColor(Qt::black));
    }
    QVERIFY(underline);
    QVERIFY(strike);
    // The shading is the view's: the document's own formats carry no underline.
    QTextCursor c(ed.document()->body());
    c.setPosition(3);
    QVERIFY(!c.charFormat().fontUnderline());
  }

  void marksOfALoadedRecordAreShown() {
    // A record with marks, opened after one without, is shaded as well.
    DocumentEditor marked;
    reviewerEditor(marked);
    caretAt(marked, 2);
    typeKeys(marked.textEdit(), QStringLiteral("甲"));
    const QByteArray bytes = marked.GetDocumentBytes();
    DocumentEditor ed;
    ed.InsertDocumentText(QStringLiteral("无修订的病历"));
    const QByteArray plain = ed.GetDocumentBytes();
    ed.resize(600, 400);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    QVERIFY(ed.LoadDocumentBytes(plain));
    QCoreApplication::processEvents();
    QVERIFY(ed.document()->body()->begin().layout()->formats().isEmpty());
    QVERIFY(ed.LoadDocumentBytes(bytes));
    QTRY_VERIFY(!ed.document()->body()->begin().layout()->formats().isEmpty());
    QCOMPARE(ed.document()->body()->begin().layout()->formats().first().start, 2);
    QVERIFY(ed.document()->body()->begin().layout()->formats().first().format.fontUnderline());
  }

  void acceptAndRejectAtTheCaret_data() {
    QTest::addColumn<bool>("insertion");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("text");
    QTest::newRow("accept insertion") << true << true << "病程记录新增正文";
    QTest::newRow("reject insertion") << true << false << "病程记录正文";
    QTest::newRow("accept deletion") << false << true << "病程正文";
    QTest::newRow("reject deletion") << false << false << "病程记录正文";
  }
  void acceptAndRejectAtTheCaret() {
    QFETCH(bool, insertion);
    QFETCH(bool, accept);
    QFETCH(QString, text);
    DocumentEditor ed;
    reviewerEditor(ed);
    if (insertion) {
      caretAt(ed, 4);
      typeKeys(ed.textEdit(), QStringLiteral("新增"));
    } else {
      QTextCursor sel(ed.document()->body());
      sel.setPosition(2);
      sel.setPosition(4, QTextCursor::KeepAnchor);
      ed.textEdit()->setTextCursor(sel);
      QTest::keyClick(ed.textEdit(), Qt::Key_Delete);
    }
    // The attending doctor, without marking, takes it or leaves it with the caret inside.
    ed.SetRevisionMarking(false);
    caretAt(ed, insertion ? 5 : 3);
    QVERIFY(accept ? ed.AcceptRevision() : ed.RejectRevision());
    QCOMPARE(ed.document()->body()->toPlainText(), text);
    for (int i = 0; i < text.size(); ++i) QCOMPARE(kindAt(ed, i), int(RevisionNone));
    // No revision left at the caret: nothing to do.
    QVERIFY(!ed.AcceptRevision());
    QVERIFY(!ed.RejectRevision());
  }

  void acceptOrRejectEverything() {
    for (bool accept : {true, false}) {
      DocumentEditor ed;
      reviewerEditor(ed);
      caretAt(ed, 0);
      typeKeys(ed.textEdit(), QStringLiteral("甲"));
      caretAt(ed, 7);
      QTest::keyClick(ed.textEdit(), Qt::Key_Backspace);  // 文
      ed.InsertDocumentText(QStringLiteral("\r\n乙"));
      // The caret stands before the text it marked deleted.
      QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("甲病程记录正\n乙文"));
      if (accept) ed.AcceptAllRevisions();
      else ed.RejectAllRevisions();
      // The inserted paragraph break goes with a rejection as well.
      QCOMPARE(ed.document()->body()->toPlainText(),
               accept ? QStringLiteral("甲病程记录正\n乙") : QStringLiteral("病程记录正文"));
      for (QTextBlock b = ed.document()->body()->begin(); b.isValid(); b = b.next()) {
        QCOMPARE(b.charFormat().intProperty(docprop::RevisionKind), 0);
        for (auto it = b.begin(); !it.atEnd(); ++it)
          QCOMPARE(it.fragment().charFormat().intProperty(docprop::RevisionKind), 0);
      }
    }
    // A break made with Enter is marked the same way.
    DocumentEditor ed;
    reviewerEditor(ed);
    caretAt(ed, 2);
    QTest::keyClick(ed.textEdit(), Qt::Key_Return);
    QCOMPARE(ed.document()->body()->blockCount(), 2);
    ed.RejectAllRevisions();
    QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("病程记录正文"));
    {}
  }

  void authorAndTimeSurviveTheCodec() {
    DocumentEditor reviewer;
    reviewerEditor(reviewer);
    caretAt(reviewer, 2);
    typeKeys(reviewer.textEdit(), QStringLiteral("甲"));
    clock::setFixed(QDateTime(QDate(2026, 3, 6), QTime(10, 0, 0)));
    reviewer.setUserName(QStringLiteral("王医生"));
    caretAt(reviewer, 6);
    QTest::keyClick(reviewer.textEdit(), Qt::Key_Delete);

    DocumentEditor owner;
    QVERIFY(owner.LoadDocumentBytes(reviewer.GetDocumentBytes()));
    QTextCursor c(owner.document()->body());
    c.setPosition(3);
    QCOMPARE(c.charFormat().intProperty(docprop::RevisionKind), int(RevisionInsert));
    QCOMPARE(c.charFormat().stringProperty(docprop::RevisionAuthor), QStringLiteral("李医生"));
    QCOMPARE(c.charFormat().stringProperty(docprop::RevisionTime),
             QStringLiteral("2026-03-05T09:30:00"));
    c.setPosition(7);
    QCOMPARE(c.charFormat().intProperty(docprop::RevisionKind), int(RevisionDelete));
    QCOMPARE(c.charFormat().stringProperty(docprop::RevisionAuthor), QStringLiteral("王医生"));
    QCOMPARE(c.charFormat().stringProperty(docprop::RevisionTime),
             QStringLiteral("2026-03-06T10:00:00"));
    owner.AcceptAllRevisions();
    QCOMPARE(owner.GetSheetText(), QStringLiteral("病程甲记录正"));
  }

  void readOnlyRefusesAcceptAndReject() {
    DocumentEditor ed;
    reviewerEditor(ed);
    caretAt(ed, 2);
    typeKeys(ed.textEdit(), QStringLiteral("甲"));
    ed.SetDocumentProtection(1);
    caretAt(ed, 3);
    QVERIFY(!ed.AcceptRevision());
    ed.RejectAllRevisions();
    QCOMPARE(kindAt(ed, 2), int(RevisionInsert));
  }

  void pasteWithMarkingIsAnInsertion() {
    DocumentEditor ed;
    reviewerEditor(ed);
    caretAt(ed, 6);
    QApplication::clipboard()->setText(QStringLiteral("贴"));
    ed.PasteClipboard();
    QCOMPARE(kindAt(ed, 6), int(RevisionInsert));
  }

  // Whatever is put over a selection (a paste, a picture) marks the selection
  // deleted and itself inserted, in one undo step.
  void insertionOverASelectionMarksIt_data() {
    QTest::addColumn<QString>("road");
    QTest::newRow("paste") << "paste";
    QTest::newRow("picture") << "picture";
  }
  void insertionOverASelectionMarksIt() {
    QFETCH(QString, road);
    ScriptedDialogs seam;
    QTemporaryDir dir;
    DocumentEditor ed;
    reviewerEditor(ed);
    QTextCursor sel(ed.document()->body());
    sel.setPosition(4);
    sel.setPosition(6, QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(sel);
    if (road == "paste") {
      QApplication::clipboard()->setText(QStringLiteral("贴"));
      ed.PasteClipboard();
    } else {
      QFile picture(dir.filePath(QStringLiteral("片.png")));
      QVERIFY(picture.open(QIODevice::WriteOnly));
      picture.write(pngBytes(Qt::blue));
      picture.close();
      seam.chooseFile(QStringLiteral("open"), picture.fileName());
      QVERIFY(ed.InsertDocumentObject(11));
    }
    QCOMPARE(ed.document()->body()->toPlainText().left(6), QStringLiteral("病程记录正文"));
    QCOMPARE(kindAt(ed, 4), int(RevisionDelete));
    QCOMPARE(kindAt(ed, 5), int(RevisionDelete));
    QCOMPARE(kindAt(ed, 6), int(RevisionInsert));
    ed.UndoEdit();
    QCOMPARE(ed.document()->body()->toPlainText(), QStringLiteral("病程记录正文"));
    QCOMPARE(kindAt(ed, 4), int(RevisionNone));
    QVERIFY(seam.failures().isEmpty());
  }
};

QTEST_MAIN(TstDocumentRevisions)
#include "tst_document_revisions.moc"
