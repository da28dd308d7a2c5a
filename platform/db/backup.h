#pragma once
// Consistent copies of SQLite files, taken through SQLite itself so that a
// file in use (with its write-ahead log) is copied as one committed state.

#include <QString>
#include <QStringList>

namespace wb {

// Copies the database at `source` into `target`, replacing `target` only once
// the copy is complete. `target` may not be `source` itself.
bool copyDatabase(const QString& source, const QString& target, QString* error);

// True when `path` is a sound SQLite database holding every table in `tables`.
bool checkDatabase(const QString& path, const QStringList& tables, QString* error);

// Replaces the database `live` by a copy of `source`: the copy is made and
// checked beside `live`, every unit of the program on `live` is closed, stale
// -wal/-shm files are removed, and the copy is renamed into place. On any
// failure `live` is left as it was.
bool restoreDatabase(const QString& source, const QString& live, const QStringList& tables,
                     QString* error);

// True when the two paths name the same file (also when neither exists yet).
bool samePath(const QString& a, const QString& b);

}  // namespace wb
