// Speed of the word-processing unit on a large record document: 200 pages of mixed
// text, 20 tables, 30 pictures (about 5 MB of bytes). Run on a release build:
//   QT_QPA_PLATFORM=offscreen bench/bench_document
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextTable>
#include <QTextStream>

#include <algorithm>

#include "bench/fixture/ward_fixture.h"
#include "platform/document/document.h"

using namespace wb;

namespace {

// About 40 paragraphs a page of 40 to 60 characters.
QByteArray bigDocument() {
  // Builds the test document in memory and returns its encoded bytes, so each timed round in main
  // starts from the same input and the building itself is never timed.
  Document d;
  QTextCursor c(d.body());
  const QString words = QStringLiteral(
      "患者主诉发热三天伴咳嗽咳痰体温最高三十八点五度查体神清精神可双肺呼吸音粗未闻及干湿性啰音心率"
      "八十次每分律齐");
  // A fixed seed makes every run produce the same paragraphs, so byte sizes and timings can be
  // compared between runs.
  QRandomGenerator rng(7);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  int field = 0;
  for (int page = 0; page < 200; ++page) {
    for (int p = 0; p < 40; ++p) {
      c.insertBlock();
      // `from` is 0–19 and the head slice is 0–29 characters long, so paragraph lengths vary. For
      // example, from = 5 and a head of 10 give the string minus its first 5 characters, then its
      // first 10, then the 5-character " {T} ".
      const int from = int(rng.bounded(20));
      // The number goes in bold, and the text after it is given an empty format so the bold does
      // not carry over into it.
      c.insertText(QStringLiteral("%1、").arg(p + 1), bold);
      c.insertText(words.mid(from) + words.left(int(rng.bounded(30))) + QStringLiteral(" {T} "),
                   QTextCharFormat());
    }
    // page % 10 == 5 is true on pages 5, 15, …, 195, which gives 20 tables. Row 1, columns 0–2 of
    // each table are named, so the names run from F0 to F59. These are the 60 names the fill loop
    // in main asks for.
    if (page % 10 == 5) {  // 20 tables of 4 × 4 with three named cells each
      QTextTableFormat tf;
      tf.setBorder(1);
      tf.setProperty(docprop::ObjectKind, int(ObjectTable));
      QTextTable* t = c.insertTable(4, 4, tf);
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
          QTextTableCell cell = t->cellAt(r, col);
          if (r == 1 && col < 3) {
            QTextCharFormat cf = cell.format();
            cf.setProperty(docprop::FieldName, QStringLiteral("F%1").arg(field++));
            cf.setProperty(docprop::Locked, true);
            cell.setFormat(cf);
          }
          cell.firstCursorPosition().insertText(QStringLiteral("格%1").arg(r * 4 + col));
        }
      }
      // After insertTable the cursor is inside the table. Moving to End makes the next blocks go
      // after the table instead of into a cell.
      c.movePosition(QTextCursor::End);
    }
    // page % 7 == 3 matches pages 3, 10, …, 199, which is 29 pictures. The loop below adds the
    // 30th.
    if (page % 7 == 3 && d.images().size() < 30) {
      QTextImageFormat img;
      img.setName(d.addImage(wbfixture::noisePicture(page, 220)));
      img.setWidth(120);
      img.setHeight(120);
      c.insertBlock();
      c.insertImage(img);
    }
  }
  // Tops the document up to exactly 30 pictures. The seeds start at 1000, so they stay clear of
  // the page numbers 0–199 used above.
  while (d.images().size() < 30) {
    QTextImageFormat img;
    img.setName(d.addImage(wbfixture::noisePicture(1000 + int(d.images().size()), 220)));
    c.insertImage(img);
  }
  return d.toBytes();
}

// Converts nanoseconds to fractional milliseconds, so sub-millisecond times are not rounded away.
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTextStream out(stdout);
  const QByteArray bytes = bigDocument();
  out << "document: " << bytes.size() / 1024 << " KiB\n";

  DocumentEditor ed;
  ed.resize(1000, 800);
  ed.show();
  app.processEvents();

  QList<double> decode, load, save, fill, fillSettled, fillText, key;
  for (int round = 0; round < 5; ++round) {
    QElapsedTimer t;
    t.start();
    {
      Document alone;
      alone.fromBytes(bytes);
      decode << ms(t);
    }
    app.processEvents();
    t.restart();
    ed.LoadDocumentBytes(bytes);
    // Grabbing the viewport forces a paint, so the load figure covers the first page drawn and not
    // only the parse.
    ed.textEdit()->viewport()->grab();  // the first page, painted
    load << ms(t);
    app.processEvents();

    t.restart();
    const QByteArray again = ed.GetDocumentBytes();
    save << ms(t);
    // Only the sizes are compared. Equal sizes do not prove the bytes are equal.
    if (again.size() != bytes.size()) out << "warning: bytes differ in size\n";

    t.restart();
    int n = 0;
    // Each name F0–F59 exists once, so the sum of hits should come to exactly 60.
    for (int i = 0; i < 60; ++i)
      n += ed.ReplaceTableText(QStringLiteral("F%1").arg(i), QStringLiteral("值%1").arg(i));
    fill << ms(t);
    // Both figures are measured from the same start. `fill` stops before the event loop runs;
    // `fillSettled` also includes the layout that processEvents triggers.
    app.processEvents();  // the event ends: the filled cells are laid out
    fillSettled << ms(t);
    if (n != 60) out << "warning: fill found " << n << "\n";

    t.restart();
    for (int i = 0; i < 60; ++i)
      ed.ReplaceDocumentText(QStringLiteral("{P%1}").arg(i), QStringLiteral("x"), true);
    fillText << ms(t);

    ed.SetRevisionMarking(true);
    QTextCursor c(ed.document()->body());
    // Position 20000 lies well inside the body. Keystrokes therefore land in the middle of a long
    // document, with revision marking on.
    c.setPosition(20000);
    ed.textEdit()->setTextCursor(c);
    ed.textEdit()->ensureCursorVisible();
    app.processEvents();
    for (int i = 0; i < 20; ++i) {
      t.restart();
      // The event has key code 0 and carries only text, so the edit inserts that text. repaint()
      // paints synchronously, so each sample covers both the insert and the paint.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("字"));
      QApplication::sendEvent(ed.textEdit(), &press);
      ed.textEdit()->viewport()->repaint();
      key << ms(t);
    }
    ed.SetRevisionMarking(false);
  }
  // Takes the list by value and sorts the copy, then reads index size/2. With 5 rounds that is
  // index 2, the middle value. With the 100 keystroke samples it is index 50.
  auto median = [](QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
  };
  out << "decoding alone:              " << median(decode) << " ms\n";
  out << "bytes -> first page painted: " << median(load) << " ms (target < 300)\n";
  out << "editor -> bytes:             " << median(save) << " ms (target < 150)\n";
  out << "fill of 60 cell names:       " << median(fill) << " ms (target < 50)\n";
  out << "  with the layout after it:  " << median(fillSettled)
      << " ms (names spread over 200 pages)\n";
  out << "60 text placeholders:        " << median(fillText) << " ms\n";
  out << "keystroke, revisions on:     " << median(key) << " ms (target < 16)\n";
  return 0;
}
