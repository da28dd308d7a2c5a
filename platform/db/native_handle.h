#pragma once
// The SQLite connection under a Qt one, for the few calls Qt's driver does not
// offer (a collation, rows read without a value object per column). Only the
// database unit's own sources use it.

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace wb {

// Null when `db` is not an open SQLite connection.
inline sqlite3* nativeHandle(const QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return nullptr;
  const QVariant handle = db.driver()->handle();
  return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
             ? *static_cast<sqlite3* const*>(handle.constData())
             : nullptr;
}

}  // namespace wb
