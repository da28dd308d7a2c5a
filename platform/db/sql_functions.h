#pragma once
// Date and number functions that SQLite lacks, registered on every connection the
// database unit opens: a statement that names one fails on a connection
// without it. They are plain functions of their argument, and only statements
// of the program itself may call them (never a view, trigger or index a file
// carries).

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace wb {

bool registerSqlFunctions(QSqlDatabase& db);
bool registerSqlFunctions(sqlite3* connection);

// An SQL condition that holds where `column` holds a date-time in the stored
// ISO form (2013-03-05 08:07:09) that names a real day and time, not the
// empty date: text comparisons of dates use it, so that "2013-02-30 08:00:00"
// or "2013-07-30 25:00:00" is as unreadable there as it is to readDateTime.
// It costs about as much as a comparison of the text. `column` is a name from
// the program's own list.
QString readableIsoDateSql(const QString& column);

// An SQL expression of the stored ISO form of the date-time that `column`
// holds in any form the one reader (readDateTime) reads; NULL where it reads
// none.
QString storedIsoDateSql(const QString& column);

// An SQL condition that holds where `column` holds text that is not shaped as
// the stored ISO form, digit for digit: only such a value may read as another
// date-time than it shows. NULL and the empty text are left out.
QString notIsoShapedSql(const QString& column);

// An SQL expression of the number `expression` holds as CAST(… AS REAL) reads
// it, full-width digits, point and signs included: every number the program
// reads from stored text, in SQL as in C++, reads them as typed. `expression`
// is the program's own.
QString numberSql(const QString& expression);

}  // namespace wb
