// Read-only, locked cells and protected objects against every editing path.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextTable>

#include "fixtures.h"
#include "platform/document/document.h"
#include "platform/document/document_dialogs.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;
using namespace wbtest;

namespace {

// Free text "自由ABC"; an open table whose cell (0,0) is locked ("锁定AKC") next to an
// open cell; a protected table ("保护APC"); a protected text box ("框AXC"). Each
// target has its own middle letter, so a replace touches only the target.
QByteArray protectionFixture() {
  Document d;
  QTextCursor c(d.body());
  c.insertText(QStringLiteral("自由ABC"));
  c.insertBlock();
  QTextTableFormat open;
  // The protected table copies this format below, so it is a table object too but under its own
  // name 表格2, the name templateAuthorsStillNameAndUnlock reads back.
  open.setProperty(docprop::FieldName, QStringLiteral("表格1"));
  open.setProperty(docprop::ObjectKind, int(ObjectTable));
  QTextTable* t = c.insertTable(1, 2, open);
  QTextTableCell locked = t->cellAt(0, 0);
  // Locked is set on the format of cell (0,0) only; cell (0,1) stays open for editing.
  QTextCharFormat lf = locked.format();
  lf.setProperty(docprop::Locked, true);
  locked.setFormat(lf);
  locked.firstCursorPosition().insertText(QStringLiteral("锁定AKC"));
  t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("开放"));
  // insertTable leaves the cursor in the first cell, so moving to End puts the next object after
  // the table instead of inside it.
  c.movePosition(QTextCursor::End);
  QTextTableFormat guarded = open;
  guarded.setProperty(docprop::FieldName, QStringLiteral("表格2"));
  guarded.setProperty(docprop::Protected, true);
  QTextTable* p = c.insertTable(1, 1, guarded);
  p->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("保护APC"));
  c.movePosition(QTextCursor::End);
  QTextFrameFormat box;
  box.setProperty(docprop::ObjectKind, int(ObjectTextBox));
  box.setProperty(docprop::FieldName, QStringLiteral("文本框1"));
  box.setProperty(docprop::Protected, true);
  // Text is written through the new frame's own cursor, so it lies inside the protected box.
  c.insertFrame(box)->firstCursorPosition().insertText(QStringLiteral("框AXC"));
  return d.toBytes();
}

// Selects the middle letter of the target's text.
void selectTarget(DocumentEditor& ed, const QString& target) {
  // The index found in the plain text is used directly as a cursor position. For 自由ABC found at 0,
  // the anchor is 3 and the position is 4, selecting B.
  const QString text = ed.document()->body()->toPlainText();
  const int at = text.indexOf(target);
  QVERIFY(at >= 0);
  QTextCursor c(ed.document()->body());
  c.setPosition(at + target.size() - 2);
  c.setPosition(at + target.size() - 1, QTextCursor::KeepAnchor);
  ed.textEdit()->setTextCursor(c);
}

}  // namespace

class TstDocumentProtection : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // 5 states times 21 paths give 105 rows, each loading a fresh fixture.
  void everyPathHonoursTheCheck_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("path");
    const QStringList states = {"free", "read-only", "locked cell", "protected table",
                                "protected text box"};
    const QStringList paths = {
        "type",      "enter",      "backspace", "delete", "input method", "paste",
        "paste key", "cut",        "cut key",   "drop",   "replace all",  "replace dialog",
        "font",      "alignment",  "script",    "colour", "symbol",       "table object",
        "text box",  "line break", "drag move"};
    for (const QString& s : states) {
      for (const QString& p : paths) QTest::newRow(qPrintable(s + " / " + p)) << s << p;
    }
  }
  void everyPathHonoursTheCheck() {
    QFETCH(QString, state);
    QFETCH(QString, path);
    ScriptedDialogs seam;
    DocumentEditor ed;
    // Shown and exposed, because key clicks, cursorRect and the drop handler act on a laid-out
    // visible view.
    ed.resize(800, 600);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    QVERIFY(ed.LoadDocumentBytes(protectionFixture()));
    // The read-only state targets the free text, so only the document's protection level can
    // refuse the edit.
    const QString target = state == "locked cell"          ? "锁定AKC"
                           : state == "protected table"    ? "保护APC"
                           : state == "protected text box" ? "框AXC"
                                                           : "自由ABC";
    // For 保护APC this yields P, a letter that occurs in no other target.
    const QString middle = target.right(2).left(1);
    if (state == "read-only") ed.SetDocumentProtection(1);
    selectTarget(ed, target);
    // Only the free state accepts; every other row must leave the bytes identical and the modified
    // flag clear.
    const bool allowed = state == "free";
    const QByteArray before = ed.GetDocumentBytes();
    QWidget* view = ed.textEdit();

    if (path == "type") {
      typeKeys(view, QStringLiteral("写"));
    } else if (path == "enter") {
      QTest::keyClick(view, Qt::Key_Return);
    } else if (path == "line break") {
      QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    } else if (path == "backspace") {
      QTest::keyClick(view, Qt::Key_Backspace);
    } else if (path == "delete") {
      QTest::keyClick(view, Qt::Key_Delete);
    } else if (path == "input method") {
      // A commit-only input method event with no preedit, as an input method sends once a
      // character is chosen.
      QInputMethodEvent e(QString(), {});
      e.setCommitString(QStringLiteral("中"));
      QApplication::sendEvent(view, &e);
    } else if (path == "paste" || path == "paste key") {
      QApplication::clipboard()->setText(QStringLiteral("粘贴"));
      if (path == "paste") ed.PasteClipboard();
      else QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    } else if (path == "cut") {
      ed.CutSelection();
    } else if (path == "cut key") {
      QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    } else if (path == "drop") {
      // Qt delivers no synthetic drop events without a drag in progress: call the handler.
      QMimeData mime;
      mime.setText(QStringLiteral("拖入"));
      const QPoint at = ed.textEdit()->cursorRect().center();
      // dropMime belongs to DocumentTextEdit, so the view is cast to reach it; the last argument
      // is false here and true in the drag move below.
      static_cast<DocumentTextEdit*>(ed.textEdit())->dropMime(&mime, at, Qt::CopyAction, false);
    } else if (path == "drag move") {
      // The selection moves to the start of the free text inside this view.
      QMimeData mime;
      mime.setText(QStringLiteral("移"));
      QTextCursor start(ed.document()->body());
      // The drop point is the document start, in free text before 自由ABC.
      const QPoint at = ed.textEdit()->cursorRect(start).center();
      static_cast<DocumentTextEdit*>(ed.textEdit())->dropMime(&mime, at, Qt::MoveAction, true);
    } else if (path == "replace all") {
      ed.ReplaceAll(middle, QStringLiteral("Z"), true);
    } else if (path == "replace dialog") {
      // The handler must be registered before ShowReplaceDialog, which blocks while the modal
      // dialog runs. The handler fills both fields, presses Replace All and then closes the
      // dialog.
      seam.modal(QStringLiteral("ReplaceDialog"), [&](QDialog* d) {
        auto* r = qobject_cast<ReplaceDialog*>(d);
        r->findText->setText(middle);
        r->replaceText->setText(QStringLiteral("Z"));
        r->replaceAllButton->click();
        r->reject();
      });
      ed.ShowReplaceDialog();
    } else if (path == "font") {
      QFont f;
      f.setBold(true);
      f.setPointSize(20);
      ed.SetSelectionFont(f);
    } else if (path == "alignment") {
      ed.SetParagraphAlignment(2);
    } else if (path == "script") {
      ed.SetTextScript(1);
    } else if (path == "colour") {
      ed.SetSelectionTextColor(255);
    } else if (path == "symbol") {
      ed.InsertSymbol(QStringLiteral("℃"));
    } else if (path == "table object") {
      // The size dialog appears only when insertion is allowed; queuing it otherwise would leave
      // it pending and fail the pending() check below.
      if (allowed) seam.modal(QStringLiteral("TableSizeDialog"), [](QDialog* d) { d->accept(); });
      ed.InsertDocumentObject(21);
    } else if (path == "text box") {
      ed.InsertDocumentObject(23);
    }
    // No failure may be recorded and no queued dialog or answer may be left unused.
    QVERIFY2(seam.failures().isEmpty(), qPrintable(seam.failures().join("; ")));
    QCOMPARE(seam.pending(), 0);
    const QByteArray after = ed.GetDocumentBytes();
    // Read-only is excluded because there even the free-text drop point is refused, so that row
    // falls to the byte-equality check.
    if (path == "drag move" && !allowed && state != "read-only") {
      // The drop lands in free text, so it is a copy: the guarded source stays whole.
      QVERIFY(ed.GetSheetText().startsWith(QStringLiteral("移自由ABC")));
      QVERIFY(ed.GetSheetText().contains(target));
    } else if (allowed) {
      QVERIFY2(after != before, "an allowed edit changed nothing");
      // B leaves the free text and 移 lands at the start, so the text begins 移自由AC.
      if (path == "drag move") QVERIFY(ed.GetSheetText().startsWith(QStringLiteral("移自由AC")));
    } else {
      QVERIFY2(after == before, "a refused edit changed the document");
      // A refused edit must not even mark the document modified.
      QVERIFY(!ed.IsDocumentModified());
    }
  }

  // Locks and protection come to a record only from its template: whatever is
  // pasted or dropped into it arrives unlocked and can be deleted again. The
  // template editor, where locks are made, keeps them.
  void pastedLocksStayBehindInARecord_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("road");
    QTest::newRow("record, paste") << false << "paste";
    QTest::newRow("record, drop") << false << "drop";
    QTest::newRow("template, paste") << true << "paste";
  }
  void pastedLocksStayBehindInARecord() {
    QFETCH(bool, keep);
    QFETCH(QString, road);
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.setPasteKeepsLocks(keep);
    QVERIFY(ed.LoadDocumentBytes(protectionFixture()));
    QTextDocument* body = ed.document()->body();
    // Copy the table with the locked cell and the protected one.
    QList<QTextTable*> tables;
    for (QTextFrame* f : allFrames(body->rootFrame()))
      if (auto* t = qobject_cast<QTextTable*>(f)) tables << t;
    QCOMPARE(tables.size(), 2);
    QTextCursor both(body);
    // From one position before the first table to one after the last, so the selection covers both
    // tables whole.
    both.setPosition(tables.first()->firstPosition() - 1);
    both.setPosition(tables.last()->lastPosition() + 1, QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(both);
    ed.CopySelection();
    QTextCursor start(body);
    ed.textEdit()->setTextCursor(start);
    // The break gives the body a new first paragraph. The cursor then returns to position 0, so
    // the pasted tables become the first two frames and are read as now.at(0) and now.at(1).
    ed.InsertDocumentText(QStringLiteral("\r\n"));
    ed.textEdit()->setTextCursor(start);
    if (road == "paste") {
      ed.PasteClipboard();
    } else {
      // The widget is never shown, so it is sized first to give cursorRect a point inside the
      // view.
      ed.resize(500, 400);
      const QPoint at = ed.textEdit()->cursorRect(start).center();
      // IgnoreAction would mean the drop was refused.
      QVERIFY(static_cast<DocumentTextEdit*>(ed.textEdit())
                  ->dropMime(QApplication::clipboard()->mimeData(), at, Qt::CopyAction, false) !=
              Qt::IgnoreAction);
    }
    QList<QTextTable*> now;
    for (QTextFrame* f : allFrames(body->rootFrame()))
      if (auto* t = qobject_cast<QTextTable*>(f)) now << t;
    QCOMPARE(now.size(), 4);
    QCOMPARE(now.at(0)->cellAt(0, 0).format().boolProperty(docprop::Locked), keep);
    QCOMPARE(now.at(1)->format().boolProperty(docprop::Protected), keep);
    // The field name arrives in every row; only the locks depend on keep.
    QCOMPARE(now.at(0)->format().stringProperty(docprop::FieldName), QStringLiteral("表格1"));
    // The pasted pair is deleted with one key in a record; the template keeps it.
    QTextCursor pasted(body);
    pasted.setPosition(now.at(0)->firstPosition() - 1);
    pasted.setPosition(now.at(1)->lastPosition() + 1, QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(pasted);
    // In a record, Delete removes both pasted tables without a beep, leaving 2. In the template,
    // the kept locks refuse: all 4 remain and there is one beep.
    QTest::keyClick(ed.textEdit(), Qt::Key_Delete);
    int left = 0;
    for (QTextFrame* f : allFrames(body->rootFrame())) left += qobject_cast<QTextTable*>(f) ? 1 : 0;
    QCOMPARE(left, keep ? 4 : 2);
    QCOMPARE(seam.beeps(), keep ? 1 : 0);
    // The template's own locks are untouched.
    QVERIFY(body->toPlainText().contains(QStringLiteral("锁定AKC")));
    QVERIFY(seam.failures().isEmpty());
  }

  void templateAuthorsStillNameAndUnlock() {
    // Locks hold against text edits, not against the author who lifts them.
    ScriptedDialogs seam;
    DocumentEditor ed;
    QVERIFY(ed.LoadDocumentBytes(protectionFixture()));
    selectTarget(ed, QStringLiteral("锁定AKC"));
    // Unlocking works while the selection lies in the locked cell, and typing then replaces K,
    // giving 锁定A写C.
    QVERIFY(ed.SetCellLock(false));
    typeKeys(ed.textEdit(), QStringLiteral("写"));
    QVERIFY(ed.GetSheetText().contains(QStringLiteral("锁定A写C")));
    // A protected table refuses even the lock switch until it is unprotected.
    selectTarget(ed, QStringLiteral("保护APC"));
    // A selection inside the protected table reports that table's FieldName.
    QCOMPARE(ed.GetCurrentObjectName(), QStringLiteral("表格2"));
    QVERIFY(!ed.SetCellLock(true));
    // Lifting protection by name returns 1. With an empty name nothing is selected by name and the
    // call returns 0.
    QCOMPARE(ed.SetObjectProtection(ed.GetCurrentObjectName(), 0), 1);
    typeKeys(ed.textEdit(), QStringLiteral("写"));
    QVERIFY(ed.GetSheetText().contains(QStringLiteral("保护A写C")));
    QCOMPARE(ed.SetObjectProtection(QString(), 1), 0);  // no object selected: nothing
  }
};

QTEST_MAIN(TstDocumentProtection)
#include "tst_document_protection.moc"
