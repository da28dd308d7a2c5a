#pragma once
// Text orders that SQLite lacks, registered on every connection that reads or
// writes our files: an ORDER BY or an index that names one fails on a
// connection without it.

#include <QSqlDatabase>

namespace wb {

// The collation name to write after a column in SQL ("ORDER BY 科室 COLLATE pinyin").
inline constexpr const char* kPinyinCollation = "pinyin";

// Registers "pinyin" on an open connection: Chinese text in the order of its
// pinyin (as a dictionary lists it), other text in ICU's root order. Returns
// false when the connection is not an open SQLite one.
bool registerCollations(QSqlDatabase& db);

}  // namespace wb
