#include "records/document_saves.h"

#include <QStringList>

#include "platform/db/database.h"
#include "platform/db/stored_row.h"
#include "records/replace_question_dialog.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"

namespace {
// Record rows are written only into one of the three record tables.
bool isRecordTable(const QString& table) {
  for (const QString& state :
       {PatientStatus::InHospital, PatientStatus::AwaitingSettlement, PatientStatus::Discharged})
    if (table == PatientStatus::recordTable(state)) return true;
  return false;
}
}  // namespace

DocumentSaveResult SaveDocumentOver(wb::Database& db, const DocumentRow& row,
                                    const QVariant& document, const QVariant& expected,
                                    const QVariantMap& alsoSet,
                                    const std::function<bool()>& alsoInside) {
  QStringList sets{row.column + QStringLiteral("=?")};
  QVariantList values{document};
  for (auto it = alsoSet.cbegin(); it != alsoSet.cend(); ++it) {
    sets << it.key() + QStringLiteral("=?");
    values << it.value();
  }
  values << row.keys << expected;
  // The stored document is compared inside the write itself: the common save
  // reads the old bytes no more than replacing them does. Byte for byte
  // (BINARY), and without a column's affinity turning the bound value into
  // another kind.
  const QString sql =
      QStringLiteral(
          "UPDATE %1 SET %2 WHERE (%3) AND ifnull(%4,X'') IS ifnull(?,X'') COLLATE BINARY")
          .arg(row.table, sets.join(QLatin1Char(',')), row.where, row.column);
  DocumentSaveResult result;
  const bool committed = db.transaction([&] {
    int changed = 0;
    if (!db.exec(sql, values, &changed)) return false;
    if (changed == 1) {
      if (alsoInside && !alsoInside()) return false;
      result.outcome = DocumentSaveOutcome::Saved;
      return true;
    }
    if (changed != 0) return false;  // the keys named more than one row: write none of them
    // Nothing written: tell a row that is gone from one that holds another
    // document now (only this rare road reads the stored document).
    const wb::StoredRow now =
        wb::CompareStoredRow(db, row.table, row.where, row.keys, {{row.column, expected}});
    if (now.state == wb::StoredRow::Gone) {
      result.outcome = DocumentSaveOutcome::Gone;
    } else if (now.state != wb::StoredRow::Unread) {
      result.outcome = DocumentSaveOutcome::ChangedByOthers;
      result.stored = now.stored.value(row.column);
    }
    return false;
  });
  if (result.outcome == DocumentSaveOutcome::Saved && !committed)
    result.outcome = DocumentSaveOutcome::Failed;
  return result;
}

DocumentSaveResult SaveDocumentAsking(
    const ReplaceQuestion& question, QVariant expected,
    const std::function<DocumentSaveResult(const QVariant& expected)>& save) {
  for (;;) {
    const DocumentSaveResult result = save(expected);
    if (result.outcome != DocumentSaveOutcome::ChangedByOthers ||
        !AskReplaceStoredVersion(question, result.stored))
      return result;
    // The user chose this version over the one stored now, and only over that one.
    expected = result.stored;
  }
}

DocumentSaveResult SaveRecordDocument(wb::Database& db, const RecordDocumentSave& save,
                                      const QVariant& expected) {
  if (!isRecordTable(save.table)) return {};
  const wb::Database::LargeWrite large(db);
  return SaveDocumentOver(
      db,
      {save.table,
       QStringLiteral("数据"),
       QStringLiteral("编号=? and 检索=? and 标题 IS ?"),
       {save.id, save.patientKey, save.kind}},
      save.document, expected, {}, [&] {
        // The log entry shares the commit but never undoes the save it records.
        db.optional([&] {
          return WritePatientLogEntry(
              db, save.inpatientNo, save.patientName,
              save.modified ? LogKind::RecordModified : LogKind::RecordSaved,
              (save.modified ? QStringLiteral("修改并保存病历：") : QStringLiteral("保存病历：")) +
                  save.title,
              save.department, RecordSubject(save.id, save.document));
        });
        return true;
      });
}

namespace {

// Runs `write` on the record as `save` names it and, while no row answers
// there, follows the record to where it lies now (a move may come in between
// the look-up and the write: looked up again) and runs it there. Then looks
// the patient up once more, for what the record row does not show (their
// department and bed).
DocumentSaveResult writeWhereItLies(wb::Database& db, RecordDocumentSave* save, KnownPatient* where,
                                    RecordNow::State* lost,
                                    const std::function<DocumentSaveResult()>& write) {
  DocumentSaveResult r = write();
  bool followed = false;
  for (int follows = 0; r.outcome == DocumentSaveOutcome::Gone && follows < 3; ++follows) {
    const RecordNow now = FindRecordNow(db, *where, save->id, save->kind);
    if (lost) *lost = now.state;
    if (now.state == RecordNow::Unread) {
      // Not known to be gone: a read that failed says nothing of it.
      r.outcome = DocumentSaveOutcome::Failed;
      break;
    }
    if (now.state != RecordNow::Found ||
        (now.table == save->table && now.patient.key() == save->patientKey &&
         now.kind == save->kind))
      break;
    followed = true;
    *where = now.patient;
    save->table = now.table;
    save->patientKey = now.patient.key();
    save->kind = now.kind;
    save->patientName = now.patient.name;
    save->inpatientNo = now.patient.inpatientNo;
    r = write();
  }
  if (r.outcome == DocumentSaveOutcome::Saved && !followed) {
    const PatientNow now = FindPatientNow(db, *where);
    if (now.state == PatientNow::Found) *where = now.row;
  }
  return r;
}

}  // namespace

DocumentSaveResult SaveRecordDocumentWhereItLies(wb::Database& db, RecordDocumentSave* save,
                                                 KnownPatient* where, const QVariant& expected,
                                                 RecordNow::State* lost) {
  return writeWhereItLies(db, save, where, lost,
                          [&] { return SaveRecordDocument(db, *save, expected); });
}

DocumentSaveResult DeleteRecordRow(wb::Database& db, const RecordDocumentSave& save) {
  DocumentSaveResult result;
  if (!isRecordTable(save.table)) return result;
  const bool committed = db.transaction([&] {
    int changed = 0;
    if (!db.exec(
            QStringLiteral("delete from %1 where 编号=? and 检索=? and 标题 IS ?").arg(save.table),
            {save.id, save.patientKey, save.kind}, &changed))
      return false;
    if (changed != 1) {
      if (changed == 0) result.outcome = DocumentSaveOutcome::Gone;
      return false;
    }
    if (!WritePatientLogEntry(db, save.inpatientNo, save.patientName, LogKind::RecordDeleted,
                              QStringLiteral("删除病历：") + save.title, save.department,
                              RecordSubject(save.id)))
      return false;
    result.outcome = DocumentSaveOutcome::Saved;
    return true;
  });
  if (result.outcome == DocumentSaveOutcome::Saved && !committed)
    result.outcome = DocumentSaveOutcome::Failed;
  return result;
}

DocumentSaveResult DeleteRecordWhereItLies(wb::Database& db, RecordDocumentSave* save,
                                           KnownPatient* where, RecordNow::State* lost) {
  return writeWhereItLies(db, save, where, lost, [&] { return DeleteRecordRow(db, *save); });
}
