#pragma once
// The word-processing unit: document model, DocumentImage codec, editor widget.
//
// API summary (for the record and template windows):
//
//   wb::Document (document_model.h) — the model: body(), header(), footer() as
//     QTextDocuments; `page` (PageSetup: paper and margins in tenths of a millimetre,
//     margins always left, top, right, bottom); `sheetName`; flags `readOnly`,
//     `trackRevisions`; embedded pictures. toBytes() / fromBytes(bytes, &error) are the
//     DocumentImage codec (also the .wbd file format); bad bytes give false, an error
//     text and an empty document. Each load puts new QTextDocuments in place: ask
//     body()/header()/footer() again after it rather than keeping the pointers.
//
//   wb::DocumentEditor : QWidget (document_editor.h) — the unit as the windows use it.
//     Bytes:     LoadDocumentBytes(bytes) -> bool, GetDocumentBytes(), StartBlankDocument(),
//                IsDocumentModified(), SetDocumentModified(bool). Loading or starting a
//                blank document clears undo and the modified mark.
//     Files:     OpenDocumentFile(path) (.wbd, .txt in GBK or UTF-8, .doc through wvHtml;
//                failures are told through the dialog seam), SaveDocumentFile(path).
//     Text:      InsertDocumentText(text) (CR LF -> paragraphs), GetSheetText() (paragraphs
//                -> CR LF), GetSheetName(1), RenameSheet(name).
//     Fill:      ReplaceDocumentText(find, value, caseSensitive) — every occurrence in
//                body, cells, text boxes, header and footer; ReplaceTableText(name, value) —
//                every cell or text box of that name gets the value as its whole text. Both
//                write into locked cells and protected objects and stay out of undo.
//     Page:      Get/SetPageHeaderText(text, alignment) (lines split at CR, CR LF or LF;
//                no separate "start header editing" call is needed), RemovePageHeader(), the same
//                for the footer, EditPageHeader/Footer(), ShowPageNumberDialog(),
//                ShowPageSetupDialog(), SetPaperSize(w, h), SetPageMargins(l, t, r, b).
//     Editing:   CutSelection, CopySelection, PasteClipboard, UndoEdit, RedoEdit,
//                ShowReplaceDialog, ShowFontDialog, ShowParagraphDialog,
//                SetParagraphAlignment(0..3), SetTextScript(0..2), SetSelectionFont(font),
//                SetSelectionTextColor(0x00BBGGRR), InsertSymbolFromDialog,
//                InsertDocumentObject(11 picture | 21 table | 23 text box).
//     Objects:   GetCurrentObjectName(), SetObjectProtection(name, 0|1), SetCellLock(bool),
//                MergeTableCells, DeleteTableRow, DeleteTableColumn, StartTableDrawing,
//                StartTableLineErasing (Escape leaves), RunTextFrameCommand (Ctrl+O: the
//                object-properties dialog: names, locks, protection).
//     Revisions: SetRevisionMarking(bool), AcceptRevision, AcceptAllRevisions,
//                RejectRevision, RejectAllRevisions; setUserName(name) is the author,
//                setClock(fn) the time (default wb::clock::now()).
//     Protection: SetDocumentProtection(1 read-only | 0).
//     Signals:   rightClicked(globalPos) (no built-in context menu), modificationChanged(bool).
//   Every modal window of the unit runs through wb::dialogs().runModal(dialog, name) with
//   the names FontDialog, ParagraphDialog, ReplaceDialog, SymbolDialog, PageSetupDialog,
//   PageNumberDialog, TableSizeDialog, PageHeaderDialog, PageFooterDialog,
//   ObjectPropertiesDialog (classes in document_dialogs.h).

#include "platform/document/document_editor.h"
#include "platform/document/document_model.h"
