/*
 * DocumentTextEdit shows a document's body and hands every key, input-method commit, paste and
 * drop to its owner, DocumentEditor. The owner makes each change through a few shared paths, which
 * first ask mayEdit about protected frames and locked cells. With revision marking on, those paths
 * mark text as inserted or deleted, with author and time, instead of only changing it, and
 * RevisionShading draws the marks in colour. Keystrokes share undo steps through a typing run,
 * while placeholder fills share one edit block per event and clear the undo history, so many
 * operations call endFillBatch first. Header and footer show in read-only strips and change only
 * through dialogs and setters.
 */
#include "platform/document/document_editor.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/document/document_dialogs.h"
#include "platform/document/document_import.h"
#include "platform/ui/dialogs.h"

namespace wb {

namespace {

// The clipboard and drag type under which mimeForSelection stores a selection as an encoded
// document part; pasteMime prefers it over HTML, pictures and text, so a copy inside the program
// keeps every format and property.
const QString kMimeType = QStringLiteral("application/x-wardbook-document");
// Picture files larger than this (32 MiB) are not read by InsertDocumentObject: their bytes stay
// empty and the user gets the unreadable-picture message.
constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;
// Typing after a pause this long starts a new undo step.
constexpr qint64 kTypingPauseMs = 2000;

// Colours of revision authors, by a stable hash of the name.
QColor authorColor(const QString& author) {
  // Five fixed colours: each author name lands on one of them by the remainder of its hash divided
  // by five, so two authors may share a colour.
  static const QColor palette[] = {QColor(0xC0, 0x00, 0x00), QColor(0x00, 0x50, 0xC0),
                                   QColor(0x00, 0x80, 0x30), QColor(0x90, 0x00, 0x90),
                                   QColor(0xC0, 0x60, 0x00)};
  return palette[qHash(author) % 5];
}

// Shows revision marks in colour (insertions underlined, deletions struck through)
// as an overlay of the view; the document's own formats stay untouched.
class RevisionShading : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  // For each fragment that carries a revision kind, an overlay sets the author's colour plus an
  // underline for insertions or a strike-out for deletions. The stored char formats stay as they
  // are.
  void highlightBlock(const QString&) override {
    // The cheap test comes first: with no revision format anywhere in the document, the block's
    // fragments are not walked at all.
    if (!anyRevision()) return;
    const QTextBlock b = currentBlock();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      const QTextCharFormat cf = f.charFormat();
      const int kind = cf.intProperty(docprop::RevisionKind);
      if (kind == RevisionNone) continue;
      QTextCharFormat o;
      o.setForeground(authorColor(cf.stringProperty(docprop::RevisionAuthor)));
      if (kind == RevisionInsert) o.setFontUnderline(true);
      else o.setFontStrikeOut(true);
      // setFormat takes offsets inside the block. A fragment at document position 120, in a block
      // starting at 100, with length 7, is shaded over offsets 20 to 26.
      setFormat(f.position() - b.position(), f.length(), o);
    }
  }

 private:
  // A document without any revision format has nothing to shade: its list of
  // formats (a few dozen, shared, not copied) is looked at again only when it
  // changed, so a long record is not walked fragment by fragment for nothing.
  bool anyRevision() {
    // Comparing the list's data pointer and size with the last ones seen is how a change is
    // noticed without comparing the formats themselves.
    const QList<QTextFormat> formats = document()->allFormats();
    if (document() != seenDocument_ || formats.constData() != seenFormats_ ||
        formats.size() != seenCount_) {
      seenDocument_ = document();
      seenFormats_ = formats.constData();
      seenCount_ = formats.size();
      hasRevision_ = std::any_of(formats.cbegin(), formats.cend(), [](const QTextFormat& f) {
        return f.intProperty(docprop::RevisionKind) != RevisionNone;
      });
    }
    return hasRevision_;
  }

  // The document, data pointer and count of the last format list looked at; any one of them
  // differing starts a new scan. The count starts at -1, so the first call always scans.
  const QTextDocument* seenDocument_ = nullptr;
  const QTextFormat* seenFormats_ = nullptr;
  qsizetype seenCount_ = -1;
  // The result of the last scan, reused while the three keys above stay the same.
  bool hasRevision_ = false;
};

// Maps the editor's alignment codes to Qt: 0 gives left, 2 right and 3 justify, while 1 and any
// other value give centre.
Qt::Alignment toQtAlignment(int alignment) {
  switch (alignment) {
    case 0:
      return Qt::AlignLeft;
    case 2:
      return Qt::AlignRight;
    case 3:
      return Qt::AlignJustify;
    default:
      return Qt::AlignHCenter;
  }
}

// The inverse of setAlignment. The Distributed property wins and reads as 3; then the centre,
// right and justify flags are tested in that order, and anything else reads as 0. A block
// justified by Qt alone, without the property, also reads as 3.
int fromBlockFormat(const QTextBlockFormat& f) {
  if (f.boolProperty(docprop::Distributed)) return 3;
  const Qt::Alignment a = f.alignment();
  if (a & Qt::AlignHCenter) return 1;
  if (a & Qt::AlignRight) return 2;
  if (a & Qt::AlignJustify) return 3;
  return 0;
}

// Code 3 sets both justify and the Distributed property, and every other code clears the property,
// so fromBlockFormat gives back the same code.
void setAlignment(QTextBlockFormat& f, int alignment) {
  f.setAlignment(toQtAlignment(alignment));
  f.setProperty(docprop::Distributed, alignment == 3);
}

// Turns every line end into U+2028, a line break inside a paragraph, so a filled value never
// splits its block or cell into new paragraphs. CR LF is replaced first, so "a CR LF b" gives one
// break where replacing CR and LF alone would give two.
QString lineBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QString(QChar(0x2028)));
  text.replace(QLatin1Char('\n'), QChar(0x2028));
  text.replace(QLatin1Char('\r'), QChar(0x2028));
  return text;
}

// Strips the three revision properties (kind, author and time), so the format reads as plain
// unmarked text.
QTextCharFormat withoutRevision(QTextCharFormat f) {
  f.clearProperty(docprop::RevisionKind);
  f.clearProperty(docprop::RevisionAuthor);
  f.clearProperty(docprop::RevisionTime);
  return f;
}

// The format typed text takes after `f`: never a picture or a field.
QTextCharFormat typingFormat(QTextCharFormat f) {
  // Revision marks go first; insertionFormat adds a fresh mark afterwards when marking is on.
  f = withoutRevision(f);
  // Text typed right after a picture or another object would otherwise take the object's format.
  // Clearing the object and image properties leaves only the character look.
  if (f.isImageFormat() || f.objectType() != QTextFormat::NoObject) {
    for (int id :
         {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
          int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality),
          int(QTextFormat::ImageTitle), int(QTextFormat::ImageAltText)}) {
      f.clearProperty(id);
    }
  }
  // A field such as the page number carries its kind and a background. Text typed after it keeps
  // neither, so it is not shown or treated as part of the field.
  if (f.intProperty(docprop::FieldKind) != FieldNone) {
    f.clearProperty(docprop::FieldKind);
    f.clearBackground();
  }
  return f;
}

// One run of uniform character format inside a range: its start position, its length, and the
// format it had when it was collected.
struct Segment {
  int pos;
  int len;
  QTextCharFormat format;
};

// The fragments of [start, end), cut to the range, in document order.
QList<Segment> segments(QTextDocument* doc, int start, int end) {
  // The block loop stops at the first block that starts at or past end. Callers that change the
  // text walk the list from the back, so earlier positions stay valid.
  QList<Segment> out;
  for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      // Each fragment is cut to the range. For example, fragments [0,5) and [5,12) with the range
      // [3,8) give {3,2} and {5,3}.
      const int s = qMax(start, f.position());
      const int e = qMin(end, f.position() + f.length());
      if (s < e) out.append({s, e - s, f.charFormat()});
    }
  }
  return out;
}

// True when both positions lie in the same frame and, for a table, in the same cell. A deletion
// across such a boundary would join the contents of two containers.
bool sameContainer(QTextDocument* doc, int a, int b) {
  QTextFrame* fa = doc->frameAt(a);
  if (fa != doc->frameAt(b)) return false;
  if (auto* t = qobject_cast<QTextTable*>(fa)) return t->cellAt(a) == t->cellAt(b);
  return true;
}

// A face can be stored under either property (the families list or the single family), so both
// count.
bool hasFace(const QTextCharFormat& f) {
  return f.hasProperty(QTextFormat::FontFamilies) || f.hasProperty(QTextFormat::FontFamily);
}

// A value written into an empty cell or text box that has no face or size of its
// own takes those of the text just before it (a label in the cell beside it),
// as text typed there would in any word processor.
QTextCharFormat withFaceAround(QTextDocument* doc, int position, QTextCharFormat f) {
  // A format that already has both a face and a size is returned untouched. Otherwise up to 50
  // blocks before the position are searched, nearest first.
  const bool face = hasFace(f), size = f.hasProperty(QTextFormat::FontPointSize);
  if (face && size) return f;
  QTextBlock b = doc->findBlock(position).previous();
  for (int looked = 0; b.isValid() && looked < 50; b = b.previous(), ++looked) {
    QTextCharFormat around;
    bool found = false;
    // Within a block, the last valid fragment that is neither a picture nor marked deleted wins,
    // since it is the text closest to the position.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const QTextCharFormat ff = frag.charFormat();
      if (!frag.isValid() || ff.isImageFormat() ||
          ff.intProperty(docprop::RevisionKind) == RevisionDelete)
        continue;
      around = ff;
      found = true;
    }
    // A block with no usable fragment does not stop the search. The first block that has one ends
    // it, whether or not that fragment carries a face or size.
    if (!found) continue;
    for (int id : {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily)}) {
      // Only properties the value lacks are copied, and only those the neighbour really has, so a
      // face or size the value set itself is kept.
      if (!face && around.hasProperty(id)) f.setProperty(id, around.property(id));
    }
    if (!size && around.hasProperty(QTextFormat::FontPointSize))
      f.setFontPointSize(around.fontPointSize());
    break;
  }
  return f;
}

// Pasted content (or an opened file) carries no lock or protection of the place it
// came from.
void withoutLocks(QTextDocument* part) {
  // allFrames walks every frame from the root, so tables and text boxes at any depth are reached.
  for (QTextFrame* frame : allFrames(part->rootFrame())) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      for (int r = 0; r < table->rows(); ++r) {
        for (int col = 0; col < table->columns(); ++col) {
          QTextTableCell cell = table->cellAt(r, col);
          // A merged cell answers cellAt for every grid position it covers. Only its top-left
          // position is handled, so its format is written once.
          if (cell.row() != r || cell.column() != col ||
              !cell.format().hasProperty(docprop::Locked))
            continue;
          QTextCharFormat f = cell.format();
          f.clearProperty(docprop::Locked);
          cell.setFormat(f);
        }
      }
    }
    // Protected is cleared on every frame that has it, tables included, since a table is also a
    // frame.
    QTextFrameFormat ff = frame->frameFormat();
    if (ff.hasProperty(docprop::Protected)) {
      ff.clearProperty(docprop::Protected);
      frame->setFrameFormat(ff);
    }
  }
}

double mmToPx(double mm) { return mm / 25.4 * 96.0; }
double pxToMm(double px) { return px * 25.4 / 96.0; }

}  // namespace

// ------------------------------------------------------------------ text view

DocumentTextEdit::DocumentTextEdit(DocumentEditor* owner) : QTextEdit(owner), owner_(owner) {
  // Tab stays in the view, so keyPressEvent can move between cells or type a tab instead of moving
  // the focus.
  setTabChangesFocus(false);
}

// In a table, Tab and Shift+Tab move to the next and previous cell, as in any
// word processor; the caret only moves, so nothing needs the edit check.
bool DocumentTextEdit::moveToNeighbourCell(bool backwards) {
  QTextCursor c = textCursor();
  QTextTable* table = c.currentTable();
  if (!table) return false;
  const QTextTableCell cell = table->cellAt(c);
  if (!cell.isValid()) return false;
  // Forwards, the next column lies past the cell's column span; backwards, it is one column to the
  // left. In a 3x3 table, moving forward from (0,2) gives column 3, past the end, so the next cell
  // is (1,0); moving back from (1,0) wraps column -1 to (0,2).
  int row = cell.row(), column = cell.column() + (backwards ? -1 : cell.columnSpan());
  if (column >= table->columns()) {
    column = 0;
    row += cell.rowSpan();
  } else if (column < 0) {
    column = table->columns() - 1;
    --row;
  }
  // Returning true at either end still uses up the key, so Tab inside a table never types a tab
  // character.
  if (row < 0 || row >= table->rows()) return true;  // stays in the first or last cell
  const QTextTableCell next = table->cellAt(row, column);
  if (!next.isValid()) return true;
  QTextCursor to = next.firstCursorPosition();
  // The whole content of the target cell is selected, so typing replaces it.
  to.setPosition(next.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  setTextCursor(to);
  return true;
}

void DocumentTextEdit::keyPressEvent(QKeyEvent* e) {
  DocumentEditor* o = owner_;
  // The event is accepted up front, and the base handler may change that for keys it does not use.
  // Every key that changes text goes to the owner's editing methods, which check protection, mark
  // revisions and group undo steps.
  e->accept();
  if (e->key() == Qt::Key_Escape && o->tableMode_ != DocumentEditor::TableMode::None) {
    o->LeaveTableMode();
    return;
  }
  if (e->key() == Qt::Key_O && e->modifiers() == Qt::ControlModifier) {
    o->RunTextFrameCommand();
    return;
  }
  if (e->matches(QKeySequence::Copy)) {
    o->CopySelection();
    return;
  }
  if (e->matches(QKeySequence::Cut)) {
    o->CutSelection();
    return;
  }
  if (e->matches(QKeySequence::Paste)) {
    o->PasteClipboard();
    return;
  }
  if (e->matches(QKeySequence::Undo)) {
    o->UndoEdit();
    return;
  }
  if (e->matches(QKeySequence::Redo) ||
      (e->key() == Qt::Key_Y && e->modifiers() == Qt::ControlModifier)) {
    o->RedoEdit();
    return;
  }
  // The word and line deletions are tested before plain Delete and Backspace, whose key-code
  // fallbacks below would also catch Ctrl+Backspace and Ctrl+Delete.
  if (e->matches(QKeySequence::DeleteStartOfWord)) {
    o->deleteKey(DocumentEditor::DeleteKind::PreviousWord);
    return;
  }
  if (e->matches(QKeySequence::DeleteEndOfWord)) {
    o->deleteKey(DocumentEditor::DeleteKind::NextWord);
    return;
  }
  if (e->matches(QKeySequence::DeleteEndOfLine)) {
    o->deleteKey(DocumentEditor::DeleteKind::EndOfLine);
    return;
  }
  if (e->matches(QKeySequence::DeleteCompleteLine)) {
    o->deleteKey(DocumentEditor::DeleteKind::CompleteLine);
    return;
  }
  if (e->matches(QKeySequence::Delete) || e->key() == Qt::Key_Delete) {
    o->deleteKey(DocumentEditor::DeleteKind::Next);
    return;
  }
  if (e->matches(QKeySequence::Backspace) || e->key() == Qt::Key_Backspace) {
    o->deleteKey(DocumentEditor::DeleteKind::Previous);
    return;
  }
  // The line-separator shortcut types U+2028, a break that stays inside the paragraph, while the
  // paragraph separator goes through insertParagraph.
  if (e->matches(QKeySequence::InsertLineSeparator)) {
    o->typeText(QString(QChar(0x2028)));
    return;
  }
  if (e->matches(QKeySequence::InsertParagraphSeparator)) {
    o->insertParagraph();
    return;
  }
  // Tab and Backtab first try to move between table cells, and Shift+Tab also counts as backwards.
  // Outside a table the call returns false, and a plain Tab is typed below.
  if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
      moveToNeighbourCell(e->key() == Qt::Key_Backtab || e->modifiers() & Qt::ShiftModifier))
    return;
  if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
    o->typeText(QStringLiteral("\t"));
    return;
  }
  const QString text = e->text();
  // Shift and the keypad flag don't decide. Ctrl+Alt counts as printable because some layouts
  // produce characters with it (AltGr), and so does a group switch.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  bool printable = !text.isEmpty() &&
                   (mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier) ||
                    mods == Qt::GroupSwitchModifier);
  // Any control character in the text, such as the ones Ctrl combinations produce, makes the key
  // non-printable.
  for (QChar ch : text) {
    if (ch.category() == QChar::Other_Control) printable = false;
  }
  if (printable) {
    o->typeText(text);
    return;
  }
  // Navigation and selection keys. Should any of them change the text after all,
  // the change is taken back unless it was allowed where it happened.
  const int revision = document()->revision();
  const QTextCursor before = textCursor();
  QTextEdit::keyPressEvent(e);
  // The document revision grows with any change. A change made by a navigation key is undone when
  // the caret's place before the key was not editable.
  if (document()->revision() != revision && !o->mayEdit(before)) document()->undo();
}

void DocumentTextEdit::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  // Both a composition in progress and committed text count as edits, and both are refused where
  // mayEdit says no.
  if (!commit.isEmpty() || !e->preeditString().isEmpty()) {
    if (!owner_->mayEdit(textCursor())) {
      e->ignore();
      return;
    }
  }
  // A composition that starts over a selection replaces it: the selection goes
  // by the one removal path first (marked deleted when revisions are marked),
  // before the view would remove it unmarked to show the preedit.
  QTextCursor c = textCursor();
  if (c.hasSelection() && !e->preeditString().isEmpty()) {
    // Ending the run first keeps the removal out of the previous keystroke's undo step.
    owner_->endTypingRun();
    owner_->removeSelectionForInsert(c);
    c.clearSelection();
    setTextCursor(c);
  }
  if (commit.isEmpty()) {
    QTextEdit::inputMethodEvent(e);
    return;
  }
  // The preedit goes to the view; the committed text takes the one editing path.
  QInputMethodEvent rest(e->preeditString(), e->attributes());
  QTextEdit::inputMethodEvent(&rest);
  // The committed text is inserted after the preedit is applied, so it lands at the view's caret
  // like a typed key.
  owner_->typeText(commit);
  e->accept();
}

void DocumentTextEdit::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  // The menu is left to whoever listens to rightClicked, which gets the global position.
  Q_EMIT owner_->rightClicked(e->globalPos());
}

void DocumentTextEdit::mousePressEvent(QMouseEvent* e) {
  // In table drawing or erasing mode a left press only records the start point; the action happens
  // on release.
  if (owner_->tableMode_ != DocumentEditor::TableMode::None && e->button() == Qt::LeftButton) {
    pressPos_ = e->position().toPoint();
    pressed_ = true;
    e->accept();
    return;
  }
  QTextEdit::mousePressEvent(e);
}

void DocumentTextEdit::mouseMoveEvent(QMouseEvent* e) {
  // Mouse moves are swallowed in table mode, so no text selection starts while drawing.
  if (owner_->tableMode_ != DocumentEditor::TableMode::None) {
    e->accept();
    return;
  }
  // A drag that leaves this view can only copy text that may not be changed here
  // (or that revision marking must keep): the source would otherwise be cut unchecked.
  const QTextCursor sel = textCursor();
  const bool copyOnly =
      sel.hasSelection() && (owner_->doc_->trackRevisions || !owner_->mayEdit(sel));
  const Qt::TextInteractionFlags flags = textInteractionFlags();
  // The flags are restored right after the base handler, which is where a drag starts. A view
  // without TextEditable offers only a copy drag, never a move.
  if (copyOnly) setTextInteractionFlags(flags & ~Qt::TextEditable);
  QTextEdit::mouseMoveEvent(e);
  if (copyOnly) setTextInteractionFlags(flags);
}

void DocumentTextEdit::mouseReleaseEvent(QMouseEvent* e) {
  // Release ends a table gesture: Draw mode splits the cell between the press and release points,
  // and Erase mode removes the line under the release point.
  if (owner_->tableMode_ != DocumentEditor::TableMode::None && pressed_ &&
      e->button() == Qt::LeftButton) {
    pressed_ = false;
    e->accept();
    if (owner_->tableMode_ == DocumentEditor::TableMode::Draw)
      owner_->DrawTableLine(pressPos_, e->position().toPoint());
    else owner_->EraseTableLine(e->position().toPoint());
    return;
  }
  QTextEdit::mouseReleaseEvent(e);
}

void DocumentTextEdit::dragEnterEvent(QDragEnterEvent* e) {
  // Drags are refused on a read-only document or for data that cannot be pasted; the check for
  // each position happens in dragMoveEvent.
  if (owner_->doc_->readOnly || !canInsertFromMimeData(e->mimeData())) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
}

void DocumentTextEdit::dragMoveEvent(QDragMoveEvent* e) {
  // The drop is allowed only where the caret under the pointer may be edited.
  const QTextCursor at = cursorForPosition(e->position().toPoint());
  if (owner_->doc_->readOnly || !owner_->mayEdit(at)) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
}

void DocumentTextEdit::dropEvent(QDropEvent* e) {
  // A drag from this view counts as internal whether its source is the viewport or the edit
  // itself.
  const bool internal = e->source() == viewport() || e->source() == this;
  const Qt::DropAction done =
      dropMime(e->mimeData(), e->position().toPoint(), e->dropAction(), internal);
  if (done == Qt::IgnoreAction) {
    e->ignore();
    return;
  }
  e->setDropAction(done);
  e->accept();
}

Qt::DropAction DocumentTextEdit::dropMime(const QMimeData* mime, const QPoint& pos,
                                          Qt::DropAction action, bool internal) {
  QTextCursor at = cursorForPosition(pos);
  if (!owner_->mayEdit(at)) {
    dialogs().beep();
    return Qt::IgnoreAction;
  }
  QTextCursor source = textCursor();
  // With the selection 10..20, a drop at 15 or at 20 does nothing, while a drop at 21 copies or
  // moves.
  if (internal && source.hasSelection() && at.position() >= source.selectionStart() &&
      at.position() <= source.selectionEnd()) {
    return Qt::IgnoreAction;  // dropped onto itself
  }
  // Only a move inside this view removes its source, and only where that may be edited.
  const bool move =
      internal && source.hasSelection() && action == Qt::MoveAction && owner_->mayEdit(source);
  // The paste and the source removal share one edit block, so a move undoes in one step. The
  // source cursor follows the inserted text, so its range is still right after a drop placed
  // before it.
  QTextCursor group(document());
  group.beginEditBlock();
  const bool ok = owner_->pasteMime(mime, at);
  if (ok && move) owner_->removeRange(source);
  group.endEditBlock();
  if (!ok) return Qt::IgnoreAction;
  setTextCursor(at);
  return move ? Qt::MoveAction : Qt::CopyAction;
}

bool DocumentTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  if (!source || owner_->doc_->readOnly) return false;
  // The same four kinds of data that pasteMime can turn into content.
  return source->hasFormat(kMimeType) || source->hasHtml() || source->hasText() ||
         source->hasImage();
}

void DocumentTextEdit::insertFromMimeData(const QMimeData* source) {
  QTextCursor at = textCursor();
  // QTextEdit's own insertions from data take the same checked path as the menu paste, and the
  // caret moves only when something was inserted.
  if (owner_->pasteMime(source, at)) setTextCursor(at);
}

QMimeData* DocumentTextEdit::createMimeDataFromSelection() const {
  // Copies and drags started by the view carry the same formats as CopySelection.
  return owner_->mimeForSelection();
}

void DocumentTextEdit::paintEvent(QPaintEvent* e) {
  owner_->endFillBatch();  // never paint a half-applied layout
  QTextEdit::paintEvent(e);
}

// ------------------------------------------------------------------ editor

DocumentEditor::DocumentEditor(QWidget* parent)
    : QWidget(parent), doc_(new Document(this)), clock_([] { return wb::clock::now(); }) {
  sheetLabel_ = new QLabel(this);
  sheetLabel_->setObjectName(QStringLiteral("sheetLabel"));
  headerView_ = new QTextEdit(this);
  headerView_->setObjectName(QStringLiteral("headerStrip"));
  footerView_ = new QTextEdit(this);
  footerView_->setObjectName(QStringLiteral("footerStrip"));
  // The header and footer strips only display their parts. They take no focus or input and change
  // through editPart, setPartText and the page-number dialog.
  for (QTextEdit* strip : {headerView_, footerView_}) {
    strip->setReadOnly(true);
    strip->setTextInteractionFlags(Qt::NoTextInteraction);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setStyleSheet(QStringLiteral("background: #f4f4f4"));
    strip->setFocusPolicy(Qt::NoFocus);
  }
  headerView_->setDocument(doc_->header());
  footerView_->setDocument(doc_->footer());
  body_ = new DocumentTextEdit(this);
  body_->setObjectName(QStringLiteral("documentBody"));
  body_->setDocument(doc_->body());
  // A fixed pixel width makes the text wrap at the page's text width, which relayout sets, not at
  // the widget's width.
  body_->setLineWrapMode(QTextEdit::FixedPixelWidth);
  // A view hands its own font to its document as the default: keep it the documents' body font.
  for (QTextEdit* view : {static_cast<QTextEdit*>(body_), headerView_, footerView_})
    view->setFont(DocumentPart::bodyFont());
  // The shading follows the body: attachParts points it at each new body.
  revisionShading_ = new RevisionShading(static_cast<QObject*>(this));
  revisionShading_->setDocument(doc_->body());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sheetLabel_);
  layout->addWidget(headerView_);
  layout->addWidget(body_, 1);
  layout->addWidget(footerView_);
  // Only the body's modification state counts for the whole document. Header, footer, page and
  // sheet changes call markModified, which sets the state on the body.
  connect(doc_->body(), &QTextDocument::modificationChanged, this,
          &DocumentEditor::modificationChanged);
  connect(doc_, &Document::partsReplaced, this, &DocumentEditor::attachParts);
  // A caret moved anywhere but the end of the current typing run ends the run, so the next
  // keystroke starts a new undo step. typingNow_ keeps the caret moves of typeText and deleteKey
  // themselves from doing so.
  connect(body_, &QTextEdit::cursorPositionChanged, this, [this] {
    if (!typingNow_ && body_->textCursor().position() != typing_.end) endTypingRun();
  });
  // watchBody connects undoCommandAdded for the first body; attachParts repeats it and the
  // modification signal for each new body.
  watchBody();
  relayout();
  refreshSheetLabel();
  refreshProtection();
}

// An open fill batch holds an edit block on the body, so it is closed before the editor goes.
DocumentEditor::~DocumentEditor() { endFillBatch(); }

QTextEdit* DocumentEditor::textEdit() const { return body_; }

void DocumentEditor::relayout() {
  // The text width is in tenths of a millimetre: 1600 gives 160 mm, which the int cast makes 604
  // px.
  const int px = int(mmToPx(doc_->page.textWidth() / 10.0));
  // Setting the wrap width lays the whole document out again, even when it is
  // unchanged: only set it when the page really changed.
  for (QTextEdit* e : {static_cast<QTextEdit*>(body_), headerView_, footerView_}) {
    if (e->lineWrapMode() != QTextEdit::FixedPixelWidth)
      e->setLineWrapMode(QTextEdit::FixedPixelWidth);
    if (e->lineWrapColumnOrWidth() != px) e->setLineWrapColumnOrWidth(px);
  }
  for (QTextEdit* strip : {headerView_, footerView_}) {
    // An empty strip is hidden. A visible one is given a height that fits its laid-out text plus 4
    // px.
    const bool empty = strip->document()->isEmpty();
    strip->setVisible(!empty);
    if (!empty) {
      strip->document()->setTextWidth(px);
      strip->setFixedHeight(int(strip->document()->size().height()) + 4);
    }
  }
}

void DocumentEditor::refreshSheetLabel() { sheetLabel_->setText(doc_->sheetName); }

void DocumentEditor::refreshProtection() {
  body_->setReadOnly(doc_->readOnly);
  // Drops always reach our handlers, which refuse them where editing is not allowed.
  body_->viewport()->setAcceptDrops(true);
  // In read-only mode the text can still be selected with the mouse and keyboard.
  if (doc_->readOnly)
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Header, footer, page and sheet changes lie outside the body's undo history, so they set the
// body's flag by hand.
void DocumentEditor::markModified() { doc_->body()->setModified(true); }

// ---- bytes

bool DocumentEditor::LoadDocumentBytes(const QByteArray& bytes) {
  // Any pending fill batch and the table mode end before the parts are replaced, since both hold
  // on to the old body.
  endFillBatch();
  LeaveTableMode();
  QString error;
  const bool wasModified = IsDocumentModified();
  const bool ok = doc_->fromBytes(bytes, &error);
  // Whether loading worked or failed, the caret goes to the start, the page is laid out again and
  // the document is reported unmodified. Only the return value tells of a failure.
  if (!ok) qWarning("document bytes refused: %s", qUtf8Printable(error));
  body_->setTextCursor(QTextCursor(doc_->body()));
  relayout();
  refreshSheetLabel();
  refreshProtection();
  SetDocumentModified(false);
  // Listeners that saw the old document modified are told it is now clean, whether or not the new
  // body emitted that change itself.
  if (wasModified) Q_EMIT modificationChanged(false);
  return ok;
}

void DocumentEditor::attachParts() {
  // Leaving a part, the shading clears its marks there block by block, and the
  // part would lay itself out again in full for no view: it is about to go. A
  // part without a page is not laid out.
  if (QTextDocument* old = revisionShading_->document(); old && old != doc_->body())
    old->setPageSize(QSizeF(0, 0));
  // The views move to the new parts first, then the shading; the modification signal and the undo
  // watch are connected to the new body.
  body_->setDocument(doc_->body());
  headerView_->setDocument(doc_->header());
  footerView_->setDocument(doc_->footer());
  // The shading looks at every block; attached afresh, it does so after the first
  // page is on screen rather than before.
  revisionShading_->setDocument(doc_->body());
  connect(doc_->body(), &QTextDocument::modificationChanged, this,
          &DocumentEditor::modificationChanged);
  watchBody();
  relayout();
}

void DocumentEditor::watchBody() {
  // A new body starts without a typing run, since the run's undo count and end position belong to
  // the old one.
  endTypingRun();
  // Any other step that reaches the undo history ends a run of typing.
  connect(doc_->body(), &QTextDocument::undoCommandAdded, this, [this] {
    if (!typingNow_) endTypingRun();
  });
}

QByteArray DocumentEditor::GetDocumentBytes() const { return doc_->toBytes(); }

// The document's modified flag is the body's.
bool DocumentEditor::IsDocumentModified() const { return doc_->body()->isModified(); }

void DocumentEditor::SetDocumentModified(bool modified) {
  endFillBatch();
  doc_->body()->setModified(modified);
}

void DocumentEditor::StartBlankDocument() {
  endFillBatch();
  LeaveTableMode();
  // The same order as loading: the batch and the table mode end first, then the parts clear, and
  // the views, label and protection follow the cleared state.
  doc_->clear();
  body_->setTextCursor(QTextCursor(doc_->body()));
  relayout();
  refreshSheetLabel();
  refreshProtection();
  SetDocumentModified(false);
}

void DocumentEditor::InsertDocumentText(const QString& text, int /*mode: always at the caret*/) {
  QString t = text;
  // Line ends become plain LF, which insertText turns into paragraph breaks. The text is one undo
  // step of its own, never joined to typing.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  typeText(t, false);
}

bool DocumentEditor::OpenDocumentFile(const QString& path) {
  endFillBatch();
  QString error;
  ImportedFile imported;
  // Three refusals share the warning at the end: a read-only document, a file the program
  // reserves, and a file importDocumentFile cannot read, which fills in the error itself.
  if (doc_->readOnly) {
    error = QStringLiteral("文档为只读，不能打开文件替换它。");
  } else if (isReservedFile(path)) {
    error = QStringLiteral("文件无法打开：%1\r\n这是本程序的数据库文件，不是病历文件。").arg(path);
  } else if (importDocumentFile(path, &imported, &error)) {
    // A file takes the place of everything the document holds: never unasked.
    if (holdsContent() &&
        dialogs().messageBox(this, QStringLiteral("打开文件"),
                             QStringLiteral("打开文件将替换当前文档的全部内容（可以撤销）。\r\n"
                                            "是否继续？"),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Question) != QMessageBox::Yes)
      return false;
    if (replaceWithImport(imported, &error)) return true;
  }
  dialogs().messageBox(this, QStringLiteral("打开文件"), error, QMessageBox::Ok,
                       QMessageBox::Warning);
  return false;
}

bool DocumentEditor::SaveDocumentFile(const QString& path) {
  if (isReservedFile(path)) {
    dialogs().messageBox(
        this, QStringLiteral("保存文件"),
        QStringLiteral("文件无法保存：%1\r\n这是本程序的数据库文件，请另选文件名。").arg(path),
        QMessageBox::Ok, QMessageBox::Warning);
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves the old file as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(GetDocumentBytes()) >= 0 && file.commit())
    return true;
  dialogs().messageBox(this, QStringLiteral("保存文件"),
                       QStringLiteral("文件无法保存：%1\r\n%2").arg(path, file.errorString()),
                       QMessageBox::Ok, QMessageBox::Warning);
  return false;
}

bool DocumentEditor::holdsContent() const {
  // Text, a table, a text box or a picture: anything but blanks and empty paragraphs.
  const QString raw = doc_->body()->toRawText();
  // toRawText keeps the object character of pictures and the frame markers of tables and text
  // boxes, and none of these counts as a space.
  return std::any_of(raw.cbegin(), raw.cend(), [](QChar ch) { return !ch.isSpace(); });
}

namespace {
// Takes back (and puts again) what a file opened into the document changed beside
// the body: the page header, the footer and the page setup. It sits in the same
// undo step as the body's replacement, so one undo restores the whole document.
class SwapPageParts : public QAbstractUndoItem {
 public:
  // The editor lays the page out again once the whole undo step has run.
  SwapPageParts(Document* doc, const QByteArray& header, const QByteArray& footer,
                const PageSetup& page)
      : doc_(doc), header_(header), footer_(footer), page_(page) {}
  // Undo and redo do the same thing: each call exchanges the held state with the document's, so
  // the calls alternate between two states.
  void undo() override { swap(); }
  void redo() override { swap(); }
  // Puts the held state in place and holds the one it replaced.
  void swap() {
    // The current header, footer and page are captured before anything is decoded, so they can be
    // held once the others are in place.
    const QByteArray header = Document::encodePart(doc_->header(), doc_->images());
    const QByteArray footer = Document::encodePart(doc_->footer(), doc_->images());
    const PageSetup page = doc_->page;
    QHash<QString, QByteArray> images;
    // Pictures used by the held parts are gathered and added to the document's store under their
    // own names, so an undone or redone header still finds them.
    Document::decodePart(header_, doc_->header(), &images, nullptr);
    Document::decodePart(footer_, doc_->footer(), &images, nullptr);
    for (auto it = images.cbegin(); it != images.cend(); ++it)
      doc_->addImageAs(it.key(), it.value());
    doc_->page = page_;
    header_ = header;
    footer_ = footer;
    page_ = page;
  }

 private:
  Document* doc_;
  // The state that is not in place: the file's state after construction, and after the first swap
  // the state it replaced.
  QByteArray header_;
  QByteArray footer_;
  PageSetup page_;
};
}  // namespace

bool DocumentEditor::replaceWithImport(ImportedFile& imported, QString* error) {
  LeaveTableMode();
  endTypingRun();
  // What the file brings, read into a scratch document first.
  Document incoming;
  // A whole document comes as bytes and is decoded. Any other file comes as a part plus its
  // pictures, and is first checked against what a document can store.
  if (imported.isDocument) {
    if (!incoming.fromBytes(imported.documentBytes, error)) return false;
  } else {
    const QString unstorable = Document::storageLimitError(imported.part.get());
    if (!unstorable.isEmpty()) {
      *error = QStringLiteral("文件的内容无法保存在文档中：%1。").arg(unstorable);
      return false;
    }
    QTextCursor(incoming.body()).insertFragment(QTextDocumentFragment(imported.part.get()));
    for (auto it = imported.images.cbegin(); it != imported.images.cend(); ++it)
      incoming.addImageAs(it.key(), it.value());
  }
  // A file brings no locks into a record, as a paste brings none.
  if (!pasteKeepsLocks_) {
    for (QTextDocument* part : {incoming.body(), incoming.header(), incoming.footer()})
      withoutLocks(part);
  }
  // All incoming pictures go into the document's store before the body changes, so the inserted
  // image formats find their data.
  for (auto it = incoming.images().cbegin(); it != incoming.images().cend(); ++it)
    doc_->addImageAs(it.key(), it.value());
  // One undo step: the body replaced through the cursor, the rest by the swap item.
  QTextDocument* body = doc_->body();
  QTextCursor c(body);
  c.beginEditBlock();
  if (imported.isDocument) {
    // The swap item is built holding the file's header, footer and page, applied at once, and then
    // appended inside the open edit block, so it is undone and redone together with the body.
    auto* swap = new SwapPageParts(doc_, Document::encodePart(incoming.header(), incoming.images()),
                                   Document::encodePart(incoming.footer(), incoming.images()),
                                   incoming.page);
    swap->swap();
    body->appendUndoItem(swap);
  }
  c.select(QTextCursor::Document);
  c.removeSelectedText();
  const QTextBlock first = incoming.body()->begin();
  // insertFragment merges the fragment's first paragraph into the current block. Giving that block
  // the incoming first block's formats beforehand keeps the first paragraph's look.
  c.setBlockFormat(first.blockFormat());
  c.setBlockCharFormat(first.charFormat());
  c.insertFragment(QTextDocumentFragment(incoming.body()));
  c.endEditBlock();
  body_->setTextCursor(QTextCursor(body));
  relayout();
  // An import always leaves the document modified, even if the file matches what was there.
  markModified();  // an import is a change the user has not saved
  return true;
}

// ---- sheet

QString DocumentEditor::GetSheetName(int) const { return doc_->sheetName; }

void DocumentEditor::RenameSheet(const QString& name, int) {
  doc_->sheetName = name;
  refreshSheetLabel();
}

// The body's plain text with CR LF line ends.
QString DocumentEditor::GetSheetText(int) const { return plainTextCrLf(doc_->body()); }

// ---- page

namespace {
QString partText(const QTextDocument* part) {
  // Header and footer text comes back with single CR line ends: a two-line header reads as A, CR,
  // B.
  QString t = plainTextCrLf(part);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  return t;
}
}  // namespace

QString DocumentEditor::GetPageHeaderText() const { return partText(doc_->header()); }
QString DocumentEditor::GetPageFooterText() const { return partText(doc_->footer()); }

void DocumentEditor::setPartText(QTextDocument* part, const QString& text, int alignment) {
  QTextCharFormat format;
  if (!part->isEmpty()) format = withoutRevision(QTextCursor(part).charFormat());
  QTextCursor first(part);
  first.movePosition(QTextCursor::NextCharacter);
  // The char format at position 1 is that of the first character. With its revision, object and
  // field properties stripped, it becomes the look of the new text, so the strip keeps its face
  // and size. An empty part gives a default format.
  if (!part->isEmpty()) format = typingFormat(first.charFormat());
  part->clear();
  // Any of CR LF, CR or LF starts a new paragraph: "A CR LF B" gives two blocks, each with the
  // chosen alignment and the same character format.
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextCursor c(part);
  QTextBlockFormat bf;
  setAlignment(bf, alignment);
  const QStringList lines = t.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    // The first line reuses the block that clear() leaves, and each later line opens a new block.
    if (i == 0) {
      c.setBlockFormat(bf);
      c.setBlockCharFormat(format);
    } else {
      c.insertBlock(bf, format);
    }
    c.insertText(lines[i], format);
  }
  markModified();
  relayout();
}

void DocumentEditor::SetPageHeaderText(const QString& text, int alignment) {
  setPartText(doc_->header(), text, alignment);
}
void DocumentEditor::SetPageFooterText(const QString& text, int alignment) {
  setPartText(doc_->footer(), text, alignment);
}

void DocumentEditor::RemovePageHeader() {
  // An emptied part makes relayout hide its strip.
  doc_->header()->clear();
  markModified();
  relayout();
}
void DocumentEditor::RemovePageFooter() {
  doc_->footer()->clear();
  markModified();
  relayout();
}

void DocumentEditor::editPart(QTextDocument* part, const QString& name, const QString& title) {
  endFillBatch();
  if (doc_->readOnly) {
    dialogs().beep();
    return;
  }
  // The copy outlives the dialog whose editor shows it.
  QHash<QString, QByteArray> images = doc_->images();
  DocumentPart copy(&images);
  PartEditDialog dlg(title, this);
  dlg.setObjectName(name);
  // The part goes through encoding and decoding into the copy, so the dialog edits a separate
  // document. Nothing reaches the real part unless the dialog is accepted and the content fits.
  Document::decodePart(Document::encodePart(part, doc_->images()), &copy, &images, nullptr);
  copy.setUndoRedoEnabled(true);
  dlg.editor->setDocument(&copy);
  // An empty strip starts centred (code 1); otherwise the first block's alignment is shown.
  dlg.alignment->setCurrentIndex(part->isEmpty() ? 1
                                                 : fromBlockFormat(part->begin().blockFormat()));
  if (dialogs().runModal(&dlg, name) != QDialog::Accepted) return;
  {
    // One alignment for the whole strip, as the dialog shows it.
    QTextCursor all(&copy);
    all.select(QTextCursor::Document);
    QTextBlockFormat bf;
    setAlignment(bf, dlg.alignment->currentIndex());
    all.mergeBlockFormat(bf);
  }
  // What was pasted into the strip may be more than a document can hold: the
  // strip then stays as it was rather than come back empty.
  const QString unstorable = Document::storageLimitError(&copy);
  if (!unstorable.isEmpty()) {
    dialogs().messageBox(this, title, QStringLiteral("内容无法保存在文档中：%1。").arg(unstorable),
                         QMessageBox::Ok, QMessageBox::Warning);
    return;
  }
  QHash<QString, QByteArray> kept;
  // The edited copy is written back the same way. The pictures it uses are collected in kept and
  // added to the store, so pictures pasted in the dialog persist.
  Document::decodePart(Document::encodePart(&copy, images), part, &kept, nullptr);
  for (auto it = kept.cbegin(); it != kept.cend(); ++it) doc_->addImageAs(it.key(), it.value());
  markModified();
  relayout();
}

void DocumentEditor::EditPageHeader() {
  editPart(doc_->header(), QStringLiteral("PageHeaderDialog"), QStringLiteral("页眉"));
}
void DocumentEditor::EditPageFooter() {
  editPart(doc_->footer(), QStringLiteral("PageFooterDialog"), QStringLiteral("页脚"));
}

void DocumentEditor::ShowPageNumberDialog() {
  endFillBatch();
  if (doc_->readOnly) {
    dialogs().beep();
    return;
  }
  PageNumberDialog dlg(this);
  if (dialogs().runModal(&dlg, QStringLiteral("PageNumberDialog")) != QDialog::Accepted) return;
  // Position index 0 puts the number in the header; any other index puts it in the footer.
  QTextDocument* part = dlg.position->currentIndex() == 0 ? doc_->header() : doc_->footer();
  QTextCursor c(part);
  c.movePosition(QTextCursor::End);
  QTextBlockFormat bf;
  setAlignment(bf, dlg.alignment->currentIndex());
  // A part that is not empty gets a new paragraph at its end, so the number sits on its own line
  // with the chosen alignment.
  if (!part->isEmpty()) c.insertBlock();
  c.setBlockFormat(bf);
  QTextCharFormat field;
  // FieldKind and the background mark the text as a page-number field; typingFormat strips both
  // from text typed after it.
  field.setProperty(docprop::FieldKind, int(FieldPageNumber));
  field.setBackground(QColor(0xE0, 0xE0, 0xE0));
  // Record documents are not paged on screen: the field shows the first page.
  c.insertText(QStringLiteral("1"), field);
  markModified();
  relayout();
}

void DocumentEditor::ShowPageSetupDialog() {
  if (doc_->readOnly) {
    dialogs().beep();
    return;
  }
  PageSetupDialog dlg(doc_->page, this);
  if (dialogs().runModal(&dlg, QStringLiteral("PageSetupDialog")) != QDialog::Accepted) return;
  const PageSetup p = dlg.page();
  // An unchanged page neither marks the document modified nor lays it out again.
  if (p == doc_->page) return;
  doc_->page = p;
  markModified();
  relayout();
}

void DocumentEditor::SetPaperSize(int width, int height) {
  // A width or height outside 100 to 100000 is ignored without a message, and so is a size equal
  // to the current one.
  if (width < 100 || height < 100 || width > 100000 || height > 100000) return;
  if (doc_->page.paperWidth == width && doc_->page.paperHeight == height) return;
  doc_->page.paperWidth = width;
  doc_->page.paperHeight = height;
  markModified();
  relayout();
}

void DocumentEditor::SetPageMargins(int left, int top, int right, int bottom) {
  // One value outside 0 to 50000 rejects all four margins.
  for (int v : {left, top, right, bottom}) {
    if (v < 0 || v > 50000) return;
  }
  PageSetup p = doc_->page;
  p.marginLeft = left;
  p.marginTop = top;
  p.marginRight = right;
  p.marginBottom = bottom;
  if (p == doc_->page) return;
  doc_->page = p;
  markModified();
  relayout();
}

PageSetup DocumentEditor::pageSetup() const { return doc_->page; }

// ---- the placeholder fill

namespace {
// Runs `fill` and leaves no undo step of it: the fill shifts every position that
// earlier undo steps recorded, so those steps cannot be kept either. (Switching
// undo off instead would compact the whole text on every call.)
template <typename F>
int outsideUndo(QTextDocument* part, F fill) {
  QTextCursor group(part);
  group.beginEditBlock();
  const int n = fill();
  group.endEditBlock();
  // Clearing comes after the block closes, so neither the fill nor the earlier steps stay in the
  // history.
  part->clearUndoRedoStacks();
  return n;
}
}  // namespace

// The fill of one event (a window sets dozens of names in a row) runs in one edit
// block of the body that closes when the event loop runs again or when any other
// operation starts: a large document is then laid out once, not once per name.
void DocumentEditor::beginFillBatch() {
  // Only one batch is open at a time, and later fills in the same event join it.
  if (fillBatch_) return;
  fillBatch_ = std::make_unique<QTextCursor>(doc_->body());
  fillBatch_->beginEditBlock();
  // A zero-delay timer fires once control returns to the event loop, which closes the batch after
  // the fills of the current event.
  QTimer::singleShot(0, this, [this] { endFillBatch(); });
}

void DocumentEditor::endFillBatch() {
  if (!fillBatch_) return;
  // Closing the block lets the body be laid out once. The history is cleared as in outsideUndo,
  // because the batch shifted the positions that earlier steps recorded.
  fillBatch_->endEditBlock();
  fillBatch_.reset();
  // The cached raw text belongs to the batch and is dropped with it.
  batchRawValid_ = false;
  batchRaw_.clear();
  doc_->body()->clearUndoRedoStacks();
}

template <typename F>
int DocumentEditor::fillPart(QTextDocument* part, F fill) {
  // The header and footer each get a block of their own that closes at once; only the body joins
  // the batch. The body's cached raw text is invalidated because the fill is about to change it.
  if (part != doc_->body()) return outsideUndo(part, fill);
  beginFillBatch();
  batchRawValid_ = false;
  return fill();
}

int DocumentEditor::ReplaceDocumentText(const QString& find, const QString& replacement,
                                        bool caseSensitive) {
  // An empty search text replaces nothing and returns 0.
  if (find.isEmpty()) return 0;
  const QTextDocument::FindFlags flags =
      caseSensitive ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  const QString value = lineBreaks(replacement);
  int total = 0;
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  beginFillBatch();
  for (QTextDocument* part : {doc_->body(), doc_->header(), doc_->footer()}) {
    // One look at the raw text is far cheaper than a search block by block; within
    // one fill the body's raw text is taken once until something is replaced.
    if (part == doc_->body()) {
      if (!batchRawValid_) {
        batchRaw_ = part->toRawText();
        batchRawValid_ = true;
      }
      if (!batchRaw_.contains(find, cs)) continue;
      // The cache is invalidated before the body changes, so the next fill in the batch reads the
      // text again.
      batchRawValid_ = false;
    } else if (!part->toRawText().contains(find, cs)) {
      continue;
    }
    total += fillPart(part, [&] {
      int n = 0;
      QTextCursor c = part->find(find, 0, flags);
      while (!c.isNull()) {
        QTextCursor first(part);
        // A cursor's char format is that of the character before its position, so selectionStart +
        // 1 gives the first matched character's format.
        first.setPosition(c.selectionStart() + 1);
        const QTextCharFormat f = first.charFormat();
        // Text marked deleted still matches the search, but it is left alone.
        if (f.intProperty(docprop::RevisionKind) == RevisionDelete) {
          c = part->find(find, c.selectionEnd(), flags);
          continue;
        }
        // The value takes the placeholder's character look, without revision, object or field
        // properties, and it is not marked as a revision.
        c.insertText(value, typingFormat(f));
        ++n;
        // The search goes on from the end of the inserted value, so a value that contains the
        // search text is not replaced again.
        c = part->find(find, c.position(), flags);
      }
      return n;
    });
  }
  if (total > 0) {
    markModified();
    relayout();
  }
  // The total counts the replacements in body, header and footer together.
  return total;
}

int DocumentEditor::ReplaceTableText(const QString& name, const QString& value) {
  // An empty name never matches, so nothing is replaced.
  if (name.isEmpty()) return 0;
  beginFillBatch();
  const QString text = lineBreaks(value);
  // A target is a table cell, given by row and column, or a frame alone, with row and column -1.
  // QPointer lets a frame that no longer exists be skipped.
  struct Target {
    QPointer<QTextFrame> frame;
    int row = -1, column = -1;
  };
  int total = 0;
  for (QTextDocument* part : {doc_->body(), doc_->header(), doc_->footer()}) {
    QList<Target> targets;
    for (QTextFrame* f : allFrames(part->rootFrame())) {
      if (auto* t = qobject_cast<QTextTable*>(f)) {
        for (int r = 0; r < t->rows(); ++r) {
          for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // Only a cell's top-left grid position is taken, so a merged cell is filled once.
            if (cell.row() != r || cell.column() != c) continue;
            // Cells match by the name in their own format. A table's own name is never matched,
            // since tables always take this branch.
            if (cell.format().stringProperty(docprop::FieldName) == name) targets.append({f, r, c});
          }
        }
      } else if (f->frameFormat().stringProperty(docprop::FieldName) == name) {
        targets.append({f});
      }
    }
    // Targets are collected before any change, so the walk over frames never meets a document that
    // is being edited.
    if (targets.isEmpty()) continue;
    total += fillPart(part, [&] {
      int n = 0;
      for (const Target& t : targets) {
        if (!t.frame) continue;
        QTextCursor c;
        if (auto* table = qobject_cast<QTextTable*>(t.frame.data())) {
          // The cell is looked up again by row and column, since filling an earlier target may
          // have changed the table.
          const QTextTableCell cell = table->cellAt(t.row, t.column);
          if (!cell.isValid()) continue;
          c = cell.firstCursorPosition();
          // The whole content of the cell or frame is selected and replaced by the value.
          c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        } else {
          c = t.frame->firstCursorPosition();
          c.setPosition(t.frame->lastCursorPosition().position(), QTextCursor::KeepAnchor);
        }
        // The format of the first character stays (moving a cursor would lay the page out).
        QTextCursor first(c);
        first.setPosition(c.selectionStart());
        QTextCharFormat f = first.blockCharFormat();
        // A cell with content gives its first character's format. An empty one gives the block's
        // char format, with face and size taken from the text before it.
        if (c.hasSelection()) {
          first.setPosition(c.selectionStart() + 1);
          f = first.charFormat();
        } else {
          f = withFaceAround(part, c.selectionStart(), f);
        }
        c.insertText(text, typingFormat(f));
        ++n;
      }
      return n;
    });
  }
  if (total > 0) {
    markModified();
    relayout();
  }
  return total;
}

// ---- the one check

bool DocumentEditor::mayEdit(const QTextCursor& range) const {
  // A read-only document refuses every edit before any position is looked at.
  if (doc_->readOnly) return false;
  QTextDocument* d = doc_->body();
  const int start = range.selectionStart();
  const int end = range.selectionEnd();
  // A position is refused when any frame around it, up to the root, is Protected, or when it lies
  // in a locked cell of any table around it.
  auto positionOk = [d](int pos) {
    for (QTextFrame* f = d->frameAt(pos); f && f != d->rootFrame(); f = f->parentFrame()) {
      if (f->frameFormat().boolProperty(docprop::Protected)) return false;
      if (auto* t = qobject_cast<QTextTable*>(f)) {
        const QTextTableCell cell = t->cellAt(pos);
        if (cell.isValid() && cell.format().boolProperty(docprop::Locked)) return false;
      }
    }
    return true;
  };
  // One position per block is checked: the selection start, then the start of each later block up
  // to the one holding the end. A selection from 10 to 30 over blocks starting at 0, 15 and 28
  // checks 10, 15 and 28; a bare caret checks one position.
  for (QTextBlock b = d->findBlock(start); b.isValid(); b = b.next()) {
    if (!positionOk(qMax(start, b.position()))) return false;
    if (b.position() + b.length() > end) break;
  }
  return true;
}

// ---- editing primitives

void DocumentEditor::markFormat(QTextCharFormat& f, int kind) const {
  f.setProperty(docprop::RevisionKind, kind);
  f.setProperty(docprop::RevisionAuthor, userName_);
  // Each mark carries the user name and the time from the clock_ function as ISO text.
  f.setProperty(docprop::RevisionTime, clock_().toString(Qt::ISODate));
}

QTextCharFormat DocumentEditor::insertionFormat(QTextCharFormat base) const {
  // Inserted text takes the plain character look of base, plus an insertion mark when revisions
  // are marked.
  QTextCharFormat f = typingFormat(base);
  if (doc_->trackRevisions) markFormat(f, RevisionInsert);
  return f;
}

bool DocumentEditor::removeRange(QTextCursor range) {
  // Returns false for an empty range, and true otherwise, whether the text was removed or only
  // marked.
  if (!range.hasSelection()) return false;
  if (!doc_->trackRevisions) {
    range.removeSelectedText();
    return true;
  }
  // Marked deletion: text stays, marked; text that is itself a marked insertion goes.
  QTextDocument* d = doc_->body();
  const QList<Segment> segs = segments(d, range.selectionStart(), range.selectionEnd());
  QTextCursor c(d);
  c.beginEditBlock();
  // Segments are walked from the back, so removing one marked insertion does not move the ones
  // before it. Text already marked deleted is skipped.
  for (auto it = segs.crbegin(); it != segs.crend(); ++it) {
    const int kind = it->format.intProperty(docprop::RevisionKind);
    if (kind == RevisionDelete) continue;
    c.setPosition(it->pos);
    c.setPosition(it->pos + it->len, QTextCursor::KeepAnchor);
    if (kind == RevisionInsert) {
      c.removeSelectedText();
    } else {
      QTextCharFormat mark;
      markFormat(mark, RevisionDelete);
      // Merging adds the deletion mark while the text keeps its own look.
      c.mergeCharFormat(mark);
    }
  }
  c.endEditBlock();
  return true;
}

void DocumentEditor::removeSelectionForInsert(QTextCursor& c) {
  if (!c.hasSelection()) return;
  const int end = c.selectionEnd();
  removeRange(c);
  // With marking on, the removed text stays, so the caret goes to the old selection end, after it.
  // Removed marked insertions can put that end past the document, hence the clamp. Selecting 5..9
  // of unmarked text leaves the caret at 9, after the struck-through text.
  if (doc_->trackRevisions) c.setPosition(qMin(end, c.document()->characterCount() - 1));
}

bool DocumentEditor::typeText(const QString& text, bool keystroke) {
  // An open fill batch is closed first, so typed text never joins a block whose undo history is
  // about to be cleared.
  endFillBatch();
  if (text.isEmpty()) return false;
  QTextCursor c = body_->textCursor();
  if (!mayEdit(c)) {
    dialogs().beep();
    return false;
  }
  // Only keystrokes join a run. Pasted, symbol or replacement text always starts a new undo step
  // and ends the run.
  const bool join = keystroke && joinsRun(RunKind::Typing, c);
  // typingNow_ stops the caret and undo signals raised by this edit from ending the run it is
  // extending.
  typingNow_ = true;
  if (join) c.joinPreviousEditBlock();
  else c.beginEditBlock();
  removeSelectionForInsert(c);
  // The new text takes the character look at the caret, made plain, and is marked as an insertion
  // when marking is on.
  c.insertText(text, insertionFormat(c.charFormat()));
  c.endEditBlock();
  if (keystroke) continueRun(RunKind::Typing, c.position());
  else endTypingRun();
  body_->setTextCursor(c);
  typingNow_ = false;
  return true;
}

// A keystroke goes on where the last one of its kind left the caret, with nothing
// else done since: it joins the same undo step, as in any word processor.
bool DocumentEditor::joinsRun(RunKind kind, const QTextCursor& c) const {
  const QTextDocument* d = doc_->body();
  // Joining needs the same kind of run, no selection and the caret where the run ended. It also
  // needs the same undo count as when the run was last extended, no pending redo, and under
  // kTypingPauseMs since the last key. So a, b and c typed quickly make one step, while d after a
  // two-second pause starts another.
  return typing_.open && typing_.kind == kind && !c.hasSelection() && c.position() == typing_.end &&
         d->availableUndoSteps() == typing_.undoSteps && !d->isRedoAvailable() &&
         typing_.last.isValid() && typing_.last.elapsed() < kTypingPauseMs;
}

void DocumentEditor::continueRun(RunKind kind, int end) {
  typing_.open = true;
  typing_.kind = kind;
  typing_.end = end;
  // The undo count is recorded after the edit, so joinsRun can tell whether anything else reached
  // the history since.
  typing_.undoSteps = doc_->body()->availableUndoSteps();
  typing_.last.start();
}

bool DocumentEditor::insertParagraph() {
  endFillBatch();
  QTextCursor c = body_->textCursor();
  if (!mayEdit(c)) {
    dialogs().beep();
    return false;
  }
  c.beginEditBlock();
  if (c.hasSelection()) {
    const int end = c.selectionEnd();
    QTextCursor sel = c;
    removeRange(sel);
    // With marking on, the old selection stays as deleted text, so the break goes after it.
    if (doc_->trackRevisions) c.setPosition(end);
  }
  // With marking on, the new block's own format carries the mark of the break.
  c.insertBlock(c.blockFormat(), insertionFormat(c.charFormat()));
  c.endEditBlock();
  body_->setTextCursor(c);
  return true;
}

bool DocumentEditor::deleteKey(DeleteKind kind) {
  endFillBatch();
  QTextCursor c = body_->textCursor();
  QTextDocument* d = doc_->body();
  const bool backwards = kind == DeleteKind::Previous || kind == DeleteKind::PreviousWord;
  QTextCursor range = c;
  // With a selection the key acts on the selection, whatever its kind. Otherwise the range runs
  // from the caret by one character, by a word, or to the line end, and CompleteLine takes the
  // current visual line.
  if (!c.hasSelection()) {
    switch (kind) {
      case DeleteKind::Previous:
        range.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        break;
      case DeleteKind::Next:
        range.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        break;
      case DeleteKind::PreviousWord:
        range.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
        break;
      case DeleteKind::NextWord:
        range.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        break;
      case DeleteKind::EndOfLine:
        range.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        break;
      case DeleteKind::CompleteLine:
        range.movePosition(QTextCursor::StartOfLine);
        range.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        break;
    }
    // A caret at the document start for Backspace, or at the end for Delete, gives no range, and
    // the key does nothing.
    if (!range.hasSelection()) return false;
    // A key never deletes across a cell, table or text-box boundary.
    if (!sameContainer(d, range.selectionStart(), range.selectionEnd())) return false;
  }
  if (!mayEdit(range)) {
    dialogs().beep();
    return false;
  }
  const int start = range.selectionStart();
  const int end = range.selectionEnd();
  // Backspace or Delete pressed again where the last press left the caret joins
  // its undo step; a word, a line or a selection is a step of its own.
  const bool key = !c.hasSelection() && (kind == DeleteKind::Previous || kind == DeleteKind::Next);
  const RunKind run = backwards ? RunKind::Backspace : RunKind::Delete;
  QTextCursor group(d);
  typingNow_ = true;
  if (key && joinsRun(run, c)) group.joinPreviousEditBlock();
  else group.beginEditBlock();
  removeRange(range);
  group.endEditBlock();
  // With marking on the text stays, so the caret moves past it in the key's direction: before the
  // range for Backspace, after it for Delete. Repeated presses then mark one character after
  // another.
  if (doc_->trackRevisions) {
    // The caret steps over what is now marked deleted (or gone, for marked insertions).
    QTextCursor after(d);
    after.setPosition(qMin(backwards ? start : end, d->characterCount() - 1));
    if (!backwards && c.hasSelection()) after.setPosition(qMin(end, d->characterCount() - 1));
    body_->setTextCursor(after);
  } else {
    // Without marking, the range cursor collapses at the removal point, which is where the caret
    // belongs.
    body_->setTextCursor(range);
  }
  // Only single-character deletions keep a run open; word, line and selection deletions end it.
  if (key) continueRun(run, body_->textCursor().position());
  else endTypingRun();
  typingNow_ = false;
  return true;
}

QMimeData* DocumentEditor::mimeForSelection() const {
  auto* mime = new QMimeData;
  const QTextDocumentFragment frag = body_->textCursor().selection();
  // The part is encoded with a copy of the document's pictures, so pictures in the selection
  // travel in the custom data. Plain text and HTML are added for other programs.
  QHash<QString, QByteArray> images = doc_->images();
  DocumentPart temp(&images);
  QTextCursor(&temp).insertFragment(frag);
  mime->setData(kMimeType, Document::encodePart(&temp, images));
  QString text = plainTextCrLf(&temp);
  // The plain text on the clipboard uses LF line ends.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  mime->setText(text);
  mime->setHtml(frag.toHtml());
  return mime;
}

bool DocumentEditor::pasteMime(const QMimeData* mime, QTextCursor& at) {
  endFillBatch();
  if (!mime) return false;
  if (!mayEdit(at)) {
    dialogs().beep();
    return false;
  }
  // The content is built in a scratch part with its own picture store, checked and cleaned, and
  // only then inserted. Sources are tried in order: the program's own type, HTML, picture data,
  // then plain text.
  QHash<QString, QByteArray> images;
  DocumentPart temp(&images);
  bool have = false;
  if (mime->hasFormat(kMimeType))
    have = Document::decodePart(mime->data(kMimeType), &temp, &images, nullptr);
  // A picture the clipboard holds as image data, as PNG bytes.
  QByteArray picture;
  if (mime->hasImage()) {
    // Image data becomes PNG bytes, used either for the pictures the HTML refers to or as a
    // picture on its own.
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (!image.isNull()) {
      QBuffer buffer(&picture);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
    }
  }
  if (!have && mime->hasHtml()) {
    temp.setHtml(mime->html());
    embedCarriedPictures(&temp, &images, picture);
    have = true;
  }
  // A picture on its own is stored in the document and inserted as an image format named after its
  // store entry.
  if (!have && !picture.isEmpty()) {
    QTextImageFormat f;
    f.setName(doc_->addImage(picture));
    images.insert(f.name(), picture);
    QTextCursor(&temp).insertImage(f);
    have = true;
  }
  if (!have && mime->hasText()) {
    QTextCursor(&temp).insertText(mime->text());
    have = true;
  }
  // When nothing usable was found, or the result is empty, nothing is pasted.
  if (!have || temp.isEmpty()) return false;
  sanitizePart(&temp, images);
  if (!pasteKeepsLocks_) withoutLocks(&temp);
  // The storage limit counts the nesting depth at the insertion point, so a table pasted inside
  // nested frames can still be refused.
  const QString unstorable =
      Document::storageLimitError(&temp, Document::frameDepthAt(doc_->body(), at.selectionStart()));
  if (!unstorable.isEmpty()) {
    dialogs().messageBox(this, QStringLiteral("粘贴"),
                         QStringLiteral("粘贴的内容无法保存在文档中：%1。").arg(unstorable),
                         QMessageBox::Ok, QMessageBox::Warning);
    return false;
  }
  // The removal of the selection, the insertion and its marks form one undo step.
  QTextCursor group(doc_->body());
  group.beginEditBlock();
  if (at.hasSelection()) {
    const int end = at.selectionEnd();
    QTextCursor sel = at;
    removeRange(sel);
    // With marking on, the removed selection stays as deleted text and the paste goes after it.
    if (doc_->trackRevisions) at.setPosition(end);
  }
  const int start = at.position();
  at.insertFragment(QTextDocumentFragment(&temp));
  for (auto it = images.cbegin(); it != images.cend(); ++it) doc_->addImageAs(it.key(), it.value());
  // The whole inserted range, from where the insertion began to where the cursor ended, is marked
  // as an insertion on top of the pasted formats.
  if (doc_->trackRevisions) {
    QTextCursor m(doc_->body());
    m.setPosition(start);
    m.setPosition(at.position(), QTextCursor::KeepAnchor);
    QTextCharFormat mark;
    markFormat(mark, RevisionInsert);
    m.mergeCharFormat(mark);
  }
  group.endEditBlock();
  return true;
}

bool DocumentEditor::mayFormat(const QTextCursor& range) const { return mayEdit(range); }

void DocumentEditor::applyCharFormat(const QTextCharFormat& format) {
  endFillBatch();
  // Formatting ends a typing run, so the next keystroke becomes a new undo step.
  endTypingRun();
  QTextCursor c = body_->textCursor();
  if (!mayFormat(c)) {
    dialogs().beep();
    return;
  }
  c.mergeCharFormat(format);
  body_->setTextCursor(c);
}

void DocumentEditor::applyBlockFormat(const std::function<void(QTextBlockFormat&)>& change) {
  endFillBatch();
  endTypingRun();
  QTextCursor c = body_->textCursor();
  if (!mayFormat(c)) {
    dialogs().beep();
    return;
  }
  QTextDocument* d = doc_->body();
  QTextCursor edit(d);
  edit.beginEditBlock();
  const int end = c.selectionEnd();
  // Each block from the one holding the selection start up to a block starting at the selection
  // end is read, changed and written back, all in one undo step. A selection that ends right at a
  // block's start includes that block.
  for (QTextBlock b = d->findBlock(c.selectionStart()); b.isValid() && b.position() <= end;
       b = b.next()) {
    QTextBlockFormat bf = b.blockFormat();
    change(bf);
    edit.setPosition(b.position());
    edit.setBlockFormat(bf);
  }
  edit.endEditBlock();
}

// ---- editing commands

void DocumentEditor::CutSelection() {
  QTextCursor c = body_->textCursor();
  if (!c.hasSelection()) return;
  if (!mayEdit(c)) {
    dialogs().beep();
    return;
  }
  // The copy happens only after the check, so a protected selection is neither copied nor removed.
  // Removal goes through deleteKey, which only marks the text deleted when revisions are marked.
  CopySelection();
  deleteKey(DeleteKind::Next);
}

void DocumentEditor::CopySelection() {
  if (!body_->textCursor().hasSelection()) return;
  QApplication::clipboard()->setMimeData(mimeForSelection());
}

void DocumentEditor::PasteClipboard() {
  QTextCursor at = body_->textCursor();
  if (pasteMime(QApplication::clipboard()->mimeData(), at)) body_->setTextCursor(at);
}

void DocumentEditor::UndoEdit() {
  endFillBatch();
  endTypingRun();
  // A read-only document never undoes, though the batch and the run still end.
  if (doc_->readOnly) return;
  doc_->body()->undo();
  relayout();  // an opened file's page setup and header may have gone back
}

void DocumentEditor::RedoEdit() {
  endFillBatch();
  endTypingRun();
  if (doc_->readOnly) return;
  doc_->body()->redo();
  relayout();
}

bool DocumentEditor::FindNext(const QString& text, bool matchCase) {
  endFillBatch();
  if (text.isEmpty()) return false;
  QTextDocument* d = doc_->body();
  const QTextDocument::FindFlags flags =
      matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  // The search starts from the caret, after any selection, and wraps once to the document start; a
  // match becomes the selection.
  QTextCursor found = d->find(text, body_->textCursor(), flags);
  if (found.isNull()) found = d->find(text, 0, flags);
  if (found.isNull()) return false;
  body_->setTextCursor(found);
  return true;
}

bool DocumentEditor::ReplaceCurrent(const QString& text, const QString& replacement,
                                    bool matchCase) {
  QTextCursor c = body_->textCursor();
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // The selection is replaced only when it equals the search text under the chosen case rule.
  // Either way the next match is then selected, so repeated clicks step through the document.
  if (c.hasSelection() && c.selectedText().compare(text, cs) == 0) {
    if (!mayEdit(c)) {
      dialogs().beep();
    } else {
      typeText(replacement, false);
    }
  }
  return FindNext(text, matchCase);
}

int DocumentEditor::ReplaceAll(const QString& text, const QString& replacement, bool matchCase) {
  endFillBatch();
  if (text.isEmpty() || doc_->readOnly) return 0;
  QTextDocument* d = doc_->body();
  const QTextDocument::FindFlags flags =
      matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  // The whole replacement is one undo step.
  QTextCursor group(d);
  group.beginEditBlock();
  int n = 0;
  QTextCursor c = d->find(text, 0, flags);
  while (!c.isNull()) {
    QTextCursor first(d);
    first.setPosition(c.selectionStart() + 1);
    // Matches in places that may not be edited, or in text marked deleted, are skipped, and the
    // search goes on after them.
    if (!mayEdit(c) || first.charFormat().intProperty(docprop::RevisionKind) == RevisionDelete) {
      c = d->find(text, c.selectionEnd(), flags);
      continue;
    }
    // The format is read before the removal, since the removal may mark or remove those
    // characters.
    const QTextCharFormat f = insertionFormat(first.charFormat());
    const int end = c.selectionEnd();
    removeRange(c);
    QTextCursor ins(d);
    // With marking on, the matched text stays as deleted text and the replacement goes after it;
    // without marking, it goes where the text was removed.
    ins.setPosition(doc_->trackRevisions ? end : c.position());
    ins.insertText(replacement, f);
    ++n;
    // Searching on from the end of the replacement keeps a replacement that contains the search
    // text from matching again.
    c = d->find(text, ins.position(), flags);
  }
  group.endEditBlock();
  return n;
}

void DocumentEditor::ShowReplaceDialog() {
  ReplaceDialog dlg(this);
  const QTextCursor c = body_->textCursor();
  // A selection inside one paragraph fills in the search text.
  if (c.hasSelection() && !c.selectedText().contains(QChar::ParagraphSeparator))
    dlg.findText->setText(c.selectedText());
  // The lambdas capture locals by reference; runModal returns only after the dialog closes, so
  // they are never called after the locals are gone.
  connect(dlg.findNextButton, &QPushButton::clicked, &dlg, [&] {
    dlg.status->setText(FindNext(dlg.findText->text(), dlg.matchCase->isChecked())
                            ? QString()
                            : QStringLiteral("找不到查找内容。"));
  });
  connect(dlg.replaceButton, &QPushButton::clicked, &dlg, [&] {
    ReplaceCurrent(dlg.findText->text(), dlg.replaceText->text(), dlg.matchCase->isChecked());
  });
  connect(dlg.replaceAllButton, &QPushButton::clicked, &dlg, [&] {
    const int n =
        ReplaceAll(dlg.findText->text(), dlg.replaceText->text(), dlg.matchCase->isChecked());
    dlg.status->setText(QStringLiteral("已替换 %1 处。").arg(n));
  });
  dialogs().runModal(&dlg, QStringLiteral("ReplaceDialog"));
}

void DocumentEditor::ShowFontDialog() {
  endFillBatch();
  const QTextCursor c = body_->textCursor();
  QList<QTextCharFormat> selection;
  if (c.hasSelection()) {
    // The dialog gets the format of each run in the selection that is not a picture, or else the
    // caret's format. Its result is merged, and an empty result changes nothing.
    for (const Segment& s : segments(doc_->body(), c.selectionStart(), c.selectionEnd()))
      if (!s.format.isImageFormat()) selection << s.format;
  }
  if (selection.isEmpty()) selection << c.charFormat();
  FontDialog dlg(selection, doc_->body()->defaultFont(), this);
  if (dialogs().runModal(&dlg, QStringLiteral("FontDialog")) != QDialog::Accepted) return;
  const QTextCharFormat changes = dlg.changes();
  if (!changes.properties().isEmpty()) applyCharFormat(changes);
}

void DocumentEditor::SetSelectionFont(const QFont& font) {
  // The whole font record applies: face, size, weight, italic, underline, strike-out.
  QTextCharFormat f;
  f.setFont(font, QTextCharFormat::FontPropertiesAll);
  applyCharFormat(f);
}

void DocumentEditor::SetSelectionTextColor(quint32 colorRef) {
  QTextCharFormat f;
  // The low byte is red, the next green and the third blue, so 0x336699 gives red 0x99, green 0x66
  // and blue 0x33; the top byte is ignored.
  f.setForeground(
      QColor(int(colorRef & 0xff), int((colorRef >> 8) & 0xff), int((colorRef >> 16) & 0xff)));
  applyCharFormat(f);
}

void DocumentEditor::SetTextScript(int script) {
  QTextCharFormat f;
  // 1 gives superscript, 2 subscript, and any other value normal text.
  f.setVerticalAlignment(script == 1   ? QTextCharFormat::AlignSuperScript
                         : script == 2 ? QTextCharFormat::AlignSubScript
                                       : QTextCharFormat::AlignNormal);
  applyCharFormat(f);
}

void DocumentEditor::SetParagraphAlignment(int alignment) {
  // Codes outside 0..3 are ignored.
  if (alignment < 0 || alignment > 3) return;
  applyBlockFormat([alignment](QTextBlockFormat& bf) { setAlignment(bf, alignment); });
}

void DocumentEditor::ShowParagraphDialog() {
  ParagraphDialog dlg(this);
  const QTextBlockFormat cur = body_->textCursor().blockFormat();
  // Indents are shown in millimetres, and spacing before and after in points at 72 pt per 96 px,
  // so 16 px shows as 12 pt.
  dlg.leftIndent->setValue(pxToMm(cur.leftMargin()));
  dlg.rightIndent->setValue(pxToMm(cur.rightMargin()));
  dlg.firstLineIndent->setValue(pxToMm(cur.textIndent()));
  dlg.spaceBefore->setValue(cur.topMargin() * 72.0 / 96.0);
  dlg.spaceAfter->setValue(cur.bottomMargin() * 72.0 / 96.0);
  dlg.lineSpacing->setValue(
      cur.lineHeightType() == QTextBlockFormat::ProportionalHeight ? int(cur.lineHeight()) : 100);
  dlg.alignment->setCurrentIndex(fromBlockFormat(cur));
  if (dialogs().runModal(&dlg, QStringLiteral("ParagraphDialog")) != QDialog::Accepted) return;
  const double left = mmToPx(dlg.leftIndent->value()), right = mmToPx(dlg.rightIndent->value());
  const double first = mmToPx(dlg.firstLineIndent->value());
  const double before = dlg.spaceBefore->value() * 96.0 / 72.0,
               after = dlg.spaceAfter->value() * 96.0 / 72.0;
  const int spacing = dlg.lineSpacing->value();
  const int alignment = dlg.alignment->currentIndex();
  // Every selected block gets every value, including the ones the user left as shown.
  applyBlockFormat([=](QTextBlockFormat& bf) {
    bf.setLeftMargin(left);
    bf.setRightMargin(right);
    bf.setTextIndent(first);
    bf.setTopMargin(before);
    bf.setBottomMargin(after);
    bf.setLineHeight(spacing, QTextBlockFormat::ProportionalHeight);
    setAlignment(bf, alignment);
  });
}

// A symbol goes in as typed text but never joins a typing run.
bool DocumentEditor::InsertSymbol(const QString& symbol) { return typeText(symbol, false); }

void DocumentEditor::InsertSymbolFromDialog() {
  SymbolDialog dlg(this);
  if (dialogs().runModal(&dlg, QStringLiteral("SymbolDialog")) != QDialog::Accepted) return;
  InsertSymbol(dlg.chosen());
}

int DocumentEditor::nextObjectNumber(int kind) const {
  QSet<QString> names;
  for (QTextFrame* f : allFrames(doc_->body()->rootFrame()))
    names.insert(f->frameFormat().stringProperty(docprop::FieldName));
  const QString stem = kind == ObjectTable ? QStringLiteral("表格") : QStringLiteral("文本框");
  // The lowest free number after the kind's stem: with the stem followed by 1 and 3 already in
  // use, the answer is 2.
  int n = 1;
  while (names.contains(stem + QString::number(n))) ++n;
  return n;
}

bool DocumentEditor::InsertDocumentObject(int kind) {
  endFillBatch();
  QTextCursor c = body_->textCursor();
  if (!mayEdit(c)) {
    dialogs().beep();
    return false;
  }
  // Kind 11 inserts a picture chosen from a file, 21 a table and 23 a text box; any other kind
  // returns false.
  if (kind == 11) {
    const QString path =
        dialogs().openFileName(this, QStringLiteral("插入图片"), QString(),
                               QStringLiteral("图片文件(*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty()) return false;
    QFile file(path);
    QByteArray bytes;
    // A reserved file, a file that fails to open or one larger than kMaxPictureBytes leaves the
    // bytes empty, which is then reported like an unreadable picture.
    if (!isReservedFile(path) && file.open(QIODevice::ReadOnly) && file.size() <= kMaxPictureBytes)
      bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // canRead and a valid size are what show that the bytes are a picture.
    if (bytes.isEmpty() || !reader.canRead() || !size.isValid()) {
      dialogs().messageBox(this, QStringLiteral("插入图片"),
                           QStringLiteral("无法读取图片文件：%1").arg(path), QMessageBox::Ok,
                           QMessageBox::Warning);
      return false;
    }
    QTextImageFormat f;
    f.setName(doc_->addImage(bytes));
    const double maxWidth = mmToPx(doc_->page.textWidth() / 10.0);
    // A picture wider than the text width is scaled down to it with its proportions kept: 1200 by
    // 800 px at a text width of 604 px becomes 604 by about 402.7.
    if (size.width() > maxWidth) {
      f.setWidth(maxWidth);
      f.setHeight(size.height() * maxWidth / size.width());
    }
    if (doc_->trackRevisions) markFormat(f, RevisionInsert);
    // A picture put over a selection replaces it as typing does: one step, the
    // selection marked deleted when revisions are marked.
    c.beginEditBlock();
    removeSelectionForInsert(c);
    // The picture is one object replacement character that carries the image format.
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    body_->setTextCursor(c);
    return true;
  }
  // A table or text box nested deeper than a document can be stored in is not made.
  if ((kind == 21 || kind == 23) &&
      Document::frameDepthAt(doc_->body(), c.position()) >= Document::kMaxNesting) {
    dialogs().beep();
    return false;
  }
  if (kind == 21) {
    TableSizeDialog dlg(this);
    if (dialogs().runModal(&dlg, QStringLiteral("TableSizeDialog")) != QDialog::Accepted)
      return false;
    QTextTableFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(Qt::black);
    f.setBorderCollapse(true);
    f.setCellSpacing(0);
    f.setCellPadding(3);
    // The new table spans the full text width, with collapsed one-pixel solid borders, and gets
    // the next free name.
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setProperty(docprop::ObjectKind, int(ObjectTable));
    f.setProperty(docprop::FieldName, QStringLiteral("表格%1").arg(nextObjectNumber(ObjectTable)));
    QTextTable* t = c.insertTable(dlg.rows->value(), dlg.columns->value(), f);
    body_->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    return true;
  }
  if (kind == 23) {
    QTextFrameFormat f;
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(Qt::black);
    f.setPadding(4);
    // A text box is a plain frame at half the text width, told apart from other frames by
    // ObjectKind.
    f.setWidth(QTextLength(QTextLength::PercentageLength, 50));
    f.setProperty(docprop::ObjectKind, int(ObjectTextBox));
    f.setProperty(docprop::FieldName,
                  QStringLiteral("文本框%1").arg(nextObjectNumber(ObjectTextBox)));
    QTextFrame* frame = c.insertFrame(f);
    body_->setTextCursor(frame->firstCursorPosition());
    return true;
  }
  return false;
}

// ---- objects and tables

QTextFrame* DocumentEditor::objectAt(int position) const {
  QTextDocument* d = doc_->body();
  // Walks outward from the innermost frame at the position and returns the first table or text box
  // it meets, or null in plain body text.
  for (QTextFrame* f = d->frameAt(position); f && f != d->rootFrame(); f = f->parentFrame()) {
    if (qobject_cast<QTextTable*>(f) ||
        f->frameFormat().intProperty(docprop::ObjectKind) == ObjectTextBox)
      return f;
  }
  return nullptr;
}

QTextTable* DocumentEditor::tableAtCaret(QTextTableCell* cell) const {
  const QTextCursor c = body_->textCursor();
  QTextTable* t = c.currentTable();
  // The cell is filled only when a table is found and the caller asked for it.
  if (t && cell) *cell = t->cellAt(c.position());
  return t;
}

bool DocumentEditor::tableEditable(QTextTable* table) const {
  if (doc_->readOnly || !table) return false;
  // Protected on the table or on any frame around it blocks table changes; the callers check
  // locked cells on their own.
  for (QTextFrame* f = table; f && f != doc_->body()->rootFrame(); f = f->parentFrame()) {
    if (f->frameFormat().boolProperty(docprop::Protected)) return false;
  }
  return true;
}

QString DocumentEditor::GetCurrentObjectName() const {
  QTextFrame* f = objectAt(body_->textCursor().position());
  return f ? f->frameFormat().stringProperty(docprop::FieldName) : QString();
}

int DocumentEditor::SetObjectProtection(const QString& name, int mode) {
  endFillBatch();
  if (name.isEmpty() || doc_->readOnly) return 0;
  int n = 0;
  QTextCursor group(doc_->body());
  group.beginEditBlock();
  // Every frame carrying the name is changed, whatever its kind, in one undo step. The count is
  // returned, and it is 0 for an empty name or a read-only document.
  for (QTextFrame* f : allFrames(doc_->body()->rootFrame())) {
    QTextFrameFormat ff = f->frameFormat();
    if (ff.stringProperty(docprop::FieldName) != name) continue;
    ff.setProperty(docprop::Protected, mode != 0);
    f->setFrameFormat(ff);
    ++n;
  }
  group.endEditBlock();
  return n;
}

bool DocumentEditor::SetCellLock(bool locked) {
  endFillBatch();
  QTextCursor c = body_->textCursor();
  QTextTable* t = c.currentTable();
  if (!tableEditable(t)) {
    dialogs().beep();
    return false;
  }
  int firstRow, numRows, firstColumn, numColumns;
  c.selectedTableCells(&firstRow, &numRows, &firstColumn, &numColumns);
  // Without a cell selection the first row comes back negative, and only the caret's cell is
  // changed.
  if (firstRow < 0) {
    const QTextTableCell cell = t->cellAt(c.position());
    firstRow = cell.row();
    firstColumn = cell.column();
    numRows = numColumns = 1;
  }
  QTextCursor group(doc_->body());
  group.beginEditBlock();
  for (int r = firstRow; r < firstRow + numRows; ++r) {
    for (int col = firstColumn; col < firstColumn + numColumns; ++col) {
      // A merged cell is written once for each grid position it covers, with the same result each
      // time.
      QTextTableCell cell = t->cellAt(r, col);
      if (!cell.isValid()) continue;
      QTextCharFormat f = cell.format();
      f.setProperty(docprop::Locked, locked);
      cell.setFormat(f);
    }
  }
  group.endEditBlock();
  return true;
}

namespace {
bool anyLocked(QTextTable* t, int row, int column, int rows, int columns) {
  for (int r = row; r < row + rows; ++r) {
    for (int c = column; c < column + columns; ++c) {
      // cellAt on a covered position returns the merged cell, so a locked merged cell is found
      // from any of its positions.
      if (t->cellAt(r, c).format().boolProperty(docprop::Locked)) return true;
    }
  }
  return false;
}
}  // namespace

bool DocumentEditor::MergeTableCells() {
  endFillBatch();
  QTextCursor c = body_->textCursor();
  QTextTable* t = c.currentTable();
  int row, rows, column, columns;
  c.selectedTableCells(&row, &rows, &column, &columns);
  // A merge needs a table and a cell selection of at least two grid positions. A protected table,
  // or any locked cell in the selection, refuses it.
  if (!t || row < 0 || (rows * columns) < 2) return false;
  if (!tableEditable(t) || anyLocked(t, row, column, rows, columns)) {
    dialogs().beep();
    return false;
  }
  t->mergeCells(row, column, rows, columns);
  return true;
}

bool DocumentEditor::DeleteTableRow() {
  endFillBatch();
  QTextTableCell cell;
  QTextTable* t = tableAtCaret(&cell);
  if (!t) return false;
  // Any locked cell in the caret's row, across all columns, keeps the row.
  if (!tableEditable(t) || anyLocked(t, cell.row(), 0, 1, t->columns())) {
    dialogs().beep();
    return false;
  }
  t->removeRows(cell.row(), 1);
  return true;
}

bool DocumentEditor::DeleteTableColumn() {
  endFillBatch();
  QTextTableCell cell;
  QTextTable* t = tableAtCaret(&cell);
  if (!t) return false;
  // Any locked cell in the caret's column, across all rows, keeps the column.
  if (!tableEditable(t) || anyLocked(t, 0, cell.column(), t->rows(), 1)) {
    dialogs().beep();
    return false;
  }
  t->removeColumns(cell.column(), 1);
  return true;
}

void DocumentEditor::StartTableDrawing() {
  // Until LeaveTableMode or Escape, left presses in the body draw lines instead of placing the
  // caret.
  tableMode_ = TableMode::Draw;
  body_->viewport()->setCursor(Qt::CrossCursor);
}

void DocumentEditor::StartTableLineErasing() {
  tableMode_ = TableMode::Erase;
  body_->viewport()->setCursor(Qt::PointingHandCursor);
}

void DocumentEditor::LeaveTableMode() {
  tableMode_ = TableMode::None;
  body_->viewport()->setCursor(Qt::IBeamCursor);
}

bool DocumentEditor::splitCell(QTextTable* t, const QTextTableCell& cell, bool across) {
  const int r = cell.row(), c = cell.column(), rs = cell.rowSpan(), cs = cell.columnSpan();
  // A split that needs a new row or column past what a document stores is refused.
  const bool grows = across ? rs == 1 : cs == 1;
  if (grows &&
      !Document::tableSizeStorable(t->rows() + (across ? 1 : 0), t->columns() + (across ? 0 : 1))) {
    dialogs().beep();
    return false;
  }
  QTextCursor group(doc_->body());
  group.beginEditBlock();
  if (across) {
    // For a cell spanning rows, its top part keeps rs-1 rows and the cells of its last row merge
    // back into one cell of full width, so the line falls above the last row.
    if (rs > 1) {
      t->splitCell(r, c, rs - 1, cs);
      if (cs > 1) t->mergeCells(r + rs - 1, c, 1, cs);
    } else {
      // In a 2 by 3 table, splitting (0,1) across inserts row 1. Cells (0,0) and (0,2) end at row
      // 0, so each is merged down over the new row, and only (0,1) gains a cell below it.
      t->insertRows(r + 1, 1);
      for (int x = 0; x < t->columns(); ++x) {
        if (x >= c && x < c + cs) continue;
        const QTextTableCell o = t->cellAt(r, x);
        // A wider cell is handled once, at its first column; the skip below passes over its other
        // columns.
        if (o.column() != x) continue;
        if (o.row() + o.rowSpan() - 1 == r)
          t->mergeCells(o.row(), o.column(), o.rowSpan() + 1, o.columnSpan());
        x += o.columnSpan() - 1;
      }
      // The new cells under a cell that spans several columns are merged into one cell of the same
      // width.
      if (cs > 1) t->mergeCells(r + 1, c, 1, cs);
    }
  } else {
    // Splitting down mirrors this with columns: a wide cell keeps cs-1 columns and its last column
    // becomes one cell, and a single-column cell gets a new column with the other cells widened
    // over it.
    if (cs > 1) {
      t->splitCell(r, c, rs, cs - 1);
      if (rs > 1) t->mergeCells(r, c + cs - 1, rs, 1);
    } else {
      t->insertColumns(c + 1, 1);
      for (int y = 0; y < t->rows(); ++y) {
        if (y >= r && y < r + rs) continue;
        const QTextTableCell o = t->cellAt(y, c);
        if (o.row() != y) continue;
        if (o.column() + o.columnSpan() - 1 == c)
          t->mergeCells(o.row(), o.column(), o.rowSpan(), o.columnSpan() + 1);
        y += o.rowSpan() - 1;
      }
      if (rs > 1) t->mergeCells(r, c + 1, rs, 1);
    }
  }
  group.endEditBlock();
  return true;
}

bool DocumentEditor::DrawTableLine(const QPoint& from, const QPoint& to) {
  endFillBatch();
  const QTextCursor a = body_->cursorForPosition(from);
  const QTextCursor b = body_->cursorForPosition(to);
  QTextTable* t = a.currentTable();
  // Both ends of the stroke must fall in the same cell of the same table.
  if (!t || b.currentTable() != t) return false;
  const QTextTableCell cell = t->cellAt(a.position());
  if (!(cell == t->cellAt(b.position()))) return false;
  if (!tableEditable(t) || cell.format().boolProperty(docprop::Locked)) {
    dialogs().beep();
    return false;
  }
  const QPoint d = to - from;
  // A stroke shorter than 4 px (Manhattan length) counts as a click and does nothing. A mostly
  // horizontal stroke splits the cell into upper and lower parts, a vertical one into left and
  // right.
  if (d.manhattanLength() < 4) return false;
  return splitCell(t, cell, qAbs(d.x()) >= qAbs(d.y()));
}

bool DocumentEditor::EraseTableLine(const QPoint& at) {
  endFillBatch();
  const QTextCursor a = body_->cursorForPosition(at);
  QTextTable* t = a.currentTable();
  if (!t) return false;
  const QTextTableCell first = t->cellAt(a.position());
  QTextTableCell second;
  // Looks for a different cell of the same table up to 8 px away, trying right, left, below and
  // above at each distance, the nearest distance first.
  for (int dist = 1; dist <= 8 && !second.isValid(); ++dist) {
    for (const QPoint step :
         {QPoint(dist, 0), QPoint(-dist, 0), QPoint(0, dist), QPoint(0, -dist)}) {
      const QTextCursor b = body_->cursorForPosition(at + step);
      if (b.currentTable() != t) continue;
      const QTextTableCell other = t->cellAt(b.position());
      if (other.isValid() && !(other == first)) {
        second = other;
        break;
      }
    }
  }
  if (!second.isValid()) return false;
  if (!tableEditable(t) || first.format().boolProperty(docprop::Locked) ||
      second.format().boolProperty(docprop::Locked)) {
    dialogs().beep();
    return false;
  }
  // p is the cell above or to the left, and q is the other one.
  const QTextTableCell& p =
      first.row() < second.row() || first.column() < second.column() ? first : second;
  const QTextTableCell& q = &p == &first ? second : first;
  // Cells side by side in the same rows, with equal row spans, merge into one cell as wide as
  // both: (0,0) and (0,1), one row each, become one cell spanning 2 columns.
  if (p.row() == q.row() && p.rowSpan() == q.rowSpan() &&
      p.column() + p.columnSpan() == q.column()) {
    t->mergeCells(p.row(), p.column(), p.rowSpan(), p.columnSpan() + q.columnSpan());
    return true;
  }
  // Cells stacked in the same columns, with equal column spans, merge into one cell as tall as
  // both.
  if (p.column() == q.column() && p.columnSpan() == q.columnSpan() &&
      p.row() + p.rowSpan() == q.row()) {
    t->mergeCells(p.row(), p.column(), p.rowSpan() + q.rowSpan(), p.columnSpan());
    return true;
  }
  dialogs().beep();  // the line is not one whole edge of both cells
  return false;
}

void DocumentEditor::RunTextFrameCommand() {
  endFillBatch();
  QTextTableCell cell;
  QTextTable* table = tableAtCaret(&cell);
  QTextFrame* box = nullptr;
  QTextDocument* d = doc_->body();
  // Finds the innermost text box around the caret; the table is the caret's table.
  for (QTextFrame* f = d->frameAt(body_->textCursor().position()); f && f != d->rootFrame();
       f = f->parentFrame()) {
    if (!qobject_cast<QTextTable*>(f) &&
        f->frameFormat().intProperty(docprop::ObjectKind) == ObjectTextBox) {
      box = f;
      break;
    }
  }
  ObjectPropertiesDialog dlg(this);
  // The fields of an object that is not present are disabled.
  dlg.cellName->setEnabled(table != nullptr);
  dlg.cellLocked->setEnabled(table != nullptr);
  dlg.tableName->setEnabled(table != nullptr);
  dlg.tableProtected->setEnabled(table != nullptr);
  dlg.textBoxName->setEnabled(box != nullptr);
  dlg.textBoxProtected->setEnabled(box != nullptr);
  if (table) {
    dlg.cellName->setText(cell.format().stringProperty(docprop::FieldName));
    dlg.cellLocked->setChecked(cell.format().boolProperty(docprop::Locked));
    dlg.tableName->setText(table->format().stringProperty(docprop::FieldName));
    dlg.tableProtected->setChecked(table->format().boolProperty(docprop::Protected));
  }
  if (box) {
    dlg.textBoxName->setText(box->frameFormat().stringProperty(docprop::FieldName));
    dlg.textBoxProtected->setChecked(box->frameFormat().boolProperty(docprop::Protected));
  }
  if (dialogs().runModal(&dlg, QStringLiteral("ObjectPropertiesDialog")) != QDialog::Accepted)
    return;
  // The dialog also opens on a read-only document, but accepting it then changes nothing.
  if (doc_->readOnly) {
    dialogs().beep();
    return;
  }
  QTextCursor group(d);
  group.beginEditBlock();
  if (table) {
    // Cell positions may not survive the table's own format change; find the cell again.
    const int row = cell.row(), column = cell.column();
    QTextTableFormat tf = table->format();
    tf.setProperty(docprop::FieldName, dlg.tableName->text().trimmed());
    tf.setProperty(docprop::Protected, dlg.tableProtected->isChecked());
    // A table format without an object kind is given the table kind.
    if (tf.intProperty(docprop::ObjectKind) == ObjectNone)
      tf.setProperty(docprop::ObjectKind, int(ObjectTable));
    table->setFormat(tf);
    QTextTableCell c = table->cellAt(row, column);
    QTextCharFormat cf = c.format();
    const QString cellName = dlg.cellName->text().trimmed();
    // An empty cell name removes the property rather than storing an empty name.
    if (cellName.isEmpty()) cf.clearProperty(docprop::FieldName);
    else cf.setProperty(docprop::FieldName, cellName);
    cf.setProperty(docprop::Locked, dlg.cellLocked->isChecked());
    c.setFormat(cf);
  }
  if (box) {
    QTextFrameFormat ff = box->frameFormat();
    ff.setProperty(docprop::FieldName, dlg.textBoxName->text().trimmed());
    ff.setProperty(docprop::Protected, dlg.textBoxProtected->isChecked());
    box->setFrameFormat(ff);
  }
  group.endEditBlock();
  // All changes form one undo step, and the document is flagged modified.
  markModified();
}

// ---- revisions and protection

void DocumentEditor::SetRevisionMarking(bool on) { doc_->trackRevisions = on; }
bool DocumentEditor::IsRevisionMarking() const { return doc_->trackRevisions; }

void DocumentEditor::SetDocumentProtection(int mode) {
  // Any non-zero mode makes the document read-only, and GetDocumentProtection reports only 0 or 1.
  doc_->readOnly = mode != 0;
  refreshProtection();
}
int DocumentEditor::GetDocumentProtection() const { return doc_->readOnly ? 1 : 0; }

int DocumentEditor::actOnRevisions(QTextCursor range, bool accept) {
  endFillBatch();
  // Nothing happens on a read-only document or an empty range. The return value counts the runs
  // and paragraph breaks that were changed.
  if (doc_->readOnly || !range.hasSelection()) return 0;
  QTextDocument* d = doc_->body();
  const QList<Segment> segs = segments(d, range.selectionStart(), range.selectionEnd());
  QTextCursor c(d);
  c.beginEditBlock();
  int n = 0;
  // Runs are handled back to front, so removals don't move the ones still to come.
  for (auto it = segs.crbegin(); it != segs.crend(); ++it) {
    const int kind = it->format.intProperty(docprop::RevisionKind);
    if (kind == RevisionNone) continue;
    c.setPosition(it->pos);
    c.setPosition(it->pos + it->len, QTextCursor::KeepAnchor);
    // Accepting an insertion or rejecting a deletion keeps the text and strips the mark; accepting
    // a deletion or rejecting an insertion removes the text.
    const bool removeText = (kind == RevisionInsert) != accept;
    if (removeText) c.removeSelectedText();
    else c.setCharFormat(withoutRevision(it->format));
    ++n;
  }
  // Paragraph breaks typed with marking on: the mark sits on the block they begin.
  QList<int> breaks;
  // range is a cursor, so its ends have followed the removals above.
  for (QTextBlock b = d->findBlock(range.selectionStart());
       b.isValid() && b.position() <= range.selectionEnd(); b = b.next()) {
    // The block at the range start is skipped, since its break lies before the range.
    if (b.position() > range.selectionStart() &&
        b.charFormat().intProperty(docprop::RevisionKind) == RevisionInsert) {
      breaks << b.position();
    }
  }
  for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
    c.setPosition(*it);
    // Accepting clears the mark from the block's char format. Rejecting removes the break before
    // the block and joins it to the previous paragraph, unless the two sides lie in different
    // containers.
    if (accept) {
      c.setBlockCharFormat(withoutRevision(c.blockCharFormat()));
    } else if (sameContainer(d, *it - 1, *it)) {
      c.setPosition(*it - 1, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    ++n;
  }
  c.endEditBlock();
  return n;
}

QTextCursor DocumentEditor::revisionAtCaret() const {
  QTextCursor c = body_->textCursor();
  // A selection is used as it is.
  if (c.hasSelection()) return c;
  QTextDocument* d = doc_->body();
  const QTextBlock block = c.block();
  // The revision run that touches the caret, after it first, else before it.
  QList<Segment> segs = segments(d, block.position(), block.position() + block.length() - 1);
  int hit = -1;
  for (int i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    if (s.format.intProperty(docprop::RevisionKind) == RevisionNone) continue;
    // A run that contains the caret wins; otherwise the first run that ends right at the caret is
    // taken.
    if (c.position() >= s.pos && c.position() < s.pos + s.len) {
      hit = i;
      break;
    }
    if (c.position() == s.pos + s.len && hit < 0) hit = i;
  }
  // With no revision at the caret the cursor is null, and Accept and Reject return false.
  if (hit < 0) return QTextCursor();
  const int kind = segs[hit].format.intProperty(docprop::RevisionKind);
  const QString author = segs[hit].format.stringProperty(docprop::RevisionAuthor);
  auto same = [&](int i) {
    return segs[i].format.intProperty(docprop::RevisionKind) == kind &&
           segs[i].format.stringProperty(docprop::RevisionAuthor) == author;
  };
  // The hit grows over neighbouring runs of the same kind and author, so an insertion by one
  // author that a format change split into bold and plain runs is handled as a whole.
  int from = hit, to = hit;
  while (from > 0 && same(from - 1)) --from;
  while (to + 1 < segs.size() && same(to + 1)) ++to;
  QTextCursor run(d);
  run.setPosition(segs[from].pos);
  run.setPosition(segs[to].pos + segs[to].len, QTextCursor::KeepAnchor);
  return run;
}

bool DocumentEditor::AcceptRevision() {
  const QTextCursor run = revisionAtCaret();
  // True only when at least one run or break was acted on.
  return !run.isNull() && actOnRevisions(run, true) > 0;
}

bool DocumentEditor::RejectRevision() {
  const QTextCursor run = revisionAtCaret();
  return !run.isNull() && actOnRevisions(run, false) > 0;
}

void DocumentEditor::AcceptAllRevisions() {
  QTextCursor all(doc_->body());
  all.select(QTextCursor::Document);
  // All revisions in the body; the header and footer are not touched.
  actOnRevisions(all, true);
}

void DocumentEditor::RejectAllRevisions() {
  QTextCursor all(doc_->body());
  all.select(QTextCursor::Document);
  actOnRevisions(all, false);
}

}  // namespace wb
