#pragma once
// How every action of the program opens its database and tells the user when
// the database lets it down. One text for each kind of failure, so that the
// user learns the cause (the database, not what was typed) wherever it happens.

#include <QString>

namespace wb {
class Database;
}

// The database file could not be opened: nothing was changed.
QString DatabaseNotOpenText();
// The database refused to read (a list, a check before a write).
QString DatabaseNotReadText();
// The database refused a write (busy for longer than the wait, read-only,
// full): nothing was changed. What was typed stays on screen for a retry.
QString DatabaseNotWrittenText();

// Opens dzbl.mdb (fwqdz.mdb) on `db`. When it cannot be opened, says so with
// DatabaseNotOpenText and returns false.
bool OpenMainDatabaseOrSay(wb::Database& db);
bool OpenFormatDatabaseOrSay(wb::Database& db);
