/*
 * Qt Test suite for Document's byte codec: round trips of a rich document, UTF-8 text storage,
 * placement of nested frames, pruning of unused pictures, flags and blank base documents. The
 * Bytes builder writes the stored format by hand, little-endian, so malformed inputs can be built
 * field by field, and withBody wraps a hand-written body in a complete document. outline gives a
 * structural listing that is compared before and after a round trip. Refusal tests check the exact
 * error text and, through verifyEmpty, that a failed load leaves the document empty with default
 * settings. Truncation and random byte flips must end in refusal or a document that encodes again.
 */
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>

#include "fixtures.h"
#include "platform/document/document.h"
#include "schema/blanks.h"

using namespace wb;
using namespace wbtest;

namespace {

// Writes the stored format by hand, so that hostile inputs can be made exactly.
struct Bytes {
  QByteArray b;
  Bytes& u8(quint8 v) {
    b.append(char(v));
    return *this;
  }
  // Values are appended low byte first: u16(0x0102) adds 02, then 01.
  Bytes& u16(quint16 v) { return u8(v & 0xff).u8(v >> 8); }
  Bytes& u32(quint32 v) {
    for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xff);
    return *this;
  }
  Bytes& i32(qint32 v) { return u32(quint32(v)); }
  // A string is a u32 byte count followed by the raw bytes with no terminator; str("ab") gives 02
  // 00 00 00 61 62.
  Bytes& str(const QByteArray& s) {
    u32(quint32(s.size()));
    b.append(s);
    return *this;
  }
  // The flags byte holds 1 for read-only and 2 for revision marking.
  Bytes& head(quint16 version = 1, quint8 flags = 0, const PageSetup& p = PageSetup()) {
    // Magic, version, label string, flags byte, the six page values as i32, then a final zero
    // byte.
    b.append("WBDOC", 5);
    u16(version).str("label").u8(flags);
    i32(p.paperWidth).i32(p.paperHeight);
    return i32(p.marginLeft).i32(p.marginTop).i32(p.marginRight).i32(p.marginBottom).u8(0);
  }
  // Opens a part with its marker and zero properties; the caller writes the child count next.
  Bytes& part() { return u32(0x50415254).u32(0); }  // root frame without properties
  Bytes& emptyPart() { return part().u32(0); }
  // One paragraph: element kind 1, two empty property lists, a count of one fragment, its text,
  // and that fragment's empty property list. The hostile rows alter single counts in this same
  // layout.
  Bytes& block(const QByteArray& text) { return u8(1).u32(0).u32(0).u32(1).str(text).u32(0); }
  Bytes& trailer() { return u32(0x454E4421); }
};

// The callback must write the body's child count and children; around it come a version 1 head, no
// pictures, the body part's opening, two empty parts and the trailer.
QByteArray withBody(const std::function<void(Bytes&)>& body, quint8 flags = 0,
                    const PageSetup& page = PageSetup()) {
  Bytes b;
  b.head(1, flags, page).u32(0);  // no pictures
  b.part();
  body(b);
  b.emptyPart().emptyPart().trailer();
  return b.b;
}

// The tables, text boxes and paragraphs of a part as Qt's own frame walk sees
// them, one line each, indented by depth.
void outline(QTextFrame::iterator it, int depth, QStringList* out) {
  const QString indent(depth * 2, QLatin1Char(' '));
  for (; !it.atEnd(); ++it) {
    if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
      *out << indent + QStringLiteral("table %1x%2").arg(t->rows()).arg(t->columns());
      for (int r = 0; r < t->rows(); ++r) {
        for (int c = 0; c < t->columns(); ++c) {
          const QTextTableCell cell = t->cellAt(r, c);
          // cellAt on a position covered by a merged cell returns that merged cell, whose origin
          // differs, so each merged cell is listed once. In a 2 × 2 table with row 1 merged, (1,1)
          // reports column 0 and is skipped.
          if (cell.row() != r || cell.column() != c) continue;
          *out << indent + QStringLiteral(" cell %1,%2 span %3x%4")
                               .arg(r)
                               .arg(c)
                               .arg(cell.rowSpan())
                               .arg(cell.columnSpan());
          outline(cell.begin(), depth + 1, out);
        }
      }
    } else if (QTextFrame* f = it.currentFrame()) {
      *out << indent + QStringLiteral("box");
      outline(f->begin(), depth + 1, out);
    } else {
      *out << indent + QStringLiteral("| ") + it.currentBlock().text();
    }
  }
}

// Starting at the root frame makes the outline cover the whole part at depth 0.
QStringList outline(const QTextDocument* doc) {
  QStringList out;
  outline(doc->rootFrame()->begin(), 0, &out);
  return out;
}

// A bordered frame marked as a text box through ObjectKind, which is what firstTextBox looks for.
QTextFrameFormat textBoxFormat() {
  QTextFrameFormat box;
  box.setBorder(1);
  box.setProperty(docprop::ObjectKind, int(ObjectTextBox));
  return box;
}

// The string as the codec stores it, length first, so a search of encoded bytes matches only a
// whole stored run.
QByteArray storedText(const QByteArray& utf8) {
  Bytes b;
  b.str(utf8);
  return b.b;
}

// A failed load must leave everything at defaults: empty parts, default label and page, writable,
// no pictures.
void verifyEmpty(const Document& d) {
  QVERIFY(d.body()->isEmpty());
  QVERIFY(d.header()->isEmpty());
  QVERIFY(d.footer()->isEmpty());
  QCOMPARE(d.sheetName, Document::defaultSheetName());
  QCOMPARE(d.page, PageSetup());
  QVERIFY(!d.readOnly);
  QVERIFY(d.images().isEmpty());
}

}  // namespace

// Qt Test runs each private slot as a test function; a slot ending in _data supplies the rows for
// the test of the same name.
class TstDocumentCodec : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A document keeps no address of a file or of the web, however it came by one:
  // links, background pictures, titles and pictures named by an address are left
  // behind by the codec, so stored records and files are clean.
  void noAddressIsStored() {
    Document d;
    QTextCursor c(d.body());
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("http://example.com/x"));
    link.setToolTip(QStringLiteral("file:///etc/tip"));
    c.insertText(QStringLiteral("链接"), link);
    QTextImageFormat outside;
    // A picture named by a path rather than taken from the store; after the round trip only the
    // stored picture remains as an image fragment.
    outside.setName(QStringLiteral("file:///etc/pic.png"));
    c.insertImage(outside);
    QTextImageFormat own;
    own.setName(d.addImage(pngBytes(Qt::red)));
    own.setProperty(QTextFormat::ImageAltText, QStringLiteral("http://example.com/alt"));
    c.insertImage(own);
    QTextTable* t = c.insertTable(1, 1);
    QTextCharFormat cell = t->cellAt(0, 0).format();
    cell.setProperty(QTextFormat::BackgroundImageUrl, QStringLiteral("http://example.com/c.png"));
    t->cellAt(0, 0).setFormat(cell);
    Document back;
    // One round trip drops the addresses, and a second encoding of the result is what the raw byte
    // search runs over.
    QVERIFY(back.fromBytes(d.toBytes()));
    const QByteArray stored = back.toBytes();
    for (const char* address : {"http", "file:", "example.com"})
      QVERIFY2(!stored.contains(address), address);
    QCOMPARE(back.images().size(), 1);
    int pictures = 0;
    for (QTextBlock b = back.body()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        pictures += it.fragment().charFormat().isImageFormat();
    QCOMPARE(pictures, 1);
    QVERIFY(back.body()->toPlainText().startsWith(QStringLiteral("链接")));
  }

  void roundTripKeepsEveryFeature() {
    const QByteArray bytes = richBytes();
    Document d;
    QString error;
    QVERIFY2(d.fromBytes(bytes, &error), qPrintable(error));
    // Re-encoding gives the same bytes: every format property, every block and cell came back.
    const QByteArray again = d.toBytes();
    // diff counts matching leading bytes; the message shows 80 bytes in hex from 40 before it in
    // each, so diff 100 shows bytes 60 to 139.
    int diff = 0;
    while (diff < qMin(again.size(), bytes.size()) && again[diff] == bytes[diff]) ++diff;
    QVERIFY2(
        again == bytes,
        qPrintable(QStringLiteral("first difference at %1 of %2/%3: %4 | %5")
                       .arg(diff)
                       .arg(bytes.size())
                       .arg(again.size())
                       .arg(QString::fromLatin1(bytes.mid(qMax(0, diff - 40), 80).toHex(' ')),
                            QString::fromLatin1(again.mid(qMax(0, diff - 40), 80).toHex(' ')))));

    QCOMPARE(d.sheetName, QStringLiteral("当前病历： 入院记录"));
    QCOMPARE(d.page, (PageSetup{1850, 2670, 150, 200, 120, 180, true}));
    QVERIFY(d.readOnly);
    QVERIFY(d.trackRevisions);
    // Loading leaves no modification flag and no undo history.
    QVERIFY(!d.body()->isModified());
    QVERIFY(!d.body()->isUndoAvailable());

    const QTextBlock first = d.body()->begin();
    QVERIFY(first.blockFormat().boolProperty(docprop::Distributed));
    QCOMPARE(first.blockFormat().lineHeight(), 150.0);
    QCOMPARE(first.text(),
             QStringLiteral("姓名：{姓名}新增删去2") + QChar(0x2028) + QStringLiteral("第二行"));
    QTextCursor c(d.body());
    // Position 2 reads the format of the character before it, the second character of the bold
    // label.
    c.setPosition(2);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(c.charFormat().fontPointSize(), 14.0);
    QCOMPARE(c.charFormat().foreground().color(), QColor(0xFF, 0, 0));
    // One past the first character of the deleted run, so the cursor reports that character's
    // format.
    c.setPosition(first.text().indexOf(QStringLiteral("删")) + 1);
    QCOMPARE(c.charFormat().intProperty(docprop::RevisionKind), int(RevisionDelete));
    QCOMPARE(c.charFormat().stringProperty(docprop::RevisionAuthor), QStringLiteral("李医生"));
    QCOMPARE(c.charFormat().stringProperty(docprop::RevisionTime),
             QStringLiteral("2026-01-03T04:05:06"));

    QTextTable* t = firstTable(d.body());
    QVERIFY(t);
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 3);
    QCOMPARE(t->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(cellText(t, 0, 0), QStringLiteral("合并的单元格"));
    QVERIFY(t->format().boolProperty(docprop::Protected));
    QCOMPARE(t->format().columnWidthConstraints().size(), 3);
    const QTextTableCellFormat xm = t->cellAt(1, 1).format().toTableCellFormat();
    QCOMPARE(xm.stringProperty(docprop::FieldName), QStringLiteral("XM"));
    QVERIFY(xm.boolProperty(docprop::Locked));
    QCOMPARE(xm.topBorder(), 2.0);
    QCOMPARE(xm.topBorderStyle(), QTextFrameFormat::BorderStyle_Dashed);
    QCOMPARE(xm.leftBorderBrush().color(), QColor(0, 0, 0xFF));
    QCOMPARE(cellText(t, 2, 2),
             QStringLiteral("一") + QChar(QChar::ParagraphSeparator) + QStringLiteral("二"));

    QTextFrame* box = firstTextBox(d.body());
    QVERIFY(box);
    QCOMPARE(frameText(box), QStringLiteral("框内"));
    QCOMPARE(box->frameFormat().stringProperty(docprop::FieldName), QStringLiteral("XM"));

    QCOMPARE(d.images().size(), 1);
    QCOMPARE(d.images().begin().value(), pngBytes(Qt::green));
    const QImage shown =
        d.body()
            ->resource(QTextDocument::ImageResource, QUrl(d.images().begin().key()))
            .value<QImage>();
    // The picture resource may come back as raw bytes or as a decoded image; either counts as
    // present.
    QVERIFY(!qvariant_cast<QByteArray>(
                 d.body()->resource(QTextDocument::ImageResource, QUrl(d.images().begin().key())))
                 .isEmpty() ||
            !shown.isNull());

    // plainTextCrLf joins the two header paragraphs with CR LF.
    QCOMPARE(plainTextCrLf(d.header()), QStringLiteral("某医院病历续页\r\n姓名：{姓名}"));
    QCOMPARE(d.header()->begin().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(plainTextCrLf(d.footer()), QStringLiteral("第1页"));
    QTextCursor fc(d.footer());
    fc.setPosition(2);
    QCOMPARE(fc.charFormat().intProperty(docprop::FieldKind), int(FieldPageNumber));
  }

  // Text is stored as the UTF-8 that QString writes, which stored records hold:
  // a surrogate without its partner in the same run of text becomes '?'.
  void textIsStoredAsUtf8_data() {
    QTest::addColumn<QStringList>("runs");  // one paragraph, plain and bold by turns
    QTest::addColumn<QList<QByteArray>>("stored");
    QTest::newRow("letters and Chinese")
        << QStringList{QStringLiteral("abc é 患者")}
        << QList<QByteArray>{"abc \xc3\xa9 \xe6\x82\xa3\xe8\x80\x85"};
    QTest::newRow("a pair") << QStringList{QString::fromUtf16(u"x\U0001F600y")}
                            << QList<QByteArray>{"x\xf0\x9f\x98\x80y"};
    QTest::newRow("a noncharacter")
        << QStringList{QStringLiteral("a") + QChar(0xFFFF)} << QList<QByteArray>{"a\xef\xbf\xbf"};
    QTest::newRow("a high half at the end")
        << QStringList{QString::fromUtf16(u"a\xD83D")} << QList<QByteArray>{"a?"};
    QTest::newRow("a high half before a letter")
        << QStringList{QString::fromUtf16(u"\xD83Dz")} << QList<QByteArray>{"?z"};
    QTest::newRow("a low half alone")
        << QStringList{QString::fromUtf16(u"b\xDE00")} << QList<QByteArray>{"b?"};
    // Each run is encoded on its own, so a pair split across two formats loses both halves, one
    // '?' per run.
    QTest::newRow("a pair split by a change of format")
        << QStringList{QString::fromUtf16(u"a\xD83D"), QString::fromUtf16(u"\xDE00"
                                                                          u"b")}
        << QList<QByteArray>{"a?", "?b"};
  }
  void textIsStoredAsUtf8() {
    QFETCH(QStringList, runs);
    QFETCH(QList<QByteArray>, stored);
    Document d;
    QTextCursor c(d.body());
    // Odd-numbered runs are bold, so neighbouring runs differ in format and stay separate
    // fragments.
    for (qsizetype i = 0; i < runs.size(); ++i) {
      QTextCharFormat f;
      if (i % 2) f.setFontWeight(QFont::Bold);
      c.insertText(runs.at(i), f);
    }
    // Confirms the document still holds the lone surrogates unchanged before encoding replaces
    // them.
    QCOMPARE(d.body()->toRawText(), runs.join(QString()));
    const QByteArray bytes = d.toBytes();
    for (const QByteArray& run : stored)
      QVERIFY2(bytes.contains(storedText(run)), run.toHex(' ').constData());
    Document back;
    QVERIFY(back.fromBytes(bytes));
    // Reloading and encoding again must give the same bytes, '?' replacements included.
    QCOMPARE(back.toBytes(), bytes);
  }

  // Tables and text boxes come back where they were, wherever a document holds
  // them: first in the document, one right after another, first in a cell,
  // after text in a cell, inside a text box.
  void framesComeBackWhereTheyWere() {
    Document d;
    QTextCursor c(d.body());
    QTextTable* first = c.insertTable(2, 2);
    // Row 1 becomes one cell spanning both columns; the text box below goes into it.
    first->mergeCells(1, 0, 1, 2);
    QTextCursor cell = first->cellAt(0, 1).firstCursorPosition();
    cell.insertText(QStringLiteral("上"));
    cell.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("内"));
    first->cellAt(0, 0).firstCursorPosition().insertTable(1, 1);
    QTextFrame* box = first->cellAt(1, 0).firstCursorPosition().insertFrame(textBoxFormat());
    QTextCursor inBox = box->firstCursorPosition();
    inBox.insertText(QStringLiteral("框"));
    inBox.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("框内"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("中"));
    c.insertTable(1, 1);
    c.movePosition(QTextCursor::End);
    c.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertFrame(textBoxFormat());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("尾"));
    const QStringList shown = outline(d.body());
    // More than 20 lines shows the nesting was really built before the outlines are compared.
    QVERIFY(shown.size() > 20);
    Document back;
    QVERIFY(back.fromBytes(d.toBytes()));
    QCOMPARE(outline(back.body()), shown);
  }

  // The pictures stored are those the text holds, wherever it holds them; one
  // whose text was deleted is left behind.
  void picturesStoredAreThoseTheTextHolds_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("kept");
    QTest::newRow("body") << QStringLiteral("body") << true;
    QTest::newRow("table cell") << QStringLiteral("cell") << true;
    QTest::newRow("text box") << QStringLiteral("box") << true;
    QTest::newRow("header") << QStringLiteral("header") << true;
    QTest::newRow("deleted from the text") << QStringLiteral("deleted") << false;
  }
  void picturesStoredAreThoseTheTextHolds() {
    QFETCH(QString, where);
    QFETCH(bool, kept);
    Document d;
    QTextCursor c(where == QStringLiteral("header") ? d.header() : d.body());
    c.insertText(QStringLiteral("图："));
    if (where == QStringLiteral("cell"))
      c = c.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition();
    if (where == QStringLiteral("box")) c = c.insertFrame(textBoxFormat())->firstCursorPosition();
    QTextImageFormat picture;
    picture.setName(d.addImage(pngBytes(Qt::green)));
    c.insertImage(picture);
    // Deleting the character before the cursor removes the picture just inserted, leaving its
    // bytes only in the store.
    if (where == QStringLiteral("deleted")) c.deletePreviousChar();
    QTextImageFormat other;  // a picture of the store that no text ever held
    other.setName(d.addImage(pngBytes(Qt::red)));
    // Both pictures are in the store before encoding; only those the text still holds may be
    // written.
    QCOMPARE(d.images().size(), 2);
    Document back;
    QVERIFY(back.fromBytes(d.toBytes()));
    QCOMPARE(back.images().keys(), kept ? QStringList{picture.name()} : QStringList());
    if (kept) QCOMPARE(back.images().value(picture.name()), pngBytes(Qt::green));
  }

  void blankBaseDocuments_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Sizes are in tenths of a millimetre: A4's 210 × 297 mm is 2100 × 2970.
    QTest::newRow("A4") << int(schema::Paper::A4) << 2100 << 2970;
    QTest::newRow("B5") << int(schema::Paper::B5) << 1850 << 2670;
  }
  void blankBaseDocuments() {
    QFETCH(int, paper);
    QFETCH(int, width);
    QFETCH(int, height);
    Document d;
    QVERIFY(d.fromBytes(schema::blankDocument(schema::Paper(paper))));
    QCOMPARE(d.page.paperWidth, width);
    QCOMPARE(d.page.paperHeight, height);
    QVERIFY(d.body()->isEmpty());
    QVERIFY(!d.readOnly);
  }

  // Each flag is a bit of its own in the stored bytes, and each comes back alone.
  void flagsRoundTripEachAlone_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("trackRevisions");
    QTest::newRow("neither") << 0 << false << false;
    QTest::newRow("read-only") << 1 << true << false;
    QTest::newRow("revision marking") << 2 << false << true;
  }
  void flagsRoundTripEachAlone() {
    QFETCH(int, stored);
    QFETCH(bool, readOnly);
    QFETCH(bool, trackRevisions);
    Document d;
    d.readOnly = readOnly;
    d.trackRevisions = trackRevisions;
    Document back;
    back.readOnly = back.trackRevisions = true;  // what a previous document left
    QVERIFY(back.fromBytes(d.toBytes()));
    QCOMPARE(back.readOnly, readOnly);
    QCOMPARE(back.trackRevisions, trackRevisions);
    Document hand;
    QString error;
    // The same flags written by hand as the stored byte, over a body with no children.
    QVERIFY2(hand.fromBytes(withBody([](Bytes& b) { b.u32(0); }, quint8(stored)), &error),
             qPrintable(error));
    QCOMPARE(hand.readOnly, readOnly);
    QCOMPARE(hand.trackRevisions, trackRevisions);
  }

  void hostileInputIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("不是本程序的文档数据");
    QTest::newRow("garbage") << QByteArray("not a document at all")
                             << QStringLiteral("不是本程序的文档数据");
    QTest::newRow("magic only") << QByteArray("WBDOC") << QStringLiteral("不是本程序的文档数据");
    Bytes v2;
    // Only the version differs from a well-formed empty document, and the message names the
    // version read.
    v2.head(2).u32(0).emptyPart().emptyPart().emptyPart().trailer();
    QTest::newRow("wrong version") << v2.b << QStringLiteral("文档数据的版本 2 无法读取");
    Bytes noTrailer;
    noTrailer.head().u32(0).emptyPart().emptyPart().emptyPart();
    QTest::newRow("no trailer") << noTrailer.b << QStringLiteral("文档数据不完整");
    QTest::newRow("trailing junk")
        << withBody([](Bytes& b) { b.u32(1).block("x"); }) + QByteArray("junk")
        << QStringLiteral("文档数据的结尾有多余内容");
    Bytes hugeImages;
    // The picture count has no picture data behind it and is refused as out of range.
    hugeImages.head().u32(0xFFFFFFFF);
    QTest::newRow("huge picture count") << hugeImages.b << QStringLiteral("文档数据的计数超出范围");
    Bytes hugeString;
    hugeString.b.append("WBDOC", 5);
    // The label length claims 0x7FFFFFFF bytes with none following; it is refused as incomplete,
    // so string lengths are checked against the bytes left.
    hugeString.u16(1).u32(0x7FFFFFFF);
    QTest::newRow("huge label length") << hugeString.b << QStringLiteral("文档数据不完整");
    // The child count is far beyond the one block that follows.
    QTest::newRow("huge child count") << withBody([](Bytes& b) { b.u32(0xFFFFFFF0).block("x"); })
                                      << QStringLiteral("文档数据的计数超出范围");
    QTest::newRow("huge fragment count")
        << withBody([](Bytes& b) { b.u32(1).u8(1).u32(0).u32(0).u32(0x10000000); })
        << QStringLiteral("文档数据的计数超出范围");
    QTest::newRow("huge property count")
        << withBody([](Bytes& b) { b.u32(1).u8(1).u32(0x20000000); })
        << QStringLiteral("文档数据的计数超出范围");
    QTest::newRow("huge table") << withBody([](Bytes& b) {
      // Table element: no properties, rows and columns as i32, then a cell count.
      b.u32(1).u8(2).u32(0).i32(1000000).i32(1000000).u32(0);
    }) << QStringLiteral("文档中的表格大小无效");
    QTest::newRow("negative table")
        << withBody([](Bytes& b) { b.u32(1).u8(2).u32(0).i32(-1).i32(3).u32(0); })
        << QStringLiteral("文档中的表格大小无效");
    QTest::newRow("cell outside table") << withBody([](Bytes& b) {
      // One cell record: row, column, two span values, then two zero counts; here row 5 of a 2 × 2
      // table.
      b.u32(1).u8(2).u32(0).i32(2).i32(2).u32(1).i32(5).i32(0).i32(1).i32(1).u32(0).u32(0);
    }) << QStringLiteral("文档中的单元格位置无效");
    QTest::newRow("span outside table") << withBody([](Bytes& b) {
      b.u32(1).u8(2).u32(0).i32(2).i32(2).u32(1).i32(0).i32(0).i32(3).i32(1).u32(0).u32(0);
    }) << QStringLiteral("文档中的单元格位置无效");
    QTest::newRow("overlapping merges") << withBody([](Bytes& b) {
      // The first cell spans all of a 2 × 2 table; the second starts at (1,1), inside it.
      b.u32(1).u8(2).u32(0).i32(2).i32(2).u32(2);
      b.i32(0).i32(0).i32(2).i32(2).u32(0).u32(0);
      b.i32(1).i32(1).i32(1).i32(1).u32(0).u32(0);
    }) << QStringLiteral("文档中的合并单元格重叠");
    // 1, 2 and 3 are the paragraph, table and text box kinds used in these rows; 9 is none of
    // them.
    QTest::newRow("unknown element")
        << withBody([](Bytes& b) { b.u32(1).u8(9); }) << QStringLiteral("文档数据含未知的元素");
    // A block property list with one entry whose value kind byte is 77.
    QTest::newRow("unknown value kind")
        << withBody([](Bytes& b) { b.u32(1).u8(1).u32(1).i32(0x1000).u8(77); })
        << QStringLiteral("文档数据含未知的格式值");
    QTest::newRow("nesting too deep") << withBody([](Bytes& b) {
      b.u32(1);
      // Twenty text boxes, each with one child, the next box; the block sits at the innermost
      // level.
      for (int i = 0; i < 20; ++i) b.u8(3).u32(0).u32(1);
      b.block("x");
    }) << QStringLiteral("文档嵌套过深");
    // Each fits the row and column limits; together they pass the cell limit.
    QTest::newRow("table past the cell limit")
        << withBody([](Bytes& b) { b.u32(1).u8(2).u32(0).i32(501).i32(100).u32(0); })
        << QStringLiteral("文档中的表格大小无效");
    // Each row sets one page field just past its allowed range, leaving the rest at PageSetup
    // defaults; 50001 is one past 5 m in tenths of a millimetre.
    const struct {
      const char* name;
      int PageSetup::*field;
      int value;
    } pages[] = {{"margin left below 0", &PageSetup::marginLeft, -1},
                 {"margin top past 5 m", &PageSetup::marginTop, 50001},
                 {"margin right below 0", &PageSetup::marginRight, -1},
                 {"margin bottom past 5 m", &PageSetup::marginBottom, 50001},
                 {"paper width below 1 cm", &PageSetup::paperWidth, 99},
                 {"paper height past 10 m", &PageSetup::paperHeight, 100001}};
    for (const auto& c : pages) {
      PageSetup page;
      page.*c.field = c.value;
      QTest::newRow(c.name) << withBody([](Bytes& b) { b.u32(0); }, 0, page)
                            << QStringLiteral("文档的页面设置无效");
    }
  }

  void hostileInputIsRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    Document d;
    // Earlier text shows that a failed load clears the document rather than keeping what it held.
    QTextCursor(d.body()).insertText(QStringLiteral("earlier"));
    QString said;
    QVERIFY(!d.fromBytes(bytes, &said));
    QCOMPARE(said, error);
    verifyEmpty(d);
  }

  void handWrittenBytesAreReadable() {
    // The hostile cases above differ from this one only in the fault they carry.
    Document d;
    QString error;
    QVERIFY2(d.fromBytes(withBody([](Bytes& b) { b.u32(1).block("hello"); }), &error),
             qPrintable(error));
    QCOMPARE(plainTextCrLf(d.body()), QStringLiteral("hello"));
  }

  void markersInStoredTextCannotMakeStructure() {
    // Paragraph and frame markers inside stored fragment text stay plain text.
    Document d;
    QByteArray text =
        QStringLiteral("a\nb").toUtf8() + QString(QChar(0xFDD0)).toUtf8() + QByteArray("c\r\nd");
    QVERIFY(d.fromBytes(withBody([&](Bytes& b) { b.u32(1).block(text); })));
    QCOMPARE(d.body()->blockCount(), 1);
    QVERIFY(allFrames(d.body()->rootFrame()).isEmpty());
  }

  // Inputs that once broke the decoder (found by flipping bytes): they load or are
  // refused, but never crash, and what loads writes out again.
  void inputsThatOnceBrokeIt_data() {
    QTest::addColumn<QByteArray>("bytes");
    const int objectType = QTextFormat::ObjectType;
    QTest::newRow("table format claims to be a picture") << withBody([&](Bytes& b) {
      // A table whose format's ObjectType property, value kind 2 with an i32, claims an image
      // object; one 1 × 1 cell follows.
      b.u32(1).u8(2).u32(1).i32(objectType).u8(2).i32(QTextFormat::ImageObject);
      b.i32(1).i32(1).u32(1).i32(0).i32(0).i32(1).i32(1).u32(0).u32(0);
    });
    QTest::newRow("text box claims to be a table") << withBody([&](Bytes& b) {
      b.u32(1).u8(3).u32(1).i32(objectType).u8(2).i32(QTextFormat::TableObject).u32(0);
    });
    QTest::newRow("cell text claims to be a table cell") << withBody([&](Bytes& b) {
      b.u32(1)
          .u8(1)
          .u32(0)
          .u32(1)
          .i32(objectType)
          .u8(2)
          .i32(QTextFormat::TableCellObject)
          .u32(1)
          .str("x")
          .u32(0);
    });
    QTest::newRow("absurd font weight and size") << withBody([](Bytes& b) {
      // One fragment with two properties: a weight of 1,000,000 and a pixel size of -5.
      b.u32(1).u8(1).u32(0).u32(0).u32(1).str("x").u32(2);
      b.i32(QTextFormat::FontWeight).u8(2).i32(1000000);
      b.i32(QTextFormat::FontPixelSize).u8(2).i32(-5);
    });
    QTest::newRow("header rows beyond the table") << withBody([](Bytes& b) {
      // A header row count of 99 on a 1 × 1 table that has no cell records.
      b.u32(1).u8(2).u32(1).i32(QTextFormat::TableHeaderRowCount).u8(2).i32(99);
      b.i32(1).i32(1).u32(0);
    });
  }
  void inputsThatOnceBrokeIt() {
    QFETCH(QByteArray, bytes);
    Document d;
    QString error;
    if (d.fromBytes(bytes, &error)) {
      Document again;
      // What loads must encode and load again, and every frame of the second load must belong to
      // its body.
      QVERIFY(again.fromBytes(d.toBytes()));
      for (QTextFrame* f : allFrames(again.body()->rootFrame()))
        QVERIFY(f->document() == again.body());
    } else {
      QVERIFY(!error.isEmpty());
    }
    // Laying it out and drawing it must hold as well.
    QImage canvas(400, 300, QImage::Format_ARGB32);
    QPainter p(&canvas);
    // Drawing runs even when loading failed, on whatever the document holds then.
    d.body()->drawContents(&p);
  }

  void truncatedAtEveryLength() {
    const QByteArray bytes = richBytes();
    Document d;
    // Every proper prefix, from empty to one byte short, must be refused with a message and leave
    // the body empty; reusing d checks the clearing after each failure.
    for (int n = 0; n < bytes.size(); ++n) {
      QString error;
      QVERIFY2(!d.fromBytes(bytes.left(n), &error), qPrintable(QString::number(n)));
      QVERIFY(!error.isEmpty());
      QVERIFY(d.body()->isEmpty());
    }
  }

  void flippedBytesNeverCrash() {
    const QByteArray bytes = richBytes();
    // A fixed seed makes every run try the same 2000 damaged inputs.
    QRandomGenerator rng(20261212);
    Document d;
    for (int round = 0; round < 2000; ++round) {
      QByteArray damaged = bytes;
      // One to four random positions each get a random byte, which may equal the old one.
      const int flips = 1 + int(rng.bounded(4));
      for (int i = 0; i < flips; ++i)
        damaged[int(rng.bounded(damaged.size()))] = char(rng.bounded(256));
      if (!d.fromBytes(damaged)) {
        QVERIFY(d.body()->isEmpty());
      } else {
        d.toBytes();  // whatever came in must write out again
      }
    }
  }

  void picturesOnlyFromTheStore() {
    // A picture name that is not embedded never reaches for a file.
    Document d;
    QTextCursor c(d.body());
    QTextImageFormat f;
    f.setName(QStringLiteral("/etc/hostname"));
    c.insertImage(f);
    // The lookup must fail for both the bare path and its file URL, since the name was never added
    // to the store.
    QVERIFY(!d.body()
                 ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/etc/hostname")))
                 .isValid());
    QVERIFY(
        !d.body()
             ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
             .isValid());
  }
};

// QTEST_MAIN provides main, and the .moc include supplies the meta-object code the test slots
// need.
QTEST_MAIN(TstDocumentCodec)
#include "tst_document_codec.moc"
