// Tables, text boxes, pictures, names, locks and the table pencil and eraser.
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextTable>

#include "fixtures.h"
#include "platform/document/document.h"
#include "platform/document/document_dialogs.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;
using namespace wbtest;

namespace {

QTextTable* insertTable(ScriptedDialogs& seam, DocumentEditor& ed, int rows, int columns) {
  seam.modal(QStringLiteral("TableSizeDialog"), [=](QDialog* d) {
    auto* t = qobject_cast<TableSizeDialog*>(d);
    t->rows->setValue(rows);
    t->columns->setValue(columns);
    d->accept();
  });
  if (!ed.InsertDocumentObject(21)) return nullptr;
  return ed.textEdit()->textCursor().currentTable();
}

void caretInCell(DocumentEditor& ed, QTextTable* t, int row, int column) {
  ed.textEdit()->setTextCursor(t->cellAt(row, column).firstCursorPosition());
}

// The middle of a cell, in the body's viewport coordinates.
QPoint cellPoint(DocumentEditor& ed, QTextTable* t, int row, int column, int dx = 0) {
  const QRect r = ed.textEdit()->cursorRect(t->cellAt(row, column).firstCursorPosition());
  return r.center() + QPoint(4 + dx, 0);
}

}  // namespace

class TstDocumentTables : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void newObjectsGetDefaultNames() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QTextTable* t = insertTable(seam, ed, 3, 4);
    QVERIFY(t);
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 4);
    QCOMPARE(ed.GetCurrentObjectName(), QStringLiteral("表格1"));
    QTextCursor end(ed.document()->body());
    end.movePosition(QTextCursor::End);
    ed.textEdit()->setTextCursor(end);
    QVERIFY(insertTable(seam, ed, 1, 1));
    QCOMPARE(ed.GetCurrentObjectName(), QStringLiteral("表格2"));
    end.movePosition(QTextCursor::End);
    ed.textEdit()->setTextCursor(end);
    QVERIFY(ed.InsertDocumentObject(23));
    QCOMPARE(ed.GetCurrentObjectName(), QStringLiteral("文本框1"));
    typeKeys(ed.textEdit(), QStringLiteral("框"));
    // Cancelling the size dialog inserts nothing.
    seam.modal(QStringLiteral("TableSizeDialog"), [](QDialog* d) { d->reject(); });
    QVERIFY(!ed.InsertDocumentObject(21));
    QVERIFY(!ed.InsertDocumentObject(99));
    QVERIFY(seam.failures().isEmpty());
    QCOMPARE(seam.pending(), 0);
  }

  void propertiesDialogNamesLocksAndProtects() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QTextTable* t = insertTable(seam, ed, 2, 2);
    caretInCell(ed, t, 1, 1);
    seam.modal(QStringLiteral("ObjectPropertiesDialog"), [](QDialog* d) {
      auto* p = qobject_cast<ObjectPropertiesDialog*>(d);
      QVERIFY(p->cellName->isEnabled());
      QVERIFY(!p->textBoxName->isEnabled());
      QCOMPARE(p->tableName->text(), QStringLiteral("表格1"));
      p->cellName->setText(QStringLiteral("XM"));
      p->cellLocked->setChecked(true);
      d->accept();
    });
    QTest::keyClick(ed.textEdit(), Qt::Key_O, Qt::ControlModifier);  // Ctrl+O
    QCOMPARE(seam.pending(), 0);
    const QTextCharFormat cf = t->cellAt(1, 1).format();
    QCOMPARE(cf.stringProperty(docprop::FieldName), QStringLiteral("XM"));
    QVERIFY(cf.boolProperty(docprop::Locked));
    QVERIFY(ed.IsDocumentModified());
    // The lock holds against typing; the fill writes through it.
    typeKeys(ed.textEdit(), QStringLiteral("字"));
    QCOMPARE(cellText(t, 1, 1), QString());
    QCOMPARE(ed.ReplaceTableText(QStringLiteral("XM"), QStringLiteral("王小明")), 1);
    QCOMPARE(cellText(t, 1, 1), QStringLiteral("王小明"));
    // Protecting the table through the same dialog (the toolbar's 文本菜单).
    caretInCell(ed, t, 0, 0);
    seam.modal(QStringLiteral("ObjectPropertiesDialog"), [](QDialog* d) {
      auto* p = qobject_cast<ObjectPropertiesDialog*>(d);
      p->tableName->setText(QStringLiteral("生命体征"));
      p->tableProtected->setChecked(true);
      d->accept();
    });
    ed.RunTextFrameCommand();
    QCOMPARE(ed.GetCurrentObjectName(), QStringLiteral("生命体征"));
    typeKeys(ed.textEdit(), QStringLiteral("字"));
    QCOMPARE(cellText(t, 0, 0), QString());
    // Cancel changes nothing.
    const QByteArray before = ed.GetDocumentBytes();
    seam.modal(QStringLiteral("ObjectPropertiesDialog"), [](QDialog* d) {
      qobject_cast<ObjectPropertiesDialog*>(d)->tableProtected->setChecked(false);
      d->reject();
    });
    ed.RunTextFrameCommand();
    QCOMPARE(ed.GetDocumentBytes(), before);
    QVERIFY(seam.failures().isEmpty());
  }

  void textBoxProperties() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QVERIFY(ed.InsertDocumentObject(23));
    seam.modal(QStringLiteral("ObjectPropertiesDialog"), [](QDialog* d) {
      auto* p = qobject_cast<ObjectPropertiesDialog*>(d);
      QVERIFY(!p->cellName->isEnabled());
      QCOMPARE(p->textBoxName->text(), QStringLiteral("文本框1"));
      p->textBoxName->setText(QStringLiteral("采集时间"));
      d->accept();
    });
    ed.RunTextFrameCommand();
    QCOMPARE(ed.ReplaceTableText(QStringLiteral("采集时间"), QStringLiteral("2026年3月5日8时")), 1);
    QCOMPARE(frameText(firstTextBox(ed.document()->body())), QStringLiteral("2026年3月5日8时"));
    QCOMPARE(ed.SetObjectProtection(QStringLiteral("采集时间"), 1), 1);
    typeKeys(ed.textEdit(), QStringLiteral("字"));
    QCOMPARE(frameText(firstTextBox(ed.document()->body())), QStringLiteral("2026年3月5日8时"));
  }

  void mergeDeleteAndLockCells() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QTextTable* t = insertTable(seam, ed, 3, 3);
    // Lock a block of cells through a cell selection, then unlock one.
    QTextCursor sel = t->cellAt(0, 0).firstCursorPosition();
    sel.setPosition(t->cellAt(1, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(sel);
    QVERIFY(ed.SetCellLock(true));
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) QVERIFY(t->cellAt(r, c).format().boolProperty(docprop::Locked));
    }
    QVERIFY(!t->cellAt(2, 2).format().boolProperty(docprop::Locked));
    QVERIFY(!ed.MergeTableCells());  // locked cells are not merged
    caretInCell(ed, t, 0, 0);
    QVERIFY(!ed.DeleteTableRow());
    QVERIFY(!ed.DeleteTableColumn());
    QVERIFY(ed.SetCellLock(false));
    QVERIFY(!t->cellAt(0, 0).format().boolProperty(docprop::Locked));

    sel = t->cellAt(2, 0).firstCursorPosition();
    sel.setPosition(t->cellAt(2, 2).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(sel);
    QVERIFY(ed.MergeTableCells());
    QCOMPARE(t->cellAt(2, 0).columnSpan(), 3);
    caretInCell(ed, t, 2, 0);
    QVERIFY(ed.DeleteTableRow());
    QCOMPARE(t->rows(), 2);
    caretInCell(ed, t, 1, 2);
    QVERIFY(ed.DeleteTableColumn());
    QCOMPARE(t->columns(), 2);
    // Outside a table these do nothing.
    ed.textEdit()->setTextCursor(QTextCursor(ed.document()->body()));
    QVERIFY(!ed.DeleteTableRow());
    QVERIFY(!ed.MergeTableCells());
    QVERIFY(!ed.SetCellLock(true));
  }

  void pencilSplitsAndEraserMerges() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.resize(900, 600);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    ed.StartBlankDocument();
    QTextTable* t = insertTable(seam, ed, 2, 2);
    QWidget* vp = ed.textEdit()->viewport();
    ed.StartTableDrawing();
    QCOMPARE(ed.tableMode(), DocumentEditor::TableMode::Draw);
    // A drag across cell (0,0) adds a row under it; the other cell of the row spans both.
    QTest::mousePress(vp, Qt::LeftButton, {}, cellPoint(ed, t, 0, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, cellPoint(ed, t, 0, 0, 60));
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->cellAt(0, 1).rowSpan(), 2);
    QCOMPARE(t->cellAt(1, 0).rowSpan(), 1);
    // A drag down cell (2,1) adds a column beside it.
    const QPoint top = cellPoint(ed, t, 2, 1);
    QTest::mousePress(vp, Qt::LeftButton, {}, top);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, top + QPoint(0, 6));
    QCOMPARE(t->columns(), 3);
    QCOMPARE(t->cellAt(2, 1).columnSpan(), 1);
    QCOMPARE(t->cellAt(2, 0).columnSpan(), 1);
    QCOMPARE(t->cellAt(0, 1).columnSpan(), 2);
    // Typing is not what a click does in the mode; Escape leaves it.
    QTest::keyClick(ed.textEdit(), Qt::Key_Escape);
    QCOMPARE(ed.tableMode(), DocumentEditor::TableMode::None);

    // The eraser: a click on the line between (2,1) and (2,2) merges them.
    ed.StartTableLineErasing();
    QCOMPARE(ed.tableMode(), DocumentEditor::TableMode::Erase);
    const QRect a = ed.textEdit()->cursorRect(t->cellAt(2, 2).firstCursorPosition());
    const QPoint line(a.left() - 4, a.center().y());
    QVERIFY(ed.EraseTableLine(line));
    QCOMPARE(t->cellAt(2, 1).columnSpan(), 2);
    ed.LeaveTableMode();
    QVERIFY(seam.failures().isEmpty());
  }

  void tabMovesBetweenCells() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QTextTable* t = insertTable(seam, ed, 2, 2);
    QVERIFY(t);
    caretInCell(ed, t, 0, 1);
    const QByteArray before = ed.GetDocumentBytes();
    auto cellOfCaret = [&] {
      const QTextTableCell c = t->cellAt(ed.textEdit()->textCursor());
      return QPair<int, int>(c.row(), c.column());
    };
    QTest::keyClick(ed.textEdit(), Qt::Key_Tab);
    QCOMPARE(cellOfCaret(), qMakePair(1, 0));  // the row's end leads to the next row
    QTest::keyClick(ed.textEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(cellOfCaret(), qMakePair(0, 1));
    caretInCell(ed, t, 1, 1);
    QTest::keyClick(ed.textEdit(), Qt::Key_Tab);  // the last cell stays
    QCOMPARE(cellOfCaret(), qMakePair(1, 1));
    QCOMPARE(ed.GetDocumentBytes(), before);  // moving types nothing
    // Outside a table Tab still types a tab.
    ed.textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(ed.textEdit(), Qt::Key_Tab);
    QVERIFY(ed.GetSheetText().contains(QLatin1Char('\t')));
    QVERIFY(seam.failures().isEmpty());
  }

  void picturesAreEmbedded() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("chart.png"));
    {
      QFile f(good);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(pngBytes(Qt::blue, QSize(40, 20)));
    }
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    {
      QFile f(bad);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("not a picture");
    }
    seam.chooseFile(QStringLiteral("open"), good);
    QVERIFY(ed.InsertDocumentObject(11));
    QCOMPARE(ed.document()->images().size(), 1);
    QFile::remove(good);  // the document keeps its own copy
    DocumentEditor other;
    QVERIFY(other.LoadDocumentBytes(ed.GetDocumentBytes()));
    QCOMPARE(other.document()->images().begin().value(), pngBytes(Qt::blue, QSize(40, 20)));
    seam.chooseFile(QStringLiteral("open"), bad);
    seam.message(QMessageBox::Ok);
    QVERIFY(!ed.InsertDocumentObject(11));
    QVERIFY(seam.texts().last().contains(QStringLiteral("无法读取图片文件")));
    seam.chooseFile(QStringLiteral("open"), QString());  // cancelled
    QVERIFY(!ed.InsertDocumentObject(11));
    QCOMPARE(seam.pending(), 0);
    QVERIFY(seam.failures().isEmpty());
  }
};

QTEST_MAIN(TstDocumentTables)
#include "tst_document_tables.moc"
