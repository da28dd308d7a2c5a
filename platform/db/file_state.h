#pragma once
// What keeps a database file from being used, for a message that names the
// cause. The file, its journals and its folder are never opened here outside
// SQLite (closing any descriptor of a file drops every SQLite lock this process
// holds on it): their permissions come from stat() and access(), the rest from
// a private SQLite connection.

#include <QString>
#include <QStringList>

#include <optional>

namespace wb {

enum class FileTrouble {
  None,        // SQLite reads it
  Missing,     // no such file (or not a plain file)
  NotPlain,    // a journal of that name beside it is not a plain file
  InUse,       // another connection holds it longer than the wait
  Damaged,     // not a database, or damaged pages
  Unreadable,  // refused otherwise (permissions, a missing table, ...)
};

// Asks SQLite, on a connection of its own that writes nothing and waits up
// to `waitMs` for another one's lock. With `checkPages` every page is checked as well
// (as long as reading the file takes): for a failure already seen, never on
// the way of a working action.
FileTrouble databaseFileTrouble(const QString& path, int waitMs, bool checkPages);

// The file, those of its journals that lie beside it and its folder (where
// the journals are made) that cannot be written, as absolute paths. A file
// without any write permission counts as unwritable even for a user whom the
// system lets write anyway.
QStringList unwritableDatabaseFiles(const QString& path);

// True when `path` is a plain file and so is each journal of it that exists.
// SQLite opens the journals it finds beside a file (beside its name and beside
// the file the name leads to) and waits for ever on one that is a pipe: no
// database file is opened without this check.
bool isPlainFileWithPlainJournals(const QString& path);
// The journal of `path` (beside its name or beside the file it leads to) that
// exists and is not a plain file; "" when there is none.
QString nonPlainJournal(const QString& path);

// The schema version (SQLite's user_version) of the database at `path` and the
// names of its tables and views, read on a connection of its own that writes
// nothing, waits for no lock and runs nothing of the file's schema. False when
// they cannot be read now.
bool readDatabaseOutline(const QString& path, int* version, QStringList* tables);

// The first column of the first row of `sql` ("" without rows) on a
// connection of its own to the database at `path` that writes nothing, waits
// for no lock and runs nothing of the file's schema; nothing when it cannot be read now, and
// `inUse` (when given) tells whether another connection holds the file.
std::optional<QString> readDatabaseValueNow(const QString& path, const QString& sql,
                                            bool* inUse = nullptr);

// True when the two paths name the same file: the same real path (links
// resolved; also when neither exists yet) or the same file under two names.
bool samePath(const QString& a, const QString& b);

// The one of `files`, or of their journals (-wal, -shm, -journal), that
// `path` names as samePath tells; "" when it names none of them.
QString databaseFileNamed(const QString& path, const QStringList& files);

}  // namespace wb
