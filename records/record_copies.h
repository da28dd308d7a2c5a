#pragma once
// The numbering of the copies of a repeatable template among one patient's
// records: the first copy goes without a number ("病程记录", 标题 住院号 +
// key), each further one takes the next ("病程记录2", 标题 住院号 + key + 2).

#include <QString>

namespace wb {
class Database;
}

struct RecordCopy {
  int number = 0;   // 1 for the first copy, which shows no number
  QString caption;  // 病历: the tab's caption
  QString title;    // 标题: unique among the patient's records
};

// The copy `number` of the template whose record title is `recordTitle`, for
// a patient whose records are titled after `inpatientNo`, under `templateKey`.
RecordCopy NumberedRecordCopy(int number, const QString& recordTitle, const QString& inpatientNo,
                              const QString& templateKey);

// The number `text` gives a copy whose unnumbered form is `first`: 1 for
// `first` itself, the whole number that follows it, 0 for any other text.
int RecordCopyNumber(const QString& text, const QString& first);

// The next copy of template `templateKey` (record title `recordTitle`) for the
// patient filed under `patientKey` in the record table `table`: one past the
// highest number the patient's copies of that template hold (in their titles
// or their captions), so that no title repeats after a copy was deleted or
// renumbered, and past any title another of the patient's records holds. Its
// number is 0 when the records could not be read.
RecordCopy NextRecordCopy(wb::Database& db, const QString& table, const QString& patientKey,
                          const QString& inpatientNo, const QString& templateKey,
                          const QString& recordTitle);
