#pragma once
// What the question before replacing another user's document says: whose
// version is stored and when it was saved (as the operation log holds it), and
// paragraph by paragraph what the replacement would remove and add. No window:
// the question itself is ReplaceQuestionDialog.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace wb {
class Database;
}

// Who saved the stored version, and when; both empty when the log holds no save of it.
struct StoredBy {
  QString user;
  QString time;
  bool logRead = true;  // false: the log could not be read
};

// The question before a document of this user's replaces the one stored now.
struct ReplaceQuestion {
  QString what;  // names the document: 患者张三（5床，住院号1001）的《住院病历》, 模板【…】
  QVariant mine;                       // what this user would store
  std::function<StoredBy()> storedBy;  // may be empty: nothing records who saved
};

// The last save of a patient's record in the operation log: the log names the
// record by its title and the patient by in-patient number and name.
StoredBy LastRecordSave(wb::Database& db, const QString& inpatientNo, const QString& patientName,
                        const QString& title);
// The last save of a format template of `table` (A格式模板, B格式模板) whose
// record title is `recordTitle`.
StoredBy LastFormatTemplateSave(wb::Database& db, const QString& table, const QString& recordTitle);

// The paragraphs of a stored document (document bytes) or of a stored text
// (a QString). `readable` is false for bytes that are no document.
QStringList ContentParagraphs(const QVariant& content, bool* readable = nullptr);

// What replacing `stored` by `mine` removes and adds, each in its document's
// order. Blank paragraphs are left out; a changed paragraph is removed in its
// old form and added in its new one.
struct ParagraphChanges {
  QStringList removed, added;
};
ParagraphChanges CompareParagraphs(const QStringList& stored, const QStringList& mine);

// The lines of the question below its first: who saved the stored version and
// when (`logged` false: saves of this kind of document are never logged), and
// short lists of the paragraphs replacing `stored` by `mine` removes and adds.
QString ReplaceDetails(const StoredBy& by, bool logged, const QVariant& stored,
                       const QVariant& mine);
