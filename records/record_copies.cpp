#include "records/record_copies.h"

#include <QSet>

#include <algorithm>

#include "platform/db/database.h"
#include "platform/text/text.h"

namespace {

// 标题 and 病历次数 compare without case, as the key columns do.
QString folded(const QString& text) { return text.toCaseFolded(); }

// Beyond any number of copies a ward writes: a longer run of digits is no copy's number.
constexpr int kMostCopies = 1000000;

}  // namespace

RecordCopy NumberedRecordCopy(int number, const QString& recordTitle, const QString& inpatientNo,
                              const QString& templateKey) {
  const QString suffix = number > 1 ? QString::number(number) : QString();
  return {number, recordTitle + suffix, inpatientNo + templateKey + suffix};
}

int RecordCopyNumber(const QString& text, const QString& first) {
  if (first.isEmpty() || text.size() < first.size() ||
      folded(text.left(first.size())) != folded(first))
    return 0;
  const QString rest = wb::asciiNumberForms(text.mid(first.size()));
  if (rest.isEmpty()) return 1;
  if (rest.size() > 6) return 0;
  int n = 0;
  for (const QChar c : rest) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c.unicode() - u'0');
  }
  return n > 0 && n < kMostCopies ? n : 0;
}

RecordCopy NextRecordCopy(wb::Database& db, const QString& table, const QString& patientKey,
                          const QString& inpatientNo, const QString& templateKey,
                          const QString& recordTitle) {
  const QString copies = folded(patientKey + templateKey);
  const QString first = inpatientNo + templateKey;
  int highest = 0;
  bool anyCopy = false;
  QSet<QString> titles;
  // The patient's records only (by the index on 检索): a few dozen rows.
  const bool read =
      db.readRows(QStringLiteral("select 病历次数, 标题, 病历 from %1 where 检索=?").arg(table),
                  {patientKey}, [&](const wb::RowView& r) {
                    const QString title = r.text(2);
                    titles.insert(folded(title));
                    if (folded(r.text(1)) != copies) return;
                    anyCopy = true;
                    highest = std::max({highest, RecordCopyNumber(title, first),
                                        RecordCopyNumber(r.text(3), recordTitle)});
                  });
  if (!read) return {};
  int next = anyCopy ? std::max(highest, 1) + 1 : 1;
  RecordCopy copy = NumberedRecordCopy(next, recordTitle, inpatientNo, templateKey);
  // Another of the patient's records may hold the title (one added while the
  // template was not yet repeatable, a copy filed under another key).
  while (titles.contains(folded(copy.title)) && next < kMostCopies)
    copy = NumberedRecordCopy(++next, recordTitle, inpatientNo, templateKey);
  return copy;
}
