#pragma once
// How every action of the program opens its database and tells the user when
// the database lets it down. One text for each kind of failure, so that the
// user learns the cause (the database, not what was typed) wherever it happens.

#include <QString>

namespace wb {
class Database;
enum class FileTrouble;
}  // namespace wb

// The database file could not be opened: nothing was changed. Each of these
// three names the files of the databases and the cause where the cause lies
// in them (a file that cannot be written, a damaged, newer or foreign file,
// one that another program holds, a failed upgrade); otherwise they say what
// the user can do.
QString DatabaseNotOpenText();
// The database refused to read (a list, a check before a write).
QString DatabaseNotReadText();
// The database refused a write (busy for longer than the wait, read-only,
// full): nothing was changed. What was typed stays on screen for a retry.
QString DatabaseNotWrittenText();
// That cause alone, on a line of its own ("\r\n" first), for a message of
// its own kind ("…保存失败！"); "" when no cause is found in the files.
QString DatabaseCauseLine();
// Why the database file at `path` cannot be used, naming it: another program
// holds it, or it is damaged. Empty for any other cause (the caller's own
// message stands).
QString DatabaseTroubleText(const QString& path, wb::FileTrouble trouble);
// Why the database file at `path` cannot be used or written, naming it (or
// the journal beside it that is the cause) with what to do: a journal that is
// no plain file, an empty file, another program that holds it, a damaged
// file, a file without the program's tables, a newer program's file, a
// failed upgrade. "" when nothing about the file explains a failure (a
// missing file is the server's). Each page is checked: for a failure already
// seen, never on the way of a working action.
QString DatabaseFileProblemText(const QString& path);

// The patient a window was opened for has no row any more: another computer
// deleted them, or the file was replaced. Nothing is written for them. `who`
// names them (with bed and number) where the message does not already.
QString PatientGoneText(const QString& who = QString());
// How a user keeps what she typed into a record that can no longer be saved.
QString KeepTypedTextHint();
// How a user keeps values she typed that can no longer be saved anywhere:
// they stay `where` they were typed ("屏幕上", "表格中") to be copied.
QString CopyTypedTextHint(const QString& where);

// Opens dzbl.mdb (fwqdz.mdb) on `db`. When it cannot be opened, says so with
// DatabaseNotOpenText and returns false.
bool OpenMainDatabaseOrSay(wb::Database& db);
bool OpenFormatDatabaseOrSay(wb::Database& db);
