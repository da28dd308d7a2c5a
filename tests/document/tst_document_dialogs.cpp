// The unit's own dialogs, driven through the dialog seam.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "fixtures.h"
#include "platform/document/document.h"
#include "platform/document/document_dialogs.h"
#include "platform/ui/fonts.h"
#include "tests/support/scripted_dialogs.h"

using namespace wb;
using namespace wbtest;

namespace {
// Hands a whole-body selection to the editor's view, because the editor's commands act on the
// view's own cursor and not on a cursor the test holds.
void selectAll(DocumentEditor& ed) {
  QTextCursor c(ed.document()->body());
  c.select(QTextCursor::Document);
  ed.textEdit()->setTextCursor(c);
}
}  // namespace

// Most tests make their own editor and, where a dialog opens, their own ScriptedDialogs. Its
// modal() is called before the editor command and names the dialog by object name; the lambda then
// runs against that dialog once the editor shows it.
class TstDocumentDialogs : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs once before the first test. The font dialog test expects installed faces to be offered
  // under the documents' names, for example 宋体 and not AR PL UMing CN.
  void initTestCase() { installFontSubstitutions(); }

  // Only what the user changed applies: a new size alone keeps each face of the
  // selection, and a face is offered and written under the documents' own name.
  // What the selection mixes shows empty or half ticked, so that any choice for
  // it, the face at the caret included, is applied to the whole selection.
  void fontDialogAppliesWhatChanged() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QTextCursor c(ed.document()->body());
    // Two runs with different faces and only the second bold, so the selection mixes face and
    // weight but shares one size.
    QTextCharFormat song, kai;
    song.setFontFamilies(QStringList{QStringLiteral("宋体")});
    kai.setFontFamilies(QStringList{QStringLiteral("楷体_GB2312")});
    kai.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("主诉"), song);
    c.insertText(QStringLiteral("发热"), kai);
    // 主诉 takes positions 0 to 2 and 发热 takes 2 to 4, so the selection covers both runs.
    selectAll(ed);
    seam.modal(QStringLiteral("FontDialog"), [](QDialog* d) {
      auto* f = qobject_cast<FontDialog*>(d);
      // An index of -1 means no face is shown, which is how a mixed face appears.
      QCOMPARE(f->family->currentIndex(), -1);                   // two faces
      QCOMPARE(f->size->currentText(), QStringLiteral("10.5"));  // one size
      QCOMPARE(f->bold->checkState(), Qt::PartiallyChecked);
      QCOMPARE(f->italic->checkState(), Qt::Unchecked);
      QVERIFY(f->family->findText(QStringLiteral("宋体")) >= 0);
      QCOMPARE(f->family->findText(QStringLiteral("AR PL UMing CN")), -1);  // shown as 宋体
      // Only the size field is touched, so only the size may reach the text.
      f->size->setCurrentText(QStringLiteral("16"));
      d->accept();
    });
    ed.ShowFontDialog();
    // A cursor's charFormat is that of the character before its position, so formatAt(1) reads 主
    // and formatAt(3) reads 发.
    auto formatAt = [&](int position) {
      QTextCursor at(ed.document()->body());
      at.setPosition(position);
      return at.charFormat();
    };
    for (int position : {1, 2, 3, 4}) QCOMPARE(formatAt(position).fontPointSize(), 16.0);
    QCOMPARE(formatAt(1).fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
    QCOMPARE(formatAt(3).fontFamilies().toStringList(), QStringList{QStringLiteral("楷体_GB2312")});
    QCOMPARE(formatAt(3).fontWeight(), int(QFont::Bold));
    // A face chosen alone: written under its document name, sizes and weights kept;
    // the face of the last character is a choice like any other.
    seam.modal(QStringLiteral("FontDialog"), [](QDialog* d) {
      auto* f = qobject_cast<FontDialog*>(d);
      // The size written in the first pass now shows as the one size of the whole selection.
      QCOMPARE(f->size->currentText(), QStringLiteral("16"));
      // 楷体_GB2312 is already the face of the last character, yet choosing it still writes it over
      // 主诉.
      f->family->setCurrentText(QStringLiteral("楷体_GB2312"));
      d->accept();
    });
    ed.ShowFontDialog();
    QCOMPARE(formatAt(1).fontFamilies().toStringList(), QStringList{QStringLiteral("楷体_GB2312")});
    QCOMPARE(formatAt(3).fontPointSize(), 16.0);
    QCOMPARE(formatAt(3).fontWeight(), int(QFont::Bold));
    // 主 keeps its own weight because only the face changed in this pass.
    QVERIFY(formatAt(1).fontWeight() != int(QFont::Bold));
    // A half tick left alone keeps each weight; a click makes the whole selection bold.
    seam.modal(QStringLiteral("FontDialog"), [](QDialog* d) {
      auto* f = qobject_cast<FontDialog*>(d);
      QCOMPARE(f->family->currentText(), QStringLiteral("楷体_GB2312"));
      // A single click on the partially checked box goes straight to Checked, as the next line
      // confirms.
      f->bold->click();
      QCOMPARE(f->bold->checkState(), Qt::Checked);
      d->accept();
    });
    ed.ShowFontDialog();
    for (int position : {1, 2, 3, 4}) QCOMPARE(formatAt(position).fontWeight(), int(QFont::Bold));
    // Cancelled, or accepted unchanged: nothing changes.
    const QByteArray before = ed.GetDocumentBytes();
    seam.modal(QStringLiteral("FontDialog"), [](QDialog* d) { d->reject(); });
    ed.ShowFontDialog();
    // Accepting with no field touched must write nothing at all, not even the values the dialog
    // shows.
    seam.modal(QStringLiteral("FontDialog"), [](QDialog* d) { d->accept(); });
    ed.ShowFontDialog();
    QCOMPARE(ed.GetDocumentBytes(), before);
    // A QCOMPARE inside a lambda returns only from that lambda, so each test also checks that the
    // seam's failure list is empty.
    QVERIFY(seam.failures().isEmpty());
  }

  void paragraphDialogAndAlignments() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    // "\r\n" separates paragraphs, which gives two blocks for the loop below.
    ed.InsertDocumentText(QStringLiteral("一\r\n二"));
    selectAll(ed);
    seam.modal(QStringLiteral("ParagraphDialog"), [](QDialog* d) {
      auto* p = qobject_cast<ParagraphDialog*>(d);
      // Indents are entered in millimetres, space in points and line spacing in percent, as the
      // checks below convert them.
      p->leftIndent->setValue(10);
      p->firstLineIndent->setValue(7.4);
      p->spaceAfter->setValue(6);
      p->lineSpacing->setValue(150);
      // Index 3 is distributed. It is stored as justify plus the Distributed property.
      p->alignment->setCurrentIndex(3);
      d->accept();
    });
    ed.ShowParagraphDialog();
    for (QTextBlock b = ed.document()->body()->begin(); b.isValid(); b = b.next()) {
      const QTextBlockFormat f = b.blockFormat();
      // The left indent is stored in pixels at 96 per inch: 10 / 25.4 * 96 = 37.8, rounded to 38.
      QCOMPARE(qRound(f.leftMargin()), qRound(10 / 25.4 * 96));
      QCOMPARE(f.lineHeight(), 150.0);
      // 6 points of space after become 6 * 96 / 72 = 8 pixels of bottom margin.
      QCOMPARE(qRound(f.bottomMargin()), 8);
      QVERIFY(f.boolProperty(docprop::Distributed));
      QVERIFY(f.alignment() & Qt::AlignJustify);
    }
    // The alignment buttons; distributed is kept through the bytes.
    for (int a : {0, 1, 2}) {
      // Acts on the caret's paragraph, which is the first block. Indices 0, 1 and 2 give left,
      // centre and right, and each clears Distributed.
      ed.SetParagraphAlignment(a);
      const QTextBlockFormat f = ed.document()->body()->begin().blockFormat();
      QVERIFY(!f.boolProperty(docprop::Distributed));
      QCOMPARE(f.alignment() & Qt::AlignHorizontal_Mask, a == 0   ? Qt::AlignLeft
                                                         : a == 1 ? Qt::AlignHCenter
                                                                  : Qt::AlignRight);
    }
    QVERIFY(seam.failures().isEmpty());
  }

  // A distributed paragraph spreads every line over the width, its only or last
  // line included: a form label such as 姓名 fills its cell. Kept through the bytes.
  void distributedSpreadsTheLastLine() {
    DocumentEditor ed;
    ed.StartBlankDocument();
    ed.InsertDocumentText(QStringLiteral("姓名\r\n住址"));
    QTextCursor first(ed.document()->body());
    ed.textEdit()->setTextCursor(first);
    // Only the caret's paragraph, 姓名, is distributed. 住址 stays left-aligned as the contrast case.
    ed.SetParagraphAlignment(3);
    // Returns the x position after the block's last character as a fraction of the line width.
    // length() counts the paragraph separator, so length() - 1 is the position just after the last
    // character, and a value near 1 means the text reaches the right edge.
    auto spread = [](QTextDocument* doc, int blockNumber) {
      // The layout lines stay empty until the document is laid out, and size() forces that layout.
      doc->size();  // lays it out
      const QTextBlock b = doc->findBlockByNumber(blockNumber);
      const QTextLine line = b.layout()->lineAt(0);
      return line.cursorToX(b.length() - 1) / line.width();
    };
    QVERIFY(spread(ed.document()->body(), 0) > 0.99);
    QVERIFY(spread(ed.document()->body(), 1) < 0.5);  // the left-aligned one stays
    DocumentEditor reopened;
    // Reopening from the saved bytes shows that distributed survives the stored form, not just the
    // in-memory format.
    QVERIFY(reopened.LoadDocumentBytes(ed.GetDocumentBytes()));
    QVERIFY(spread(reopened.document()->body(), 0) > 0.99);
    // A new paragraph typed after a distributed one is distributed too.
    QTextCursor end(reopened.document()->body());
    // Position 2 is the end of 姓名, so Return starts a new paragraph after the distributed one.
    end.setPosition(2);
    reopened.textEdit()->setTextCursor(end);
    QTest::keyClick(reopened.textEdit(), Qt::Key_Return);
    typeKeys(reopened.textEdit(), QStringLiteral("性别"));
    QVERIFY(spread(reopened.document()->body(), 1) > 0.99);
    // A label in a table cell fills its cell.
    QTextCursor end2(reopened.document()->body());
    end2.movePosition(QTextCursor::End);
    // A one-row, three-column table at the end gives a cell narrower than the page, to check the
    // spread against the cell width.
    QTextTable* t = end2.insertTable(1, 3);
    QTextCursor cell = t->cellAt(0, 0).firstCursorPosition();
    cell.insertText(QStringLiteral("姓名"));
    reopened.textEdit()->setTextCursor(cell);
    reopened.SetParagraphAlignment(3);
    const QTextBlock label = t->cellAt(0, 0).firstCursorPosition().block();
    // The cell's block is looked up by number in the whole body, because a cell's blocks are
    // numbered together with the body's blocks.
    QVERIFY(spread(reopened.document()->body(), label.blockNumber()) > 0.99);
  }

  void scriptsColourAndFont() {
    DocumentEditor ed;
    ed.StartBlankDocument();
    ed.InsertDocumentText(QStringLiteral("m2"));
    QTextCursor c(ed.document()->body());
    // Selects only "2", from position 1 to 2.
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    ed.textEdit()->setTextCursor(c);
    ed.SetTextScript(1);
    // c is a separate cursor on the same document, so it sees what the editor wrote. Its
    // charFormat reads the character before position 2, which is the "2".
    QCOMPARE(c.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    ed.SetTextScript(2);
    QCOMPARE(ed.textEdit()->textCursor().charFormat().verticalAlignment(),
             QTextCharFormat::AlignSubScript);
    ed.SetTextScript(0);
    QCOMPARE(ed.textEdit()->textCursor().charFormat().verticalAlignment(),
             QTextCharFormat::AlignNormal);
    // In 0x00BBGGRR, 255 sets red to 255 and green and blue to 0.
    ed.SetSelectionTextColor(255);  // the platform's red, 0x00BBGGRR
    QCOMPARE(ed.textEdit()->textCursor().charFormat().foreground().color(), QColor(255, 0, 0));
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCursor it = ed.textEdit()->textCursor();
    // Italic is merged straight onto the selection, past the editor, so the next step has an
    // attribute it must drop.
    it.mergeCharFormat(italic);
    // The tool bar's bold button hands over a whole font record: what it does not
    // set (italic here) is off afterwards.
    QFont f(QStringLiteral("AR PL UMing CN"));
    f.setPointSize(12);
    f.setBold(true);
    ed.SetSelectionFont(f);
    QCOMPARE(ed.textEdit()->textCursor().charFormat().fontPointSize(), 12.0);
    QCOMPARE(ed.textEdit()->textCursor().charFormat().fontWeight(), int(QFont::Bold));
    QVERIFY(!ed.textEdit()->textCursor().charFormat().fontItalic());
  }

  void findAndReplaceDialog() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    // The capital T sits at 3, the lower-case t at 10 and the second capital T at 15.
    ed.InsertDocumentText(QStringLiteral("体温 T 36.5，t 正常，T 复测"));
    seam.modal(QStringLiteral("ReplaceDialog"), [&](QDialog* d) {
      auto* r = qobject_cast<ReplaceDialog*>(d);
      r->findText->setText(QStringLiteral("T"));
      r->replaceText->setText(QStringLiteral("体温"));
      // Match case is on, so the t at 10 is never found.
      r->matchCase->setChecked(true);
      r->findNextButton->click();
      QCOMPARE(ed.textEdit()->textCursor().selectedText(), QStringLiteral("T"));
      QCOMPARE(ed.textEdit()->textCursor().selectionStart(), 3);
      // Replacing "T" with "体温" adds one character, so the second capital T moves from 15 to 16
      // and is the one selected next.
      r->replaceButton->click();  // replaces the found one and finds the next
      QCOMPARE(ed.textEdit()->textCursor().selectionStart(), 16);
      r->replaceAllButton->click();
      // After the single click on Replace only one capital T is left, so Replace All reports 1.
      QCOMPARE(r->status->text(), QStringLiteral("已替换 1 处。"));
      r->findText->setText(QStringLiteral("无此内容"));
      r->findNextButton->click();
      QCOMPARE(r->status->text(), QStringLiteral("找不到查找内容。"));
      r->closeButton->click();
    });
    ed.ShowReplaceDialog();
    QCOMPARE(ed.GetSheetText(), QStringLiteral("体温 体温 36.5，t 正常，体温 复测"));
    // Without match case the lower-case one goes as well.
    QCOMPARE(ed.ReplaceAll(QStringLiteral("T"), QStringLiteral("X"), false), 1);
    QVERIFY(ed.GetSheetText().contains(QStringLiteral("X 正常")));
    QVERIFY(seam.failures().isEmpty());
  }

  void symbolDialog() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    QStringList all;
    // groups() yields pairs whose second member is a list of symbols. Flattening them lets the
    // loop check every group at once.
    for (const auto& g : SymbolDialog::groups()) all << g.second;
    for (const char* s :
         {"℃", "±", "×", "÷", "↑", "↓", "→", "≤", "≥", "‰", "α", "β", "Ⅳ", "①", "mmHg", "μmol/L"}) {
      // QVERIFY2 prints the symbol that is missing.
      QVERIFY2(all.contains(QString::fromUtf8(s)), s);
    }
    seam.modal(QStringLiteral("SymbolDialog"), [](QDialog* d) {
      auto* s = qobject_cast<SymbolDialog*>(d);
      s->choose(QStringLiteral("℃"));
      QCOMPARE(s->chosen(), QStringLiteral("℃"));
      d->accept();
    });
    ed.InsertDocumentText(QStringLiteral("36.5"));
    // The chosen symbol goes in at the caret, after 36.5.
    ed.InsertSymbolFromDialog();
    QCOMPARE(ed.GetSheetText(), QStringLiteral("36.5℃"));
    seam.modal(QStringLiteral("SymbolDialog"), [](QDialog* d) { d->reject(); });
    // A cancelled dialog inserts nothing.
    ed.InsertSymbolFromDialog();
    QCOMPARE(ed.GetSheetText(), QStringLiteral("36.5℃"));
    QVERIFY(seam.failures().isEmpty());
  }

  void pageSetupDialog() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    const int widthBefore = ed.textEdit()->lineWrapColumnOrWidth();
    seam.modal(QStringLiteral("PageSetupDialog"), [](QDialog* d) {
      auto* p = qobject_cast<PageSetupDialog*>(d);
      QCOMPARE(p->paper->currentIndex(), 0);  // A4
      // Index 1 sets the paper width to 185 mm, as the next check shows.
      p->paper->setCurrentIndex(1);
      QCOMPARE(p->paperWidth->value(), 185.0);
      p->marginLeft->setValue(25);
      p->marginTop->setValue(20.5);
      p->marginRight->setValue(15);
      p->marginBottom->setValue(10);
      d->accept();
    });
    ed.ShowPageSetupDialog();
    // Millimetres are kept in tenths: 185 mm becomes 1850, a left margin of 25 becomes 250 and a
    // top margin of 20.5 becomes 205. The fields run width, height, left, top, right and bottom,
    // then a flag that stays false.
    QCOMPARE(ed.pageSetup(), (PageSetup{1850, 2670, 250, 205, 150, 100, false}));
    QVERIFY(ed.IsDocumentModified());
    QVERIFY(ed.textEdit()->lineWrapColumnOrWidth() <
            widthBefore);  // the view follows the text width
    QVERIFY(seam.failures().isEmpty());
  }

  void pageNumberAndHeaderFooterEditing() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    seam.modal(QStringLiteral("PageNumberDialog"), [](QDialog* d) {
      auto* p = qobject_cast<PageNumberDialog*>(d);
      // Position index 1 puts the number in the footer and alignment index 2 aligns it right, as
      // the checks show.
      p->position->setCurrentIndex(1);
      p->alignment->setCurrentIndex(2);
      d->accept();
    });
    ed.ShowPageNumberDialog();
    QCOMPARE(ed.GetPageFooterText(), QStringLiteral("1"));
    QTextCursor f(ed.document()->footer());
    // Position 1 reads the format of the "1", which must be a page-number field and not plain
    // text.
    f.setPosition(1);
    QCOMPARE(f.charFormat().intProperty(docprop::FieldKind), int(FieldPageNumber));
    QVERIFY(ed.document()->footer()->begin().blockFormat().alignment() & Qt::AlignRight);
    QVERIFY(!ed.footerView()->isHidden());

    seam.modal(QStringLiteral("PageHeaderDialog"), [](QDialog* d) {
      auto* p = qobject_cast<PartEditDialog*>(d);
      p->editor->setPlainText(QStringLiteral("某医院病历续页"));
      p->alignment->setCurrentIndex(1);
      d->accept();
    });
    ed.EditPageHeader();
    QCOMPARE(ed.GetPageHeaderText(), QStringLiteral("某医院病历续页"));
    QVERIFY(ed.document()->header()->begin().blockFormat().alignment() & Qt::AlignHCenter);
    // The footer dialog edits a copy: cancel leaves the field where it was.
    seam.modal(QStringLiteral("PageFooterDialog"), [](QDialog* d) {
      auto* p = qobject_cast<PartEditDialog*>(d);
      QCOMPARE(p->editor->toPlainText(), QStringLiteral("1"));
      p->editor->setPlainText(QStringLiteral("变了"));
      d->reject();
    });
    ed.EditPageFooter();
    // The field survives a cancelled edit, because the dialog worked on a copy.
    QCOMPARE(ed.GetPageFooterText(), QStringLiteral("1"));
    DocumentEditor other;
    QVERIFY(other.LoadDocumentBytes(ed.GetDocumentBytes()));
    QCOMPARE(other.GetPageHeaderText(), QStringLiteral("某医院病历续页"));
    QTextCursor of(other.document()->footer());
    of.setPosition(1);
    QCOMPARE(of.charFormat().intProperty(docprop::FieldKind), int(FieldPageNumber));
    QVERIFY(seam.failures().isEmpty());
    // Zero pending means every queued script was used by a dialog that really opened.
    QCOMPARE(seam.pending(), 0);
  }

  void readOnlyOpensNoEditingDialog() {
    ScriptedDialogs seam;
    DocumentEditor ed;
    ed.StartBlankDocument();
    // Protection 1 makes the document read-only.
    ed.SetDocumentProtection(1);
    ed.ShowPageSetupDialog();
    ed.ShowPageNumberDialog();
    ed.EditPageHeader();
    // No dialog opens. Each refused command beeps instead, once for each of the three calls.
    QVERIFY(seam.asked().isEmpty());
    QVERIFY(seam.beeps() >= 3);
  }
};

QTEST_MAIN(TstDocumentDialogs)
#include "tst_document_dialogs.moc"
