// Document files: .wbd (our format), .txt (GBK or UTF-8), .doc (through the converter).
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

#include "fixtures.h"
#include "platform/document/document.h"
#include "platform/document/document_import.h"
#include "platform/text/text.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;
using namespace wbtest;

namespace {

// Creates or truncates the file called name inside dir, writes bytes and returns the full path.
// The QFile closes when it leaves scope, so the bytes are on disk before any caller opens the
// path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// A stand-in for wvHtml: writes `html` (and a picture) where the real one would.
QString fakeConverter(const QTemporaryDir& dir, const QByteArray& html,
                      const QByteArray& extra = QByteArray()) {
  // The picture and the page are written to the temporary dir itself, not to the converter's
  // target dir, and the script copies them in by absolute path. The picture is the same red 10x10
  // PNG that docThroughTheConverter later compares byte for byte.
  const QString picture =
      writeFile(dir, QStringLiteral("fixture.png"), pngBytes(Qt::red, QSize(10, 10)));
  const QString page = writeFile(dir, QStringLiteral("fixture.html"), html);
  // The script first runs extra (the hang row passes a sleep). It then takes the value of any
  // --targetdir=DIR argument into d and exits with status 3 unless in.doc exists there. Otherwise
  // it copies the picture to pic.png and the page to out.html in that directory, so a run succeeds
  // only when the caller has put in.doc in the target directory.
  QByteArray script =
      "#!/bin/sh\n" + extra +
      "for a in \"$@\"; do case \"$a\" in --targetdir=*) d=\"${a#--targetdir=}\";; esac; done\n"
      "test -f \"$d/in.doc\" || exit 3\n"
      "cp '" +
      picture.toUtf8() +
      "' \"$d/pic.png\"\n"
      "cp '" +
      page.toUtf8() + "' \"$d/out.html\"\n";
  const QString path = writeFile(dir, QStringLiteral("fake-wvHtml"), script);
  // Owner read, write and execute only; without the execute bit the editor could not start the
  // script as a program.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

}  // namespace

class TstDocumentFiles : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs after every test function and data row. It clears the converter program and puts the
  // timeout back to 30000 ms, so a fake converter or the 300 ms timeout from one row never reaches
  // the next.
  void cleanup() {
    setDocConverterProgram(QString());
    setDocConversionTimeout(30000);
  }

  // A .wbd round trip through a file with a non-ASCII name. The receiving editor is blank but
  // renamed, which shows that opening a file replaces body, header and page setup but not the
  // sheet name.
  void wbdSavesAndOpens() {
    ScriptedDialogs seam;
    QTemporaryDir dir;
    DocumentEditor source;
    QVERIFY(source.LoadDocumentBytes(richBytes()));
    const QString path = dir.filePath(QStringLiteral("入院记录.wbd"));
    QVERIFY(source.SaveDocumentFile(path));

    DocumentEditor ed;
    ed.StartBlankDocument();
    ed.RenameSheet(QStringLiteral("当前病历： 病程记录"));
    QVERIFY(ed.OpenDocumentFile(path));
    QVERIFY(ed.IsDocumentModified());  // the record row has not taken it yet
    QCOMPARE(ed.GetSheetText(), source.GetSheetText());
    QCOMPARE(ed.GetPageHeaderText(), source.GetPageHeaderText());
    QCOMPARE(ed.pageSetup(), source.pageSetup());
    QCOMPARE(ed.GetSheetName(), QStringLiteral("当前病历： 病程记录"));  // the window's label stays
    QCOMPARE(ed.GetDocumentProtection(), 0);
    QVERIFY(seam.asked().isEmpty());  // an empty document is replaced unasked
  }

  // A file opened over a document that holds text asks first; its replacement,
  // header and page setup included, is one step that undo takes back.
  void replacingTextAsksAndUndoes_data() {
    // Rows differ only by extension, which decides both how the source file is written below and
    // which checks run after opening.
    QTest::addColumn<QString>("name");
    QTest::newRow("wbd") << "入院记录.wbd";
    QTest::newRow("txt") << "病程.txt";
  }
  void replacingTextAsksAndUndoes() {
    QFETCH(QString, name);
    ScriptedDialogs seam;
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    DocumentEditor source;
    QVERIFY(source.LoadDocumentBytes(richBytes()));
    // Level 0, the same level wbdSavesAndOpens reads back after opening, is set before saving.
    source.SetDocumentProtection(0);
    // The .txt row writes one line of UTF-8 directly; richBytes is used only for the .wbd row.
    if (name.endsWith(".wbd")) QVERIFY(source.SaveDocumentFile(path));
    else writeFile(dir, name, QByteArray("文件中的病程记录"));

    // The record begins with a table, as records made from a template often do.
    Document record;
    // The table starts the body and carries Protected, so the checks after Yes show that a
    // protected leading table does not stop a whole-document replacement.
    QTextCursor at(record.body());
    QTextTableFormat locked;
    locked.setProperty(docprop::Protected, true);
    at.insertTable(1, 2, locked)
        ->cellAt(0, 0)
        .firstCursorPosition()
        .insertText(QStringLiteral("姓名"));
    at.movePosition(QTextCursor::End);
    at.insertText(QStringLiteral("医生写下的病历"));
    DocumentEditor ed;
    QVERIFY(ed.LoadDocumentBytes(record.toBytes()));
    ed.SetPageHeaderText(QStringLiteral("本院病历续页"));
    // Clearing the flag here lets the refusal below prove that answering No leaves it untouched.
    ed.SetDocumentModified(false);
    const QString written = ed.GetSheetText();
    const QByteArray before = ed.GetDocumentBytes();
    // Queues the answer for the next message box; after No the open reports failure and the bytes
    // stay identical.
    seam.message(QMessageBox::No);
    QVERIFY(!ed.OpenDocumentFile(path));
    QCOMPARE(ed.GetDocumentBytes(), before);
    QVERIFY(!ed.IsDocumentModified());
    // The text of the last box is checked, so the right question was asked, not just any box.
    QVERIFY(seam.texts().last().contains(QStringLiteral("替换当前文档的全部内容")));

    seam.message(QMessageBox::Yes);
    QVERIFY(ed.OpenDocumentFile(path));
    QVERIFY(!ed.GetSheetText().contains(QStringLiteral("医生写下的病历")));
    const QString opened = ed.GetSheetText();
    const QString openedHeader = ed.GetPageHeaderText();
    const PageSetup openedPage = ed.pageSetup();
    if (name.endsWith(".wbd")) {
      QCOMPARE(opened, source.GetSheetText());
      QCOMPARE(openedHeader, source.GetPageHeaderText());
      QCOMPARE(openedPage, source.pageSetup());
      // Names came along with the document; its locks stay behind in a record,
      // as a paste's do, so what was opened can be deleted again.
      QTextTable* t = firstTable(ed.document()->body());
      QVERIFY(t && !t->format().boolProperty(docprop::Protected));
      // Cell (1,1) of the saved table carries the field name XM; the name arrives while its Locked
      // property does not.
      QCOMPARE(t->cellAt(1, 1).format().stringProperty(docprop::FieldName), QStringLiteral("XM"));
      QVERIFY(!t->cellAt(1, 1).format().boolProperty(docprop::Locked));
      // The template editor, where locks are made, keeps them.
      DocumentEditor templateEditor;
      // The switch is set before opening, and the kept locks below show that it governs opening a
      // file as well as pasting. StartBlankDocument leaves no text, so this open asks nothing.
      templateEditor.setPasteKeepsLocks(true);
      templateEditor.StartBlankDocument();
      QVERIFY(templateEditor.OpenDocumentFile(path));
      QTextTable* kept = firstTable(templateEditor.document()->body());
      QVERIFY(kept && kept->format().boolProperty(docprop::Protected));
      QVERIFY(kept->cellAt(1, 1).format().boolProperty(docprop::Locked));
    }
    // No table remains, so the record's protected table was replaced by the plain text too.
    if (name.endsWith(".txt")) QVERIFY(!firstTable(ed.document()->body()));
    // Comparing whole bytes, not only text and header, catches any format left behind by the
    // replacement.
    ed.UndoEdit();
    QCOMPARE(ed.GetSheetText(), written);
    QCOMPARE(ed.GetPageHeaderText(), QStringLiteral("本院病历续页"));
    QCOMPARE(ed.GetDocumentBytes(), before);
    // Redo brings back the exact text, header and page setup read just after opening.
    ed.RedoEdit();
    QCOMPARE(ed.GetSheetText(), opened);
    QCOMPARE(ed.GetPageHeaderText(), openedHeader);
    QCOMPARE(ed.pageSetup(), openedPage);
    QVERIFY(seam.failures().isEmpty());
  }

  void badFilesAreToldAndLoseNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The explicit length keeps the bytes after the embedded zero, which a plain C-string
    // constructor would cut off.
    QTest::newRow("damaged wbd") << "x.wbd" << QByteArray("WBDOC\x01\x00junk", 12)
                                 << "文件不是有效的病历文档";
    // Built from a C string, so only the bytes before the terminator are written.
    QTest::newRow("other file as wbd")
        << "x.wbd" << QByteArray("PK\x03\x04") << "文件不是有效的病历文档";
    // An empty name writes nothing; gone.wbd is opened without existing, and a different message
    // must report it.
    QTest::newRow("missing file") << "" << QByteArray() << "文件无法打开";
  }
  void badFilesAreToldAndLoseNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    ScriptedDialogs seam;
    QTemporaryDir dir;
    const QString path =
        name.isEmpty() ? dir.filePath(QStringLiteral("gone.wbd")) : writeFile(dir, name, bytes);
    DocumentEditor ed;
    ed.StartBlankDocument();
    // Unsaved text that every failed open must leave exactly as typed.
    ed.InsertDocumentText(QStringLiteral("未保存的病历"));
    seam.message(QMessageBox::Ok);
    QVERIFY(!ed.OpenDocumentFile(path));
    // On failure, QVERIFY2 prints the text actually shown.
    QVERIFY2(seam.texts().last().contains(message), qPrintable(seam.texts().last()));
    QCOMPARE(ed.GetSheetText(), QStringLiteral("未保存的病历"));
    QVERIFY(seam.failures().isEmpty());
  }

  void saveFailureIsTold() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    seam.message(QMessageBox::Ok);
    // The path's folder does not exist, so the save returns false after showing a message.
    QVERIFY(!ed.SaveDocumentFile(QStringLiteral("/nonexistent-folder/x.wbd")));
    QVERIFY(seam.texts().last().contains(QStringLiteral("文件无法保存")));
  }

  void readOnlyDocumentIsNotReplaced() {
    ScriptedDialogs seam;
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("a.txt"), "text");
    DocumentEditor ed;
    ed.InsertDocumentText(QStringLiteral("原文"));
    // Level 1 makes the document read-only: opening a valid text file is refused and the original
    // text stays.
    ed.SetDocumentProtection(1);
    seam.message(QMessageBox::Ok);
    QVERIFY(!ed.OpenDocumentFile(path));
    QCOMPARE(ed.GetSheetText(), QStringLiteral("原文"));
  }

  void textFilesInGbkAndUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Mixes full-width punctuation, ASCII digits, the degree sign and a CRLF; the sheet text must
    // give back the CRLF unchanged.
    const QString text = QStringLiteral("主诉：发热三天，体温38.5℃\r\n查体：神清");
    QTest::newRow("UTF-8") << text.toUtf8();
    // Expected text has no BOM, so the three marker bytes must be dropped rather than shown as a
    // character.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // No marker tells the editor this row's encoding, yet it must yield the same text as the UTF-8
    // rows.
    QTest::newRow("GBK") << toGb18030(text);
  }
  void textFilesInGbkAndUtf8() {
    QFETCH(QByteArray, bytes);
    ScriptedDialogs seam;
    QTemporaryDir dir;
    // The upper-case extension shows that the .txt match ignores case.
    const QString path = writeFile(dir, QStringLiteral("病历.TXT"), bytes);
    DocumentEditor ed;
    ed.setUserName(QStringLiteral("张医生"));
    QVERIFY(ed.OpenDocumentFile(path));
    QCOMPARE(ed.GetSheetText(), QStringLiteral("主诉：发热三天，体温38.5℃\r\n查体：神清"));
    // An opened file counts as modified, as in the .wbd case.
    QVERIFY(ed.IsDocumentModified());
    QVERIFY(seam.asked().isEmpty());
  }

  void docThroughTheConverter() {
    ScriptedDialogs seam;
    QTemporaryDir dir;
    // The page plants addresses in base href, body, table and cell backgrounds, an anchor's href
    // and name, an inline style, image title and alt, and image sources given as an absolute path,
    // a file URL and a web URL. Only the relative pic.png from the converter's own output is
    // expected to survive.
    setDocConverterProgram(fakeConverter(
        dir,
        "<html><head><meta charset=\"utf-8\"><base href=\"http://example.com/\">"
        "</head><body background=\"file:///etc/bg.png\"><p>入院记录 <a "
        "href=\"http://example.com/x\">链接</a> <a name=\"file:///etc/a\" "
        "href=\"file:///etc/passwd\">本地</a></p>"
        "<table border=\"1\" background=\"http://example.com/t.png\"><tr>"
        "<td background=\"file:///etc/c.png\">姓名</td><td>王小明</td></tr></table>"
        "<p style=\"background-image: url(http://example.com/p.png)\">段落</p>"
        "<p><img src=\"pic.png\" title=\"file:///etc/t\" alt=\"http://example.com/a\">"
        "<img src=\"/etc/hostname\"><img src=\"file:///etc/hostname\"><img "
        "src=\"http://example.com/y.png\"></p></body></html>"));
    // A space and non-ASCII characters in the name check that the path reaches the converter
    // intact; the contents never matter because the script only tests that in.doc exists.
    const QString doc = writeFile(dir, QStringLiteral("旧病历 1.doc"), "stand-in for a Word file");
    DocumentEditor ed;
    QVERIFY(ed.OpenDocumentFile(doc));
    QVERIFY(seam.asked().isEmpty());
    // The link's words stay as plain text; only the anchor is removed.
    QVERIFY(ed.GetSheetText().contains(QStringLiteral("入院记录 链接")));
    QTextTable* t = firstTable(ed.document()->body());
    QVERIFY(t);
    QCOMPARE(cellText(t, 0, 1), QStringLiteral("王小明"));
    // Only the converter's own picture is embedded; the others and the link are gone.
    QCOMPARE(ed.document()->images().size(), 1);
    QCOMPARE(ed.document()->images().begin().value(), pngBytes(Qt::red, QSize(10, 10)));
    int pictures = 0;
    // Every format in the body is checked, so an empty AnchorHref is the most that may remain.
    for (const QTextFormat& f : ed.document()->body()->allFormats()) {
      QVERIFY(!f.hasProperty(QTextFormat::AnchorHref) ||
              f.stringProperty(QTextFormat::AnchorHref).isEmpty());
      Q_UNUSED(f);
    }
    // Walks each fragment of each block, counting images and refusing any anchor.
    for (QTextBlock b = ed.document()->body()->begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (f.isImageFormat()) ++pictures;
        QVERIFY(!f.isAnchor());
      }
    }
    QCOMPARE(pictures, 1);
    // No address of a file or of the web is left anywhere in what is stored.
    const QByteArray stored = ed.GetDocumentBytes();
    // Searches the raw saved bytes, which also covers title, alt and background values that the
    // format loops above never read.
    for (const char* address : {"http", "file:", "/etc/", "example.com"})
      QVERIFY2(!stored.contains(address), address);
    // and it all goes into our bytes
    DocumentEditor other;
    // A fresh editor loading the saved bytes still has the one image, so the picture travels
    // inside the bytes.
    QVERIFY(other.LoadDocumentBytes(ed.GetDocumentBytes()));
    QCOMPARE(other.document()->images().size(), 1);
  }

  void docFailuresAreTold_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("converter missing") << "missing"
                                       << "转换程序不能启动";
    QTest::newRow("not a Word file") << "real"
                                     << "文件已损坏或不是 Word 文档";
    QTest::newRow("converter hangs") << "hang"
                                     << "转换超时";
  }
  void docFailuresAreTold() {
    QFETCH(QString, setup);
    QFETCH(QString, message);
    ScriptedDialogs seam;
    QTemporaryDir dir;
    // The path is inside the temporary dir and is never created, so starting the converter fails.
    if (setup == "missing") setDocConverterProgram(dir.filePath(QStringLiteral("no-such-wvHtml")));
    // With the override cleared by cleanup, this row uses whatever program is configured by
    // default and skips when there is none; the real converter rejects the plain text file.
    if (setup == "real" && docConverterProgram().isEmpty())
      QSKIP("wvHtml (package wv) is not installed");
    if (setup == "hang") {
      // The script sleeps 10 s before copying, and the 300 ms timeout makes the editor give up
      // first, so the row never waits the full sleep.
      setDocConverterProgram(fakeConverter(dir, "<p>x</p>", "sleep 10\n"));
      setDocConversionTimeout(300);
    }
    const QString doc =
        writeFile(dir, QStringLiteral("x.doc"), "this is not a Word document at all");
    DocumentEditor ed;
    // Text typed without StartBlankDocument; it must survive each converter failure.
    ed.InsertDocumentText(QStringLiteral("原文"));
    seam.message(QMessageBox::Ok);
    QVERIFY(!ed.OpenDocumentFile(doc));
    QVERIFY2(seam.texts().last().contains(message), qPrintable(seam.texts().last()));
    QCOMPARE(ed.GetSheetText(), QStringLiteral("原文"));
    QVERIFY(seam.failures().isEmpty());
  }
};

QTEST_MAIN(TstDocumentFiles)
#include "tst_document_files.moc"
