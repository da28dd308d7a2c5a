#pragma once
// What the question before replacing what another user stored says: who
// stored it and when (as the operation log, or the row itself, tells), and
// what the replacement would remove: a document paragraph by paragraph, values
// one by one. No window: the question itself is ReplaceQuestionDialog.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

#include "startup/operation_log.h"

// The question before a document of this user's replaces the one stored now.
struct ReplaceQuestion {
  QString what;  // names the document: 患者张三（5床，住院号1001）的《住院病历》, 模板【…】
  QVariant mine;  // what this user would store
  // Who stored `stored`, the version stored now. Empty: saves of this kind of
  // document are not logged.
  std::function<StoredBy(const QVariant& stored)> storedBy;
};

// One value a question about values lists: what is stored now and what 确定
// puts in its place.
struct ReplacedValue {
  QString name;  // as the question names it: 诊断, 【外科】床位数, 2013年3月5日 上8 的体温
  QString stored;  // what is stored now; null when its row is gone (确定 adds it again)
  QString mine;    // what 确定 stores instead; null when 确定 deletes it
  // Who stored it, as its row says where no log tells (the chart's 记录者);
  // null when the question's one sentence on who stored says it all.
  QString recorder;
};

// The first line of a question about `what`, which someone else stored since
// this window showed it.
QString ChangedByOthersLine(const QString& what);
// The whole question: `headline`, then `details` (its lines, may be empty: who
// stored it and what 确定 would remove), then what each answer does.
QString ReplaceQuestionText(const QString& headline, const QString& details);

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

// The lines of the question about a document below its first: who stored
// the version stored now and when, and short lists of the paragraphs
// replacing `stored` by `mine` removes and adds.
QString ReplaceDetails(const StoredBy& by, const QVariant& stored, const QVariant& mine);
// The lines of a question about values: who stored them and when, and each
// value 确定 would replace, with what it would put in its place.
QString ReplaceValuesDetails(const StoredBy& by, const QVector<ReplacedValue>& values);
