/*
 * Fills a wb::Document with one instance of each stored feature, and offers small helpers for the
 * codec tests. buildRichDocument edits the body, header and footer through QTextCursor and sets
 * the label, page and flags directly. richBytes encodes that document, and the round-trip,
 * truncation and byte-flip tests start from those bytes. firstTable, firstTextBox, cellText and
 * frameText read a decoded document back, while pngBytes and revisionFormat make picture data and
 * formats that both building and checking compare against.
 */
#pragma once
// A document that holds every feature the codec keeps, and small helpers.

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include "platform/document/document.h"

namespace wbtest {

// Types text as key presses (QTest::keyClicks takes only ASCII).
inline void typeKeys(QWidget* w, const QString& text) {
  // Each QChar goes out as its own synchronous key press, with that character as event text and
  // key code 0, and no release is sent. A character outside the Basic Multilingual Plane therefore
  // arrives as two presses, one per UTF-16 half.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
  }
}

// Encodes a single-colour ARGB32 image as PNG in memory; tests compare stored picture bytes
// against a second call with the same colour and size.
inline QByteArray pngBytes(const QColor& color, const QSize& size = QSize(16, 8)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A character format carrying only the three revision properties; the time is kept as the string
// given.
inline QTextCharFormat revisionFormat(int kind, const QString& author, const QString& time) {
  QTextCharFormat f;
  f.setProperty(wb::docprop::RevisionKind, kind);
  f.setProperty(wb::docprop::RevisionAuthor, author);
  f.setProperty(wb::docprop::RevisionTime, time);
  return f;
}

// Body: formatted text with a placeholder and revisions; a protected 3 × 3 table with a
// merged cell, a locked named cell (XM), per-side borders and two paragraphs in a cell;
// a picture; a named text box (XM as well); header on two lines; footer with a page
// number field; B5 landscape page; a sheet label; both flags.
inline void buildRichDocument(wb::Document& d) {
  using namespace wb;
  d.sheetName = QStringLiteral("当前病历： 入院记录");
  // The first two values, 1850 × 2670, are the B5 size the blank-document test expects.
  d.page = PageSetup{1850, 2670, 150, 200, 120, 180, true};
  d.readOnly = true;
  d.trackRevisions = true;

  // A cursor on the empty body sits in its first block, so setBlockFormat formats the first
  // paragraph instead of adding one.
  QTextCursor c(d.body());
  QTextBlockFormat justified;
  justified.setAlignment(Qt::AlignJustify);
  justified.setProperty(docprop::Distributed, true);
  justified.setLeftMargin(12);
  justified.setTextIndent(24);
  justified.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  c.setBlockFormat(justified);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setFontFamilies({QStringLiteral("AR PL UMing CN")});
  bold.setFontPointSize(14);
  bold.setForeground(QColor(0xFF, 0, 0));
  // Each insertText with a different format starts a new fragment, so label, placeholder, both
  // revisions and superscript stay separate runs.
  c.insertText(QStringLiteral("姓名："), bold);
  c.insertText(QStringLiteral("{姓名}"), QTextCharFormat());
  c.insertText(QStringLiteral("新增"), revisionFormat(RevisionInsert, QStringLiteral("张医生"),
                                                      QStringLiteral("2026-01-02T03:04:05")));
  c.insertText(QStringLiteral("删去"), revisionFormat(RevisionDelete, QStringLiteral("李医生"),
                                                      QStringLiteral("2026-01-03T04:05:06")));
  QTextCharFormat sup;
  sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  c.insertText(QStringLiteral("2"), sup);
  // U+2028 breaks the line inside the block, so the first paragraph's text goes on through it
  // instead of a new block starting.
  c.insertText(QString(QChar(0x2028)) + QStringLiteral("第二行"), QTextCharFormat());

  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  c.insertBlock(centred);
  QTextTableFormat tf;
  tf.setBorder(1);
  tf.setCellPadding(3);
  tf.setCellSpacing(0);
  tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 30),
                                QTextLength(QTextLength::PercentageLength, 30),
                                QTextLength(QTextLength::PercentageLength, 40)});
  tf.setProperty(docprop::ObjectKind, int(ObjectTable));
  tf.setProperty(docprop::FieldName, QStringLiteral("表格1"));
  tf.setProperty(docprop::Protected, true);
  // insertTable leaves the cursor at the start of the first cell, which is why c is rebuilt below
  // before more body text.
  QTextTable* t = c.insertTable(3, 3, tf);
  // Row 0, column 0, one row by two columns: cell (0,0) now spans columns 0 and 1, so the test
  // expects columnSpan 2.
  t->mergeCells(0, 0, 1, 2);
  t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("合并的单元格"));
  QTextTableCell xm = t->cellAt(1, 1);
  // Starts from the cell's current format so only the properties set below change; the copy counts
  // only once written back with setFormat.
  QTextTableCellFormat xmf = xm.format().toTableCellFormat();
  xmf.setProperty(docprop::FieldName, QStringLiteral("XM"));
  xmf.setProperty(docprop::Locked, true);
  xmf.setTopBorder(2);
  xmf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
  xmf.setLeftBorderBrush(QColor(0, 0, 0xFF));
  xmf.setBackground(QColor(0xEE, 0xEE, 0xEE));
  xm.setFormat(xmf);
  xm.firstCursorPosition().insertText(QStringLiteral("旧名"));
  QTextCursor two = t->cellAt(2, 2).firstCursorPosition();
  two.insertText(QStringLiteral("一"));
  // A second paragraph in the cell; cellText later returns the two joined by U+2029.
  two.insertBlock();
  two.insertText(QStringLiteral("二"));

  c = QTextCursor(d.body());
  c.movePosition(QTextCursor::End);
  c.insertText(QStringLiteral("图片："));
  QTextImageFormat img;
  img.setName(d.addImage(pngBytes(Qt::green)));
  img.setWidth(32);
  img.setHeight(16);
  c.insertImage(img);
  QTextFrameFormat box;
  box.setBorder(1);
  box.setPadding(4);
  box.setProperty(docprop::ObjectKind, int(ObjectTextBox));
  box.setProperty(docprop::FieldName, QStringLiteral("XM"));
  // insertFrame moves the cursor inside the new frame, so the body cursor is rebuilt again after
  // filling it.
  QTextFrame* frame = c.insertFrame(box);
  frame->firstCursorPosition().insertText(QStringLiteral("框内"));
  c = QTextCursor(d.body());
  c.movePosition(QTextCursor::End);
  c.insertText(QStringLiteral("结尾 {T} {t}"));

  QTextCursor h(d.header());
  QTextBlockFormat hc;
  hc.setAlignment(Qt::AlignHCenter);
  h.setBlockFormat(hc);
  h.insertText(QStringLiteral("某医院病历续页"));
  h.insertBlock(hc);
  h.insertText(QStringLiteral("姓名：{姓名}"));

  QTextCursor f(d.footer());
  f.setBlockFormat(hc);
  f.insertText(QStringLiteral("第"));
  QTextCharFormat field;
  // Only the run "1" carries the field kind; a footer cursor at position 2 reads the format of the
  // character before it and so sees the field.
  field.setProperty(docprop::FieldKind, int(FieldPageNumber));
  f.insertText(QStringLiteral("1"), field);
  f.insertText(QStringLiteral("页"));
}

inline QByteArray richBytes() {
  wb::Document d;
  buildRichDocument(d);
  return d.toBytes();
}

// Returns the first frame in allFrames order that is a QTextTable, or nullptr when there is none.
inline QTextTable* firstTable(QTextDocument* doc) {
  for (QTextFrame* f : wb::allFrames(doc->rootFrame())) {
    if (auto* t = qobject_cast<QTextTable*>(f)) return t;
  }
  return nullptr;
}

// Text boxes are told apart by the ObjectKind property of the frame format, not by frame class.
inline QTextFrame* firstTextBox(QTextDocument* doc) {
  for (QTextFrame* f : wb::allFrames(doc->rootFrame())) {
    if (f->frameFormat().intProperty(wb::docprop::ObjectKind) == wb::ObjectTextBox) return f;
  }
  return nullptr;
}

// Selects from the cell's first to its last cursor position; selectedText reports paragraph breaks
// inside as U+2029.
inline QString cellText(QTextTable* t, int row, int column) {
  const QTextTableCell cell = t->cellAt(row, column);
  QTextCursor c = cell.firstCursorPosition();
  c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c.selectedText();
}

inline QString frameText(QTextFrame* f) {
  QTextCursor c = f->firstCursorPosition();
  c.setPosition(f->lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c.selectedText();
}

}  // namespace wbtest
