#include "records/replace_question.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

#include "platform/document/document_model.h"

QString ChangedByOthersLine(const QString& what) {
  return what + QStringLiteral("在您打开之后已被其他用户修改并保存，这次没有保存。");
}

QString ReplaceQuestionText(const QString& headline, const QString& details) {
  QString text = headline;
  if (!details.isEmpty()) text += QStringLiteral("\r\n") + details;
  return text +
         QStringLiteral("\r\n按“确定”用您的版本替换它；按“取消”不保存，您输入的内容仍留在屏幕上。");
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
// A line cut after its start, to show where it differs: the start kept, and
// a few characters before the difference.
constexpr int kHeadChars = 8;
constexpr int kBeforeDifference = 6;

// How many characters `p` shares at its start with the most alike of `others`.
qsizetype sharedStart(const QString& p, const QStringList& others) {
  qsizetype most = 0;
  for (const QString& other : others) {
    const QString o = other.trimmed();
    qsizetype k = 0;
    while (k < p.size() && k < o.size() && p.at(k) == o.at(k)) ++k;
    most = qMax(most, k);
  }
  return most;
}

// `p` cut to a line that shows where it differs from its counterpart among
// `others` (the other version's changed paragraphs): a change past the
// line's end would otherwise leave two lines that read the same.
QString shortLine(const QString& p, const QStringList& others) {
  if (p.size() <= kParagraphChars) return p;
  const qsizetype differs = sharedStart(p, others);
  if (differs + kBeforeDifference < kParagraphChars)
    return p.left(kParagraphChars) + QStringLiteral("…");
  const qsizetype from = differs - kBeforeDifference;
  const qsizetype length = kParagraphChars - kHeadChars;
  return p.left(kHeadChars) + QStringLiteral("……") + p.mid(from, length) +
         (from + length < p.size() ? QStringLiteral("…") : QString());
}

QString listed(const QStringList& paragraphs, const QStringList& others) {
  QString text;
  for (qsizetype i = 0; i < paragraphs.size() && i < kListed; ++i)
    text += QStringLiteral("\r\n    “") + shortLine(paragraphs.at(i).trimmed(), others) +
            QStringLiteral("”");
  if (paragraphs.size() > kListed)
    text += QStringLiteral("\r\n    ……另有%1段").arg(paragraphs.size() - kListed);
  return text;
}

QString quoted(const QString& value) {
  return value.isEmpty() ? QStringLiteral("空") : QStringLiteral("“") + value + QStringLiteral("”");
}

}  // namespace

QString ReplaceDetails(const StoredBy& by, const QVariant& stored, const QVariant& mine) {
  QString text = by.said;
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
                      listed(changes.removed, changes.added);
    text += changes.added.isEmpty()
                ? QStringLiteral("\r\n您的版本没有现存版本之外的文字。")
                : QStringLiteral("\r\n将加入您的%1段：").arg(changes.added.size()) +
                      listed(changes.added, changes.removed);
  }
  // The lists are short; the whole of the stored version is one press away.
  return text + QStringLiteral("\r\n按“查看现存版本”可在旁边打开它的全文（只读），从中复制。");
}

QString ReplaceValuesDetails(const StoredBy& by, const QVector<ReplacedValue>& values) {
  QString text = by.said;
  if (values.isEmpty()) return text;
  text += QStringLiteral("\r\n按“确定”将替换现存的%1项：").arg(values.size());
  for (const ReplacedValue& v : values) {
    text += QStringLiteral("\r\n    ") + v.name;
    if (v.stored.isNull()) {
      text += QStringLiteral("：已被删除，将按您的版本重新加入");
      continue;
    }
    text += QStringLiteral("：现为") + quoted(v.stored);
    if (!v.recorder.isNull())
      text += v.recorder.isEmpty()
                  ? QStringLiteral("（记录者不详）")
                  : QStringLiteral("（记录者：") + v.recorder + QStringLiteral("）");
    text += v.mine.isNull()    ? QStringLiteral("，将随这一行删去")
            : v.mine.isEmpty() ? QStringLiteral("，将被清空")
                               : QStringLiteral("，将改为") + quoted(v.mine);
  }
  return text;
}
