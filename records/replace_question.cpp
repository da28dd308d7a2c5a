#include "records/replace_question.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

#include "platform/db/database.h"
#include "platform/document/document_model.h"
#include "startup/confirm_dialog.h"

namespace {

StoredBy lastLogged(wb::Database& db, const QString& where, const QVariantList& values) {
  StoredBy by;
  // The newest entry is the save that put the stored version there: a record's
  // save writes its entry in the same commit.
  wb::Query q =
      db.query(QStringLiteral("SELECT CZRY, CZSJ FROM 操作日志 WHERE %1 ORDER BY ID DESC LIMIT 1")
                   .arg(where),
               values);
  if (q.next()) {
    by.user = q.text(QStringLiteral("CZRY"));
    by.time = q.text(QStringLiteral("CZSJ"));
  }
  by.logRead = q.ok();
  return by;
}

}  // namespace

StoredBy LastRecordSave(wb::Database& db, const QString& inpatientNo, const QString& patientName,
                        const QString& title) {
  // Two patients may share a number: the name, as the record's key, tells them apart.
  return lastLogged(
      db, QStringLiteral("ZYH=? AND HZXM=? AND CZSX IN (?,?) AND CZNR IN (?,?)"),
      {inpatientNo, patientName, LogKind::RecordSaved, LogKind::RecordModified,
       QStringLiteral("保存病历：") + title, QStringLiteral("修改并保存病历：") + title});
}

StoredBy LastFormatTemplateSave(wb::Database& db, const QString& table,
                                const QString& recordTitle) {
  return lastLogged(db, QStringLiteral("HZXM=? AND CZSX=? AND CZNR=?"),
                    {table, LogKind::TemplateSaved, QStringLiteral("保存模版：") + recordTitle});
}

QStringList ContentParagraphs(const QVariant& content, bool* readable) {
  if (readable) *readable = true;
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  if (content.typeId() == QMetaType::QString) return content.toString().split(lineBreak);
  const QByteArray bytes = content.toByteArray();
  if (bytes.isEmpty()) return {};  // stored empty: a blank document
  wb::Document document;
  if (!document.fromBytes(bytes)) {
    if (readable) *readable = false;
    return {};
  }
  return wb::plainTextCrLf(document.body()).split(lineBreak);
}

namespace {

QStringList withoutBlanks(const QStringList& paragraphs) {
  QStringList kept;
  for (const QString& p : paragraphs)
    if (!p.trimmed().isEmpty()) kept << p;
  return kept;
}

// Past this many cells the table of common runs costs more than a question
// may take; the paragraphs are then matched by count alone.
constexpr qint64 kMostCells = 4'000'000;

}  // namespace

ParagraphChanges CompareParagraphs(const QStringList& storedParagraphs,
                                   const QStringList& mineParagraphs) {
  const QStringList a = withoutBlanks(storedParagraphs);
  const QStringList b = withoutBlanks(mineParagraphs);
  // What both begin and end with is neither removed nor added.
  qsizetype head = 0;
  while (head < a.size() && head < b.size() && a.at(head) == b.at(head)) ++head;
  qsizetype tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
    ++tail;
  const QStringList x = a.mid(head, a.size() - head - tail);
  const QStringList y = b.mid(head, b.size() - head - tail);
  ParagraphChanges changes;
  const qint64 n = x.size(), m = y.size();
  if (n * m > kMostCells) {
    QHash<QString, int> left;
    for (const QString& p : y) ++left[p];
    for (const QString& p : x)
      if (left.value(p) > 0) --left[p];
      else changes.removed << p;
    left.clear();
    for (const QString& p : x) ++left[p];
    for (const QString& p : y)
      if (left.value(p) > 0) --left[p];
      else changes.added << p;
    return changes;
  }
  // common[i][j]: the longest run of paragraphs common to x from i and y from j.
  std::vector<int> common(static_cast<size_t>((n + 1) * (m + 1)), 0);
  const auto at = [&](qint64 i, qint64 j) -> int& {
    return common[static_cast<size_t>(i * (m + 1) + j)];
  };
  for (qint64 i = n - 1; i >= 0; --i)
    for (qint64 j = m - 1; j >= 0; --j)
      at(i, j) = x.at(i) == y.at(j) ? at(i + 1, j + 1) + 1 : qMax(at(i + 1, j), at(i, j + 1));
  qint64 i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && x.at(i) == y.at(j)) {
      ++i;
      ++j;
    } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
      changes.removed << x.at(i++);
    } else {
      changes.added << y.at(j++);
    }
  }
  return changes;
}

namespace {

// A short list: the first few paragraphs, each cut to a line.
constexpr int kListed = 5;
constexpr int kParagraphChars = 40;

QString listed(const QStringList& paragraphs) {
  QString text;
  for (qsizetype i = 0; i < paragraphs.size() && i < kListed; ++i) {
    const QString p = paragraphs.at(i).trimmed();
    text += QStringLiteral("\r\n    “") +
            (p.size() > kParagraphChars ? p.left(kParagraphChars) + QStringLiteral("…") : p) +
            QStringLiteral("”");
  }
  if (paragraphs.size() > kListed)
    text += QStringLiteral("\r\n    ……另有%1段").arg(paragraphs.size() - kListed);
  return text;
}

QString storedByText(const StoredBy& by, bool logged) {
  if (!logged) return QStringLiteral("这类模板的保存不记入操作日志，不知是谁、何时保存的。");
  if (!by.logRead) return QStringLiteral("操作日志读不出，不知是谁、何时保存的。");
  if (by.user.isEmpty() && by.time.isEmpty())
    return QStringLiteral("操作日志中没有它的保存记录，不知是谁、何时保存的。");
  return QStringLiteral("现存的版本由【") + by.user + QStringLiteral("】于") + by.time +
         QStringLiteral("保存。");
}

}  // namespace

QString ReplaceDetails(const StoredBy& by, bool logged, const QVariant& stored,
                       const QVariant& mine) {
  QString text = storedByText(by, logged);
  bool readable = true;
  const QStringList storedParagraphs = ContentParagraphs(stored, &readable);
  if (!readable) return text + QStringLiteral("\r\n现存的版本已损坏，读不出它的文字。");
  const ParagraphChanges changes = CompareParagraphs(storedParagraphs, ContentParagraphs(mine));
  if (changes.removed.isEmpty() && changes.added.isEmpty()) {
    text += QStringLiteral("\r\n两个版本的文字相同，只是格式不同。");
  } else {
    text += changes.removed.isEmpty()
                ? QStringLiteral("\r\n替换它不会删去现存版本中的文字。")
                : QStringLiteral("\r\n替换它将删去现存版本中的%1段：").arg(changes.removed.size()) +
                      listed(changes.removed);
    text += changes.added.isEmpty()
                ? QStringLiteral("\r\n您的版本没有现存版本之外的文字。")
                : QStringLiteral("\r\n将加入您的%1段：").arg(changes.added.size()) +
                      listed(changes.added);
  }
  // The lists are short; the whole of the stored version is one press away.
  return text + QStringLiteral("\r\n按“查看现存版本”可在旁边打开它的全文（只读），从中复制。");
}
