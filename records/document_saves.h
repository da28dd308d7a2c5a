#pragma once
// A document written back over the row it was opened from: a patient's
// record, a format template, an assistant template. Several users save the
// same rows from several computers, so a save writes only while the row still
// holds the document that this editor opened (or last saved); when someone
// else stored another since, nothing is written until the user has chosen.
// The data side has no window: the one question goes through the confirm
// dialog (SaveDocumentAsking).

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

#include "records/replace_question.h"
#include "startup/patient_whereabouts.h"

namespace wb {
class Database;
}

// The document column of one row.
struct DocumentRow {
  QString table;   // only ever a name from the caller's fixed list
  QString column;  // the document column (数据, 内容)
  QString where;   // names the row; `keys` are bound to it in order
  QVariantList keys;
};

enum class DocumentSaveOutcome {
  Saved,
  ChangedByOthers,  // another document is stored now; nothing was written
  Gone,             // no row answers to the keys any more; nothing was written
  Failed,           // the database refused; nothing was written
};

struct DocumentSaveResult {
  DocumentSaveOutcome outcome = DocumentSaveOutcome::Failed;
  QVariant stored;  // ChangedByOthers: the document stored now
};

// In one transaction: writes `document` into the row, with the further
// columns of `alsoSet`, while the row's document is still `expected` (as it
// was read, bound back unchanged; a NULL and an empty document are one), and
// then runs `alsoInside` on the same transaction (false undoes everything).
DocumentSaveResult SaveDocumentOver(wb::Database& db, const DocumentRow& row,
                                    const QVariant& document, const QVariant& expected,
                                    const QVariantMap& alsoSet = {},
                                    const std::function<bool()>& alsoInside = {});

// Runs `save` with `expected`. When someone else stored the document since,
// asks `question` (AskReplaceStoredVersion): OK saves again over what is
// stored now (asking again should yet another version come in between),
// Cancel gives ChangedByOthers back with nothing written.
DocumentSaveResult SaveDocumentAsking(
    const ReplaceQuestion& question, QVariant expected,
    const std::function<DocumentSaveResult(const QVariant& expected)>& save);

// How a save that the user started ended, for the road that started it.
enum class SaveEnd {
  Saved,
  Failed,  // nothing was written, and the user was told why
  Stayed,  // someone else had stored it since, and the user chose not to replace it
  Gone,    // what it was written into is gone: no later save can work, the user was told
};

// A patient's record document and its log entry (for a deletion, the row
// and its log entry).
struct RecordDocumentSave {
  QString table;       // 在院病历, 待结病历 or 出院病历
  qint64 id = 0;       // 编号
  QString patientKey;  // 检索: the patient's name and in-patient number
  QVariant kind;       // 标题: which record of the patient it is
  QByteArray document;
  bool modified = false;  // decides the log entry's kind
  QString title;          // 病历, as the log names it
  QString inpatientNo, patientName, department;
};

// Writes the record over `expected` as SaveDocumentOver does, with its log
// entry in the same commit (best effort: a log entry that cannot be written
// never undoes the save). The row is named by its 编号, the patient's key and
// its kind, so a row that changed hands or holds another record is never written.
DocumentSaveResult SaveRecordDocument(wb::Database& db, const RecordDocumentSave& save,
                                      const QVariant& expected);

// SaveRecordDocument, following the record when it is no longer where `save`
// names it: another computer may have moved its patient to another state or
// given them another name or number. `save` and `where` (the patient as the
// save knew them) then name the record and patient where they lie now, and
// the record is written there while it holds `expected`; after a save `where`
// is the patient as stored then (another department, another bed). Gone only
// when the patient or the record really is; `lost` then says which. Failed
// with `lost` Unread when the look-up could not read.
DocumentSaveResult SaveRecordDocumentWhereItLies(wb::Database& db, RecordDocumentSave* save,
                                                 KnownPatient* where, const QVariant& expected,
                                                 RecordNow::State* lost = nullptr);

// Deletes the record row with its log entry ("删除病历"), in one commit: Saved
// when it is deleted, Gone when no row answers to `save` (nothing written).
DocumentSaveResult DeleteRecordRow(wb::Database& db, const RecordDocumentSave& save);
// DeleteRecordRow, following the record as SaveRecordDocumentWhereItLies does.
DocumentSaveResult DeleteRecordWhereItLies(wb::Database& db, RecordDocumentSave* save,
                                           KnownPatient* where, RecordNow::State* lost = nullptr);
