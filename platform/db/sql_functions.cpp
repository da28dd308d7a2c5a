#include "platform/db/sql_functions.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstdio>

#include <sqlite3.h>

#include "platform/db/native_handle.h"
#include "platform/text/text.h"

namespace wb {

namespace {

constexpr const char* kReadable = "wb_readable_datetime";
constexpr const char* kStored = "wb_stored_datetime";
constexpr const char* kNumber = "wb_number";

// Two or four ASCII digits at `p` as a number, or -1.
int digits(const unsigned char* p, int count) {
  int v = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// The stored form read in place, byte by byte: a statistic tests every row
// of its range, and a parse into a date object would cost more than the
// range's own comparison many times over.
bool readableIso(const unsigned char* s, int size) {
  if (size != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return false;
  const int year = digits(s, 4), month = digits(s + 5, 2), day = digits(s + 8, 2);
  const int hour = digits(s + 11, 2), minute = digits(s + 14, 2), second = digits(s + 17, 2);
  if (year < 100 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    return false;
  static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  // The empty date is no date.
  return !(year == 100 && month == 1 && day == 1 && hour == 0 && minute == 0 && second == 0);
}

void readableDateTime(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_int(context, 0);
    return;
  }
  const unsigned char* text = sqlite3_value_text(argv[0]);
  sqlite3_result_int(context, text && readableIso(text, sqlite3_value_bytes(argv[0])) ? 1 : 0);
}

void storedDateTime(sqlite3_context* context, int, sqlite3_value** argv) {
  // A number or a blob is no date text of any form.
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  QDate day;
  QTime time;
  if (!readDateTime(QString::fromUtf8(text, sqlite3_value_bytes(argv[0])), &day, &time)) {
    sqlite3_result_null(context);
    return;
  }
  // The day and time as read, written out without making a local time of
  // them (which would look up the time zone for every row).
  char iso[32];
  const int n = std::snprintf(iso, sizeof iso, "%04d-%02d-%02d %02d:%02d:%02d", day.year(),
                              day.month(), day.day(), time.hour(), time.minute(), time.second());
  sqlite3_result_text(context, iso, n, SQLITE_TRANSIENT);
}

// CAST(x AS REAL), but for the digits, point and signs of full width that an
// older file (or another tool) may hold: the number the text starts with
// after leading blanks, 0 where it starts with none; a number stays itself.
void number(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      sqlite3_result_value(context, argv[0]);
      return;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
      const int bytes = sqlite3_value_bytes(argv[0]);
      // Plain ASCII, as nearly every row holds it: SQLite's own reading, the
      // one CAST gives, at its cost.
      if (std::all_of(text, text + bytes, [](char c) { return (c & 0x80) == 0; })) {
        sqlite3_result_double(context, sqlite3_value_double(argv[0]));
        return;
      }
      sqlite3_result_double(context, toNumber(QString::fromUtf8(text, bytes)));
      return;
    }
    default:
      sqlite3_result_double(context, 0);
  }
}

}  // namespace

bool registerSqlFunctions(QSqlDatabase& db) { return registerSqlFunctions(nativeHandle(db)); }

bool registerSqlFunctions(sqlite3* connection) {
  if (!connection) return false;
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  return sqlite3_create_function_v2(connection, kReadable, 1, flags, nullptr, readableDateTime,
                                    nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_create_function_v2(connection, kStored, 1, flags, nullptr, storedDateTime, nullptr,
                                    nullptr, nullptr) == SQLITE_OK &&
         sqlite3_create_function_v2(connection, kNumber, 1, flags, nullptr, number, nullptr,
                                    nullptr, nullptr) == SQLITE_OK;
}

QString readableIsoDateSql(const QString& column) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(kReadable), column);
}

QString storedIsoDateSql(const QString& column) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(kStored), column);
}

QString numberSql(const QString& expression) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(kNumber), expression);
}

QString notIsoShapedSql(const QString& column) {
  return QStringLiteral(
             "(%1 NOT GLOB "
             "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
             "AND %1 <> '')")
      .arg(column);
}

}  // namespace wb
