#pragma once
// Text orders that SQLite lacks, registered on every connection that reads or
// writes our files: an ORDER BY or an index that names one fails on a
// connection without it.

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace wb {

// The collation name to write after a column in SQL ("ORDER BY 科室 COLLATE pinyin").
inline constexpr const char* kPinyinCollation = "pinyin";

// Registers "pinyin" on an open connection: Chinese text in the order of its
// pinyin (as a dictionary lists it), other text in ICU's root order, and the
// digits inside a text by their value (1病区, 2病区, 10病区). Returns false
// when the connection is not an open SQLite one.
bool registerCollations(QSqlDatabase& db);
// The same on a connection opened with SQLite's own calls.
bool registerCollations(sqlite3* connection);

// `text` for a LIKE pattern written with ESCAPE '\\': its % and _ match only
// themselves (a typed search is text, never a pattern).
QString likeEscaped(const QString& text);

}  // namespace wb
