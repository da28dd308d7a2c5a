#pragma once
// Filling a template with the current patient's data, the hospital name and
// the date, and importing an assistant template into the open record.

#include <QDateTime>
#include <QString>

namespace wb {
class DocumentEditor;
}

// The six text forms of a date-time; all empty for a date that could not be read.
struct DateForms {
  QString longDate;    // 2013年3月5日
  QString longHour;    // 2013年3月5日20时
  QString longMinute;  // 2013年3月5日20时7分
  QString shortDate;   // 2013-3-5
  QString halfDay;     // 2013-3-5-8Pm
  QString clock;       // 2013-3-5 20：07
};
DateForms MakeDateForms(const QDateTime& value);

// The two-line page header that continuation pages carry (lines joined by CR).
QString ContinuationHeader();

// Fills the document of `editor` (the record editor unless given).
void FillRecordPlaceholders(wb::DocumentEditor* editor = nullptr);

// Replaces the open record's document by the template that `source` holds,
// keeps the record's page header, fills it, and closes the template window.
// Refused unless a record tab of the chosen patient is shown and writable.
bool ImportTemplateIntoRecord(wb::DocumentEditor* source);
