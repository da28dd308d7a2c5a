#pragma once
// What keeps a database file from being used, for a message that names the
// cause. The file, its journals and its folder are never opened here outside
// SQLite (closing any descriptor of a file drops every SQLite lock this process
// holds on it): their permissions come from stat() and access(), the rest from
// a private SQLite connection.

#include <QString>
#include <QStringList>

namespace wb {

enum class FileTrouble {
  None,        // SQLite reads it
  Missing,     // no such file (or not a plain file)
  InUse,       // another connection holds it longer than the wait
  Damaged,     // not a database, or damaged pages
  Unreadable,  // refused otherwise (permissions, a missing table, ...)
};

// Asks SQLite, on a read-only connection of its own that waits up to `waitMs`
// for another one's lock. With `checkPages` every page is checked as well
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
// the file the name leads to) and waits for ever on one that is a pipe.
bool isPlainFileWithPlainJournals(const QString& path);

// True when the two paths name the same file: the same real path (links
// resolved; also when neither exists yet) or the same file under two names.
bool samePath(const QString& a, const QString& b);

// The one of `files`, or of their journals (-wal, -shm, -journal), that
// `path` names as samePath tells; "" when it names none of them.
QString databaseFileNamed(const QString& path, const QStringList& files);

}  // namespace wb
