// The editor as the record and template windows use it: bytes, the modified mark,
// the placeholder fill, header, sheet label, plain text in and out.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>

#include "fixtures.h"
#include "platform/document/document.h"
#include "platform/ui/dialogs.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;
using namespace wbtest;

// Most tests load the rich fixture or start a blank document, then check bytes, text, undo steps
// or the modified mark. init fixes the clock so that revision times are fixed.
class TstDocumentEditor : public QObject {
  Q_OBJECT

  // The rich fixture, editable and without revision marking.
  static QByteArray editableRich() {
    Document d;
    buildRichDocument(d);
    // The fixture is read-only and tracks revisions. Both are switched off so that typing and
    // fills land as plain edits.
    d.readOnly = false;
    d.trackRevisions = false;
    return d.toBytes();
  }

 private Q_SLOTS:
  void init() { clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(20, 7, 0))); }
  // A null QDateTime clears the fixed time after each test.
  void cleanup() { clock::setFixed(QDateTime()); }

  void loadingClearsUndoAndModifiedMark() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    // The spy records the argument of every modificationChanged, so last() is the latest state.
    QSignalSpy changes(&ed, &DocumentEditor::modificationChanged);
    QVERIFY(ed.LoadDocumentBytes(editableRich()));
    QVERIFY(!ed.IsDocumentModified());
    // One keystroke both marks the document modified and makes undo available.
    QTest::keyClicks(ed.textEdit(), QStringLiteral("x"));
    QVERIFY(ed.IsDocumentModified());
    QCOMPARE(changes.last().at(0).toBool(), true);
    QVERIFY(ed.document()->body()->isUndoAvailable());
    // Loading again drops both the mark and the undo history.
    QVERIFY(ed.LoadDocumentBytes(editableRich()));
    QVERIFY(!ed.IsDocumentModified());
    QVERIFY(!ed.document()->body()->isUndoAvailable());
    QCOMPARE(changes.last().at(0).toBool(), false);
    ed.SetDocumentModified(true);
    QVERIFY(ed.IsDocumentModified());
    ed.StartBlankDocument();
    // A blank document also clears the mark and the header text.
    QVERIFY(!ed.IsDocumentModified());
    QVERIFY(ed.document()->body()->isEmpty());
    QCOMPARE(ed.GetPageHeaderText(), QString());
    QVERIFY(seam.failures().isEmpty());
  }

  void badBytesGiveAnEmptyDocument() {
    DocumentEditor ed;
    ed.InsertDocumentText(QStringLiteral("earlier text"));
    ed.SetDocumentModified(true);
    // Failed loading still replaces what was there with an empty, unmodified document.
    QVERIFY(!ed.LoadDocumentBytes(QByteArray("\x00\x01garbage", 9)));
    QVERIFY(ed.document()->body()->isEmpty());
    QVERIFY(!ed.IsDocumentModified());
    // An empty byte array fails the same way.
    QVERIFY(!ed.LoadDocumentBytes(QByteArray()));  // a NULL 数据 column
    QVERIFY(ed.document()->body()->isEmpty());
  }

  void bytesRoundTripThroughTheEditor() {
    DocumentEditor ed;
    const QByteArray bytes = richBytes();
    QVERIFY(ed.LoadDocumentBytes(bytes));
    // Bytes written back are identical to the bytes loaded.
    QCOMPARE(ed.GetDocumentBytes(), bytes);
    QCOMPARE(ed.GetSheetName(1), QStringLiteral("当前病历： 入院记录"));
    QCOMPARE(ed.sheetLabel()->text(), QStringLiteral("当前病历： 入院记录"));
    // The rich fixture comes with protection 1 and revision marking on.
    QCOMPARE(ed.GetDocumentProtection(), 1);
    QVERIFY(ed.IsRevisionMarking());
  }

  void fillReplacesEveryOccurrenceEverywhere() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    QVERIFY(ed.LoadDocumentBytes(editableRich()));
    // body, header; the cell and text box bear names, not text placeholders
    QTextCursor c(ed.document()->body());
    QTextTable* t = firstTable(ed.document()->body());
    // A placeholder is added to cell (2, 0), to the text box and to the footer. The total of 5
    // leaves two in the fixture, one of them at the header's end.
    t->cellAt(2, 0).firstCursorPosition().insertText(QStringLiteral("{姓名}"));
    firstTextBox(ed.document()->body())->lastCursorPosition().insertText(QStringLiteral("{姓名}"));
    QTextCursor(ed.document()->footer()).insertText(QStringLiteral("{姓名}"));
    // Reloading the editor's own bytes makes the additions part of the stored text: unmodified,
    // with no undo.
    ed.LoadDocumentBytes(ed.GetDocumentBytes());  // as stored: unmodified, no undo

    // The last argument is match case, as the {T} and {t} check below relies on.
    QCOMPARE(ed.ReplaceDocumentText(QStringLiteral("{姓名}"), QStringLiteral("王小明"), true), 5);
    QVERIFY(ed.IsDocumentModified());
    for (QTextDocument* part :
         {ed.document()->body(), ed.document()->header(), ed.document()->footer()}) {
      QVERIFY(!part->toPlainText().contains(QStringLiteral("{姓名}")));
    }
    QCOMPARE(cellText(firstTable(ed.document()->body()), 2, 0), QStringLiteral("王小明"));
    // The text box keeps its own 框内 in front of the replacement.
    QCOMPARE(frameText(firstTextBox(ed.document()->body())), QStringLiteral("框内王小明"));
    QVERIFY(ed.GetPageHeaderText().endsWith(QStringLiteral("姓名：王小明")));
    QVERIFY(ed.GetPageFooterText().startsWith(QStringLiteral("王小明")));
    // letter case counts; a value that holds the placeholder does not loop
    QCOMPARE(ed.ReplaceDocumentText(QStringLiteral("{T}"), QStringLiteral("{T}{T}"), true), 1);
    QVERIFY(ed.GetSheetText().contains(QStringLiteral("结尾 {T}{T} {t}")));
    QCOMPARE(ed.ReplaceDocumentText(QStringLiteral("{缺}"), QStringLiteral("x"), true), 0);
    // An empty needle replaces nothing rather than matching at every position.
    QCOMPARE(ed.ReplaceDocumentText(QString(), QStringLiteral("x"), true), 0);
    QVERIFY(seam.failures().isEmpty());
  }

  void fillKeepsTheFormatOfThePlaceholder() {
    DocumentEditor ed;
    ed.StartBlankDocument();
    QTextCursor c(ed.document()->body());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("前"));
    c.insertText(QStringLiteral("{床号}"), bold);
    ed.ReplaceDocumentText(QStringLiteral("{床号}"), QStringLiteral("12床"), true);
    QTextCursor at(ed.document()->body());
    // The placeholder was bold at 1 to 5. Position 3 reads the character at index 2, the 2 of 12床,
    // inside the replacement.
    at.setPosition(3);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(ed.GetSheetText(), QStringLiteral("前12床"));
  }

  void fillStaysOutOfUndo() {
    DocumentEditor ed;
    ed.StartBlankDocument();
    ed.InsertDocumentText(QStringLiteral("姓名 {姓名}"));
    QVERIFY(ed.document()->body()->isUndoAvailable());
    ed.ReplaceDocumentText(QStringLiteral("{姓名}"), QStringLiteral("王小明"), true);
    ed.ReplaceTableText(QStringLiteral("XM"),
                        QStringLiteral("无"));  // no such cell: nothing happens
    // After the fill, one undo leaves 姓名 王小明. Neither the fill nor the insertion before it is
    // undone.
    ed.UndoEdit();
    QCOMPARE(ed.GetSheetText(), QStringLiteral("姓名 王小明"));
  }

  void tableFillWritesWholeCellsAndBoxes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("box");
    // U+2028 is Qt's line separator, a break within one paragraph.
    const QString ls(QChar(0x2028));
    // A count of 2 is one cell and one text box that are both named XM.
    QTest::newRow("cell and box of one name") << "XM"
                                              << "王小明" << 2 << "王小明"
                                              << "王小明";
    QTest::newRow("CR LF and LF become line breaks")
        << "XM"
        << "一\r\n二\n三" << 2 << "一" + ls + "二" + ls + "三"
        << "一" + ls + "二" + ls + "三";
    QTest::newRow("empty value empties") << "XM"
                                         << "" << 2 << ""
                                         << "";
    QTest::newRow("names are case-sensitive") << "xm"
                                              << "王小明" << 0 << "旧名"
                                              << "框内";
    QTest::newRow("missing name changes nothing") << "ZZ"
                                                  << "王小明" << 0 << "旧名"
                                                  << "框内";
  }
  void tableFillWritesWholeCellsAndBoxes() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, count);
    QFETCH(QString, cell);
    QFETCH(QString, box);
    DocumentEditor ed;
    const QByteArray before = editableRich();
    QVERIFY(ed.LoadDocumentBytes(before));
    // XM sits in a locked cell of a protected table: the fill writes there all the same.
    QCOMPARE(ed.ReplaceTableText(name, value), count);
    QCOMPARE(cellText(firstTable(ed.document()->body()), 1, 1), cell);
    QCOMPARE(frameText(firstTextBox(ed.document()->body())), box);
    // The mark is set only when something was written. When nothing was written, the bytes stay
    // identical.
    QCOMPARE(ed.IsDocumentModified(), count > 0);
    if (count == 0) QCOMPARE(ed.GetDocumentBytes(), before);
    // The bytes taken straight after the fill (as the record window does) hold it.
    DocumentEditor stored;
    QVERIFY(stored.LoadDocumentBytes(ed.GetDocumentBytes()));
    QCOMPARE(cellText(firstTable(stored.document()->body()), 1, 1), cell);
    // The cell keeps its name and lock.
    const QTextCharFormat f = firstTable(ed.document()->body())->cellAt(1, 1).format();
    QCOMPARE(f.stringProperty(docprop::FieldName), QStringLiteral("XM"));
    QVERIFY(f.boolProperty(docprop::Locked));
  }

  void fillWritesIntoReadOnlyDocuments() {
    DocumentEditor ed;
    QVERIFY(ed.LoadDocumentBytes(richBytes()));  // read-only
    // The read-only fixture still accepts both fills: 2 named places and 1 placeholder.
    QCOMPARE(ed.ReplaceTableText(QStringLiteral("XM"), QStringLiteral("王")), 2);
    QCOMPARE(ed.ReplaceDocumentText(QStringLiteral("{T}"), QStringLiteral("36.5"), true), 1);
  }

  void plainTextRoundTrips_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << "主诉：发热三天";
    QTest::newRow("paragraphs") << "第一段\r\n第二段\r\n\r\n第四段";
    QTest::newRow("trailing break") << "末尾\r\n";
    QTest::newRow("empty") << "";
  }
  void plainTextRoundTrips() {
    QFETCH(QString, text);
    DocumentEditor ed;
    ed.StartBlankDocument();
    ed.InsertDocumentText(text, 2);
    QCOMPARE(ed.GetSheetText(1), text);
    // The block count is the number of separators plus one: 末尾\r\n gives two blocks with the
    // second empty, and the empty row gives one block.
    QCOMPARE(ed.document()->body()->blockCount(), int(text.count(QStringLiteral("\r\n"))) + 1);
  }

  void insertedTextGoesAtTheCaret() {
    DocumentEditor ed;
    ed.StartBlankDocument();
    ed.InsertDocumentText(QStringLiteral("AC"));
    QTextCursor c = ed.textEdit()->textCursor();
    c.setPosition(1);
    ed.textEdit()->setTextCursor(c);
    // The caret sits between A and C, so the inserted line break splits the text there.
    ed.InsertDocumentText(QStringLiteral("B\r\nb"));
    QCOMPARE(ed.GetSheetText(), QStringLiteral("AB\r\nbC"));
  }

  void pageHeaderSetGetRemove() {
    DocumentEditor ed;
    ed.StartBlankDocument();
    QVERIFY(ed.headerView()->isHidden());
    // The header's lines are separated by a lone CR and read back the same way.
    const QString header = QStringLiteral("某医院病历续页\r姓名：王小明      住院号：123");
    // Alignment 1 centres every header block. For the footer below, 2 aligns right.
    ed.SetPageHeaderText(header, 1);
    QVERIFY(ed.IsDocumentModified());
    QCOMPARE(ed.GetPageHeaderText(), header);
    QVERIFY(!ed.headerView()->isHidden());
    for (QTextBlock b = ed.document()->header()->begin(); b.isValid(); b = b.next()) {
      QVERIFY(b.blockFormat().alignment() & Qt::AlignHCenter);
    }
    // kept through the bytes
    DocumentEditor other;
    QVERIFY(other.LoadDocumentBytes(ed.GetDocumentBytes()));
    QCOMPARE(other.GetPageHeaderText(), header);
    ed.SetDocumentModified(false);
    // Removing the header marks the document modified and hides its view.
    ed.RemovePageHeader();
    QVERIFY(ed.IsDocumentModified());
    QCOMPARE(ed.GetPageHeaderText(), QString());
    QVERIFY(ed.headerView()->isHidden());
    // footer likewise
    ed.SetPageFooterText(QStringLiteral("页脚"), 2);
    QCOMPARE(ed.GetPageFooterText(), QStringLiteral("页脚"));
    QVERIFY(ed.document()->footer()->begin().blockFormat().alignment() & Qt::AlignRight);
  }

  void sheetLabelDoesNotMarkModified() {
    DocumentEditor ed;
    QVERIFY(ed.LoadDocumentBytes(editableRich()));
    // Renaming changes the sheet name and the label but never the modified mark.
    ed.RenameSheet(QStringLiteral("当前病历： ") + QStringLiteral("病程记录"));
    QCOMPARE(ed.GetSheetName(1), QStringLiteral("当前病历： 病程记录"));
    QCOMPARE(ed.sheetLabel()->text(), QStringLiteral("当前病历： 病程记录"));
    QVERIFY(!ed.IsDocumentModified());
  }

  void pageSetupCalls() {
    DocumentEditor ed;
    ed.StartBlankDocument();
    // These values are in tenths of a millimetre, so the paper is 140 by 180 mm.
    ed.SetPaperSize(1400, 1800);
    ed.SetPageMargins(100, 150, 100, 100);
    QCOMPARE(ed.pageSetup(), (PageSetup{1400, 1800, 100, 150, 100, 100, false}));
    QVERIFY(ed.IsDocumentModified());
    // A negative or zero size is ignored, and the width stays 1400.
    ed.SetPaperSize(-5, 0);  // refused
    QCOMPARE(ed.pageSetup().paperWidth, 1400);
    DocumentEditor other;
    QVERIFY(other.LoadDocumentBytes(ed.GetDocumentBytes()));
    QCOMPARE(other.pageSetup(), ed.pageSetup());
  }

  void readOnlyAndRevisionMarkingSwitches() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    // This name is the one stamped on revisions typed below.
    ed.setUserName(QStringLiteral("李医生"));
    QVERIFY(ed.LoadDocumentBytes(editableRich()));
    const QString before = ed.GetSheetText();
    ed.SetDocumentProtection(1);
    QTest::keyClicks(ed.textEdit(), QStringLiteral("abc"));
    // Read-only drops the keystrokes, so the text is unchanged and the document stays unmodified.
    QCOMPARE(ed.GetSheetText(), before);
    QVERIFY(!ed.IsDocumentModified());
    ed.SetDocumentProtection(0);
    ed.SetRevisionMarking(true);
    QTextCursor c(ed.document()->body());
    c.movePosition(QTextCursor::End);
    ed.textEdit()->setTextCursor(c);
    typeKeys(ed.textEdit(), QStringLiteral("新"));
    QTextCursor typed(ed.document()->body());
    typed.movePosition(QTextCursor::End);
    // A cursor at End reads the last character, the 新 just typed, which carries the insert kind,
    // the author and the fixed clock's time in ISO form.
    const QTextCharFormat f = typed.charFormat();
    QCOMPARE(f.intProperty(docprop::RevisionKind), int(RevisionInsert));
    QCOMPARE(f.stringProperty(docprop::RevisionAuthor), QStringLiteral("李医生"));
    QCOMPARE(f.stringProperty(docprop::RevisionTime), QStringLiteral("2026-03-05T20:07:00"));
    ed.SetRevisionMarking(false);
    typeKeys(ed.textEdit(), QStringLiteral("旧"));
    typed.movePosition(QTextCursor::End);
    // With marking off, 旧 is plain text.
    QCOMPARE(typed.charFormat().intProperty(docprop::RevisionKind), int(RevisionNone));
  }

  void copyAndPasteKeepWhatTheCodecKeeps() {
    ScriptedDialogs seam;
    DocumentEditor from;
    QVERIFY(from.LoadDocumentBytes(editableRich()));
    QTextCursor all(from.document()->body());
    all.select(QTextCursor::Document);
    from.textEdit()->setTextCursor(all);
    // Copying puts the editor's own MIME type on the clipboard, which carries cell names, pictures
    // and text boxes.
    from.CopySelection();
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(
        QStringLiteral("application/x-wardbook-document")));
    DocumentEditor to;
    to.StartBlankDocument();
    to.PasteClipboard();
    QTextTable* t = firstTable(to.document()->body());
    QVERIFY(t);
    const QTextCharFormat xm = t->cellAt(1, 1).format();
    QCOMPARE(xm.stringProperty(docprop::FieldName), QStringLiteral("XM"));
    QCOMPARE(to.document()->images().size(), 1);
    QVERIFY(firstTextBox(to.document()->body()));
    // Deleted text of the source does not come along; its insertions lose their marks.
    QVERIFY(!to.GetSheetText().contains(QStringLiteral("删去")));
    QTextCursor c(to.document()->body());
    // indexOf + 1 puts the cursor after the first character of 新增, so charFormat reads that
    // character.
    c.setPosition(to.GetSheetText().indexOf(QStringLiteral("新增")) + 1);
    QCOMPARE(c.charFormat().intProperty(docprop::RevisionKind), int(RevisionNone));
    QVERIFY(to.IsDocumentModified());
    QVERIFY(seam.failures().isEmpty());
  }

  void pastedHtmlIsCleaned() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    // QClipboard::setMimeData takes ownership, so the object is never deleted here.
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral(
        "<p>见<a href=\"http://example.com/\">化验单</a><img src=\"file:///etc/hostname\">"
        "<img src=\"http://example.com/a.png\"></p><table><tr><td>格</td></tr></table>"));
    QApplication::clipboard()->setMimeData(mime);
    ed.PasteClipboard();
    // The link and both images are removed, but the link's text is kept.
    QVERIFY(ed.GetSheetText().startsWith(QStringLiteral("见化验单")));
    QVERIFY(firstTable(ed.document()->body()));
    for (QTextBlock b = ed.document()->body()->begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        QVERIFY(!it.fragment().charFormat().isAnchor());
        QVERIFY(!it.fragment().charFormat().isImageFormat());
      }
    }
    // Neither address is read, so no picture is stored.
    QVERIFY(ed.document()->images().isEmpty());
    // A picture on the clipboard is embedded.
    auto* picture = new QMimeData;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    picture->setImageData(image);
    QApplication::clipboard()->setMimeData(picture);
    ed.PasteClipboard();
    // Raw image data on the clipboard is embedded as one picture.
    QCOMPARE(ed.document()->images().size(), 1);
  }

  // A picture that comes inside pasted HTML (a data: address) or as image data
  // beside it becomes the document's own; nothing is read from an address.
  void pastedPicturesAreEmbedded_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("imageBeside");
    QTest::addColumn<int>("embedded");
    // The fixture PNG as base64, which reopens at 16 by 8 once embedded.
    const QString png = QString::fromLatin1(pngBytes(Qt::blue).toBase64());
    QTest::newRow("data address") << "<p>图<img src=\"data:image/png;base64," + png + "\"></p>"
                                  << false << 1;
    QTest::newRow("damaged data address")
        << "<p>图<img src=\"data:image/png;base64,AAAA\"></p>" << false << 0;
    QTest::newRow("picture beside an address")
        << "<p>图<img src=\"http://example.com/a.png\"></p>" << true << 1;
    QTest::newRow("two addresses, one picture: which is which is unknown")
        << "<p><img src=\"http://example.com/a.png\"><img src=\"file:///tmp/b.png\"></p>" << true
        << 0;
  }
  void pastedPicturesAreEmbedded() {
    QFETCH(QString, html);
    QFETCH(bool, imageBeside);
    QFETCH(int, embedded);
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    if (imageBeside) mime->setImageData(image);
    QApplication::clipboard()->setMimeData(mime);
    ed.PasteClipboard();
    int pictures = 0;
    for (QTextBlock b = ed.document()->body()->begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (!f.isImageFormat()) continue;
        ++pictures;
        // Each picture in the text must name an image the document stores.
        QVERIFY(ed.document()->images().contains(f.toImageFormat().name()));
      }
    }
    QCOMPARE(pictures, embedded);
    const QByteArray stored = ed.GetDocumentBytes();
    // The stored bytes keep none of the addresses, only the embedded data.
    for (const char* address : {"data:", "http", "file:"}) QVERIFY(!stored.contains(address));
    DocumentEditor reopened;
    QVERIFY(reopened.LoadDocumentBytes(stored));
    if (embedded) {
      const QImage shown = QImage::fromData(reopened.document()->images().begin().value());
      // The image beside the HTML keeps its 6 by 4 size. The data address gives the fixture's 16
      // by 8.
      QCOMPARE(shown.size(), imageBeside ? QSize(6, 4) : QSize(16, 8));
    }
    QVERIFY(seam.failures().isEmpty());
  }

  // A piece from outside that the stored form cannot hold (tables nested deeper
  // than a document reopens, a table past its size) is refused with a message:
  // once pasted, the record would save and never open again. Values out of range
  // are brought into range as they come in, so the record shows what it keeps.
  void pastedPieceMustReopen_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("nestedInto");  // tables around the caret before the paste
    QTest::addColumn<bool>("pasted");
    auto nested = [](int depth) {
      return QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("底") +
             QStringLiteral("</td></tr></table>").repeated(depth);
    };
    // Depth counts the tables around the caret plus the pasted ones: 8 is kept and 9 is refused,
    // so 3 into 5 fits and 4 into 5 does not.
    QTest::newRow("eight tables deep") << nested(8) << 0 << true;
    QTest::newRow("nine tables deep") << nested(9) << 0 << false;
    QTest::newRow("three deep into a cell five deep") << nested(3) << 5 << true;
    QTest::newRow("four deep into a cell five deep") << nested(4) << 5 << false;
    QTest::newRow("a hundred and one columns")
        << "<table><tr>" + QStringLiteral("<td>格</td>").repeated(101) + "</tr></table>" << 0
        << false;
    QTest::newRow("a font of 10^12 points")
        << QStringLiteral("<p style='font-size:1999999999994pt'>大</p>") << 0 << true;
  }
  void pastedPieceMustReopen() {
    QFETCH(QString, html);
    QFETCH(int, nestedInto);
    QFETCH(bool, pasted);
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    for (int i = 0; i < nestedInto; ++i) {
      seam.modal(QStringLiteral("TableSizeDialog"), [](QDialog* d) { d->accept(); });
      // Each accepted table dialog leaves the caret inside the new table, so the next insertion
      // nests one level deeper.
      QVERIFY(ed.InsertDocumentObject(21));
    }
    typeKeys(ed.textEdit(), QStringLiteral("原"));
    const QByteArray before = ed.GetDocumentBytes();
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QApplication::clipboard()->setMimeData(mime);
    // An Ok answer is queued only for refused rows. A pending count of 0 afterwards shows the
    // message really came.
    if (!pasted) seam.message(QMessageBox::Ok);
    ed.PasteClipboard();
    QCOMPARE(seam.pending(), 0);
    const QByteArray stored = ed.GetDocumentBytes();
    // The bytes stay unchanged exactly when the paste was refused.
    QCOMPARE(stored == before, !pasted);
    Document reopened;
    QString error;
    QVERIFY2(reopened.fromBytes(stored, &error), qPrintable(error));
    // Reading the bytes and writing them again must reproduce them, so what was kept is exactly
    // what reopens.
    QCOMPARE(reopened.toBytes(), stored);
    QVERIFY(seam.failures().isEmpty());
  }

  // Nor may the editor itself build what a document cannot reopen.
  void editingStopsAtWhatReopens() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    for (int i = 0; i < Document::kMaxNesting; ++i) {
      seam.modal(QStringLiteral("TableSizeDialog"), [](QDialog* d) { d->accept(); });
      QVERIFY(ed.InsertDocumentObject(21));
    }
    // Both objects are refused at the limit with a beep and no dialog, which gives 2 beeps and 0
    // pending.
    QVERIFY(!ed.InsertDocumentObject(21));  // a ninth table in the innermost cell
    QVERIFY(!ed.InsertDocumentObject(23));  // nor a text box
    QCOMPARE(seam.beeps(), 2);
    QCOMPARE(seam.pending(), 0);
    Document reopened;
    QVERIFY(reopened.fromBytes(ed.GetDocumentBytes()));
  }

  // A run of typing is one undo step; a move of the caret or a format change
  // between keystrokes starts a new one. Ctrl+Y and Ctrl+Shift+Z both redo.
  void typingJoinsUndoSteps_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<QStringList>("afterEachUndo");
    QTest::newRow("one sentence") << "" << QStringList{""};
    QTest::newRow("caret moved") << "move" << QStringList{"患者自述头痛", ""};
    QTest::newRow("format changed") << "format" << QStringList{"患者自述头痛", ""};
  }
  void typingJoinsUndoSteps() {
    QFETCH(QString, between);
    QFETCH(QStringList, afterEachUndo);
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QWidget* view = ed.textEdit();
    typeKeys(view, QStringLiteral("患者自述头痛"));
    if (between == "move") {
      QTest::keyClick(view, Qt::Key_Left);
      QTest::keyClick(view, Qt::Key_Right);
    } else if (between == "format") {
      // With no selection, the script change affects only the caret's format, yet it still ends
      // the undo step.
      ed.SetTextScript(1);
    }
    typeKeys(view, QStringLiteral("三天。"));
    const QString typed = ed.GetSheetText();
    QCOMPARE(typed, QStringLiteral("患者自述头痛三天。"));
    for (const QString& expected : afterEachUndo) {
      // Ctrl+Z undoes one step per expected text. In the move case the first undo removes 三天。 and
      // the second removes the rest.
      QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(ed.GetSheetText(), expected);
    }
    QVERIFY(!ed.document()->body()->isUndoAvailable());
    for (int i = 0; i < afterEachUndo.size(); ++i)
      QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(ed.GetSheetText(), typed);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z redoes the step Ctrl+Z has just undone.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ed.GetSheetText(), typed);
    // Typing after an undo starts afresh: it never joins the step before.
    ed.UndoEdit();
    typeKeys(view, QStringLiteral("甲"));
    ed.UndoEdit();
    // In the move case, undo gives 患者自述头痛, typing 甲 appends to it, and the next undo removes only
    // 甲.
    QCOMPARE(ed.GetSheetText(), afterEachUndo.size() > 1 ? afterEachUndo.first() : QString());
    QVERIFY(seam.failures().isEmpty());
  }

  // Backspace or Delete pressed in a row is one undo step, as typing is; a key of
  // the other kind, typing or a move of the caret starts a new one.
  void deletionsJoinUndoSteps_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("afterEachUndo");
    QTest::newRow("backspaces") << "BBB" << QStringList{"患者自述头痛", ""};
    QTest::newRow("deletes") << "<DD" << QStringList{"患者自述头痛", ""};
    QTest::newRow("backspace, typing") << "BBt" << QStringList{"患者自述", "患者自述头痛", ""};
    QTest::newRow("backspace, move") << "B<>B" << QStringList{"患者自述头", "患者自述头痛", ""};
    // <BD: Backspace before 痛 removes 头, then Delete removes 痛. These are two steps, undone back
    // to 患者自述痛 and then to the full text.
    QTest::newRow("backspace, delete") << "<BD" << QStringList{"患者自述痛", "患者自述头痛", ""};
  }
  void deletionsJoinUndoSteps() {
    QFETCH(QString, keys);
    QFETCH(QStringList, afterEachUndo);
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QWidget* view = ed.textEdit();
    typeKeys(view, QStringLiteral("患者自述头痛"));
    // Key script: B is Backspace, D is Delete, < and > move left and right, and any other letter
    // types 痛.
    for (QChar k : keys) {
      if (k == 'B') QTest::keyClick(view, Qt::Key_Backspace);
      else if (k == 'D') QTest::keyClick(view, Qt::Key_Delete);
      else if (k == '<') QTest::keyClick(view, Qt::Key_Left);
      else if (k == '>') QTest::keyClick(view, Qt::Key_Right);
      else typeKeys(view, QStringLiteral("痛"));
    }
    for (const QString& expected : afterEachUndo) {
      ed.UndoEdit();
      QCOMPARE(ed.GetSheetText(), expected);
    }
    QVERIFY(!ed.document()->body()->isUndoAvailable());
    QVERIFY(seam.failures().isEmpty());
  }

  // Text that a command puts in (a symbol, an assistant template's text, a
  // replacement) is an undo step of its own: it never joins the typing before
  // it, and typing after it never joins it.
  void insertionsAreTheirOwnUndoStep_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QStringList>("afterEachUndo");
    QTest::newRow("symbol") << "symbol" << QStringList{"体温℃", "体温", ""};
    QTest::newRow("template text") << "text" << QStringList{"体温正常", "体温", ""};
    QTest::newRow("replace") << "replace" << QStringList{"体温偏热", "体温高", ""};
  }
  void insertionsAreTheirOwnUndoStep() {
    QFETCH(QString, road);
    QFETCH(QStringList, afterEachUndo);
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QWidget* view = ed.textEdit();
    if (road == "symbol") {
      typeKeys(view, QStringLiteral("体温"));
      // InsertSymbol reports success. The symbol then forms its own step between the two typed
      // runs.
      QVERIFY(ed.InsertSymbol(QStringLiteral("℃")));
      typeKeys(view, QStringLiteral("正常"));
    } else if (road == "text") {
      typeKeys(view, QStringLiteral("体温"));
      ed.InsertDocumentText(QStringLiteral("正常"));
      typeKeys(view, QStringLiteral("。"));
    } else {
      typeKeys(view, QStringLiteral("体温高"));
      QVERIFY(ed.FindNext(QStringLiteral("高"), true));
      // FindNext selects 高, and the replacement gives 体温偏热 as one step apart from both typed runs.
      ed.ReplaceCurrent(QStringLiteral("高"), QStringLiteral("偏热"), true);
      typeKeys(view, QStringLiteral("。"));
    }
    for (const QString& expected : afterEachUndo) {
      ed.UndoEdit();
      QCOMPARE(ed.GetSheetText(), expected);
    }
    QVERIFY(seam.failures().isEmpty());
  }

  void undoRedoAndTheRightClick() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    typeKeys(ed.textEdit(), QStringLiteral("甲乙"));
    ed.UndoEdit();
    QCOMPARE(ed.GetSheetText(), QString());
    ed.RedoEdit();
    QCOMPARE(ed.GetSheetText(), QStringLiteral("甲乙"));
    // Read-only also blocks undo.
    ed.SetDocumentProtection(1);  // read-only: no undo either
    ed.UndoEdit();
    QCOMPARE(ed.GetSheetText(), QStringLiteral("甲乙"));
    ed.SetDocumentProtection(0);
    QSignalSpy clicks(&ed, &DocumentEditor::rightClicked);
    // A shown window is needed so that the viewport maps to global coordinates and receives the
    // event.
    ed.resize(400, 300);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10),
                           ed.textEdit()->viewport()->mapToGlobal(QPoint(10, 10)));
    // The context-menu event goes straight to the viewport at local point (10, 10).
    QApplication::sendEvent(ed.textEdit()->viewport(), &menu);
    QCOMPARE(clicks.size(), 1);
    // The signal carries the global position of the click.
    QCOMPARE(clicks.first().at(0).toPoint(),
             ed.textEdit()->viewport()->mapToGlobal(QPoint(10, 10)));
    // The editor only emits rightClicked and opens no popup of its own.
    QVERIFY(!QApplication::activePopupWidget());  // no menu of our own
  }
};

QTEST_MAIN(TstDocumentEditor)
#include "tst_document_editor.moc"
