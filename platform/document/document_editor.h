#pragma once
// The editor widget of the word-processing unit (see document.h for the summary).

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/document/document_model.h"

class QLabel;
class QSyntaxHighlighter;

namespace wb {

class DocumentEditor;
struct ImportedFile;

// The body's text view. Every path by which a user changes the text ends in the
// editor's one check (DocumentEditor::mayEdit); nothing reaches QTextEdit's own
// mutating code unchecked.
class DocumentTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit DocumentTextEdit(DocumentEditor* owner);

  // What a drop at `pos` (viewport coordinates) does; `internal` when the drag
  // started in this view. Returns the action taken, IgnoreAction when refused.
  Qt::DropAction dropMime(const QMimeData* mime, const QPoint& pos, Qt::DropAction action,
                          bool internal);
  // Tab and Shift+Tab inside a table: to the next / previous cell. False outside a table.
  bool moveToNeighbourCell(bool backwards);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  DocumentEditor* owner_;
  QPoint pressPos_;
  bool pressed_ = false;
};

class DocumentEditor : public QWidget {
  Q_OBJECT
 public:
  explicit DocumentEditor(QWidget* parent = nullptr);
  ~DocumentEditor() override;

  // --- bytes, blank documents, files
  bool LoadDocumentBytes(const QByteArray& bytes);  // false (and an empty document) on bad bytes
  QByteArray GetDocumentBytes() const;
  bool IsDocumentModified() const;
  void SetDocumentModified(bool modified);
  void StartBlankDocument();
  void InsertDocumentText(const QString& text, int mode = 2);  // typed in at the caret
  bool OpenDocumentFile(const QString& path);                  // .wbd, .txt, .doc
  bool SaveDocumentFile(const QString& path);                  // always our own format

  // --- sheet label
  QString GetSheetName(int sheet = 1) const;
  void RenameSheet(const QString& name, int sheet = 1);
  QString GetSheetText(int sheet = 1) const;  // paragraphs joined by CR LF

  // --- page: header, footer, setup (tenths of a millimetre; margins left, top, right, bottom)
  QString GetPageHeaderText() const;  // lines joined by CR
  void SetPageHeaderText(const QString& text,
                         int alignment = 1);  // 0 left 1 centre 2 right 3 distributed
  void RemovePageHeader();
  QString GetPageFooterText() const;
  void SetPageFooterText(const QString& text, int alignment = 1);
  void RemovePageFooter();
  void EditPageHeader();
  void EditPageFooter();
  void ShowPageNumberDialog();
  void ShowPageSetupDialog();
  void SetPaperSize(int width, int height);
  void SetPageMargins(int left, int top, int right, int bottom);
  PageSetup pageSetup() const;

  // --- the placeholder fill (writes into locked cells and protected objects, stays out of undo)
  int ReplaceDocumentText(const QString& find, const QString& replacement,
                          bool caseSensitive = true);
  int ReplaceTableText(const QString& name, const QString& value);

  // --- editing commands
  void CutSelection();
  void CopySelection();
  void PasteClipboard();
  void UndoEdit();
  void RedoEdit();
  void ShowReplaceDialog();
  void ShowFontDialog();
  void ShowParagraphDialog();
  void SetParagraphAlignment(int alignment);  // 0 left 1 centre 2 right 3 distributed
  void SetTextScript(int script);             // 0 normal 1 superscript 2 subscript
  void SetSelectionFont(const QFont& font);
  void SetSelectionTextColor(quint32 colorRef);  // 0x00BBGGRR, as the platform gives colours
  void InsertSymbolFromDialog();
  bool InsertDocumentObject(int kind);  // 11 picture, 21 table, 23 text box
  bool InsertSymbol(const QString& symbol);
  // The find-and-replace steps that the replace dialog runs.
  bool FindNext(const QString& text, bool matchCase);
  bool ReplaceCurrent(const QString& text, const QString& replacement, bool matchCase);
  int ReplaceAll(const QString& text, const QString& replacement, bool matchCase);

  // --- objects and tables
  QString GetCurrentObjectName() const;                    // the table or text box at the caret
  int SetObjectProtection(const QString& name, int mode);  // objects changed
  bool MergeTableCells();
  bool DeleteTableRow();
  bool DeleteTableColumn();
  void StartTableDrawing();
  void StartTableLineErasing();
  bool SetCellLock(bool locked);
  void RunTextFrameCommand();  // the object-properties dialog (Ctrl+O)
  enum class TableMode { None, Draw, Erase };
  TableMode tableMode() const { return tableMode_; }
  void LeaveTableMode();
  // The two table tools, by position in the body's viewport.
  bool DrawTableLine(const QPoint& from, const QPoint& to);
  bool EraseTableLine(const QPoint& at);

  // --- revisions and protection
  void SetRevisionMarking(bool on);
  bool IsRevisionMarking() const;
  bool AcceptRevision();
  void AcceptAllRevisions();
  bool RejectRevision();
  void RejectAllRevisions();
  void SetDocumentProtection(int mode);  // 1 read-only, 0 none
  int GetDocumentProtection() const;

  // --- identity of the editing user and the clock for revision marks
  void setUserName(const QString& name) { userName_ = name; }
  QString userName() const { return userName_; }
  void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

  // Whether locked cells and protected tables and text boxes keep their lock when
  // pasted or dropped here, or opened here from a file. Off by default: a record
  // takes its locks only from the template it was made from; the template editor,
  // where locks are made, turns it on.
  void setPasteKeepsLocks(bool keep) { pasteKeepsLocks_ = keep; }

  // --- the one "may this be edited here?" check
  bool mayEdit(const QTextCursor& range) const;

  Document* document() const { return doc_; }
  QTextEdit* textEdit() const;
  QTextEdit* headerView() const { return headerView_; }
  QTextEdit* footerView() const { return footerView_; }
  QLabel* sheetLabel() const { return sheetLabel_; }

 Q_SIGNALS:
  void rightClicked(const QPoint& globalPos);
  void modificationChanged(bool modified);

 private:
  friend class DocumentTextEdit;
  enum class DeleteKind { Previous, Next, PreviousWord, NextWord, EndOfLine, CompleteLine };

  // The editing primitives every user path goes through (each runs mayEdit first).
  // `keystroke`: typed at the keyboard or through an input method, joining the run
  // of typing before it; otherwise (a symbol, a template's text, a replacement) its
  // own undo step, which typing after it does not join either.
  bool typeText(const QString& text, bool keystroke = true);
  bool insertParagraph();
  bool deleteKey(DeleteKind kind);
  bool removeRange(QTextCursor range);  // tracked or real, no check
  // The selection at `c` removed as `removeRange` does, and `c` left where what
  // replaces it goes: after the text marked deleted, or where the text was.
  void removeSelectionForInsert(QTextCursor& c);
  bool pasteMime(const QMimeData* mime, QTextCursor& at);
  QMimeData* mimeForSelection() const;
  bool mayFormat(const QTextCursor& range) const;  // read-only and protection, not cell locks
  void applyCharFormat(const QTextCharFormat& format);
  void applyBlockFormat(const std::function<void(QTextBlockFormat&)>& change);
  QTextCharFormat insertionFormat(QTextCharFormat base) const;
  void markFormat(QTextCharFormat& f, int kind) const;
  int actOnRevisions(QTextCursor range, bool accept);
  QTextCursor revisionAtCaret() const;
  void setPartText(QTextDocument* part, const QString& text, int alignment);
  void editPart(QTextDocument* part, const QString& name, const QString& title);
  void relayout();
  void attachParts();
  void refreshSheetLabel();
  void refreshProtection();
  void markModified();
  bool holdsContent() const;
  bool replaceWithImport(ImportedFile& imported, QString* error);
  void endTypingRun() { typing_.open = false; }
  void watchBody();
  QTextFrame* objectAt(int position) const;
  QTextTable* tableAtCaret(QTextTableCell* cell = nullptr) const;
  bool tableEditable(QTextTable* table) const;
  bool splitCell(QTextTable* table, const QTextTableCell& cell, bool across);
  int nextObjectNumber(int kind) const;
  void beginFillBatch();
  void endFillBatch();
  template <typename F>
  int fillPart(QTextDocument* part, F fill);

  Document* doc_;
  DocumentTextEdit* body_;
  QTextEdit* headerView_;
  QTextEdit* footerView_;
  QLabel* sheetLabel_;
  QSyntaxHighlighter* revisionShading_;
  QString userName_;
  std::function<QDateTime()> clock_;
  TableMode tableMode_ = TableMode::None;
  std::unique_ptr<QTextCursor> fillBatch_;
  // A run of typing, or of Backspace or Delete presses, that joins one undo step;
  // broken by a move of the caret, by any other change of the text or its format,
  // by a key of the other kind and by a pause.
  enum class RunKind { Typing, Backspace, Delete };
  struct TypingRun {
    bool open = false;
    RunKind kind = RunKind::Typing;
    int end = -1;
    int undoSteps = -1;
    QElapsedTimer last;
  } typing_;
  // Whether a keystroke of `kind` with the caret at `c` goes on the open run.
  bool joinsRun(RunKind kind, const QTextCursor& c) const;
  // After a keystroke of `kind` that left the caret at `end`.
  void continueRun(RunKind kind, int end);
  bool typingNow_ = false;
  bool pasteKeepsLocks_ = false;
  QString batchRaw_;
  bool batchRawValid_ = false;
};

}  // namespace wb
