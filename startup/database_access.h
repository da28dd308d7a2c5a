#pragma once
// How every action of the program opens its database and tells the user when
// the database lets it down. One text for each kind of failure, so that the
// user learns the cause (the database, not what was typed) wherever it happens.

#include <QString>

namespace wb {
class Database;
enum class FileTrouble;
}  // namespace wb

// The database file could not be opened: nothing was changed.
QString DatabaseNotOpenText();
// The database refused to read (a list, a check before a write).
QString DatabaseNotReadText();
// The database refused a write (busy for longer than the wait, read-only,
// full): nothing was changed. What was typed stays on screen for a retry.
// When files of the databases cannot be written (a file, a journal beside it,
// their folder), it names them: waiting would not help.
QString DatabaseNotWrittenText();
// Why the database file at `path` cannot be used, naming it: another program
// holds it, or it is damaged. Empty for any other cause (the caller's own
// message stands).
QString DatabaseTroubleText(const QString& path, wb::FileTrouble trouble);

// The patient a window was opened for has no row any more (another computer
// deleted or moved it, or the file was replaced): nothing is written for them.
QString PatientGoneText();
// How a user keeps what she typed into a record that can no longer be saved.
QString KeepTypedTextHint();

// Opens dzbl.mdb (fwqdz.mdb) on `db`. When it cannot be opened, says so with
// DatabaseNotOpenText and returns false.
bool OpenMainDatabaseOrSay(wb::Database& db);
bool OpenFormatDatabaseOrSay(wb::Database& db);
