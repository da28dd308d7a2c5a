#pragma once
// Consistent copies of SQLite files, taken through SQLite itself so that a
// file in use (with its write-ahead log) is copied as one committed state.
// Copies hold every record: they and their temporary files are readable by
// their owner only.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QSqlDatabase;

namespace wb {

// One object of a database's schema, as sqlite_master lists it.
struct SchemaObject {
  QString type;  // "table", "index", "view" or "trigger"
  QString name;
  QString table;  // the table an index or trigger belongs to (a table or view: itself)
  QString sql;    // its definition as SQLite keeps it ("" for SQLite's own indexes)
};

// What a file must be to count as one of our databases: a sound SQLite file
// with every table and view named in `tables` and no schema object that `allowed` lacks, each
// with the very definition that `allowed` gives it. A file's own trigger or
// view would run or be read as ours, and a table or index of ours defined
// otherwise (a column, CHECK, DEFAULT or indexed expression of its own) would
// run its own expressions at every write; such a file is refused.
// A file whose schema version (SQLite's user_version) is above `version`, or
// negative, was not written by this program or is of a newer one: it is
// refused too (a `version` of 0 asks nothing of it). `usable`, when given, is
// the program's own look at what a sound file of ours holds (read on a
// read-only connection that runs nothing of the file's schema): a file it
// says no to is refused.
struct DatabaseRules {
  QStringList tables;
  QVector<SchemaObject> allowed;
  int version = 0;
  std::function<bool(QSqlDatabase& file)> usable = {};
};

// Why a file was refused as one of our databases, or a restore did not happen.
enum class Refusal {
  None,
  NotADatabase,    // no SQLite file, or one without our tables
  Damaged,         // a page that cannot be read, or a failed integrity check
  ForeignObjects,  // a schema object that is not ours, or ours defined otherwise
  NewerVersion,    // a schema version above the program's
  InvalidVersion,  // a negative schema version
  Unusable,        // what it holds cannot serve the program (DatabaseRules::usable)
  LiveFile,        // the file to be replaced itself
  InUse,           // the file to be replaced is held by another program (or a
                   // journal lies beside it that SQLite could not settle)
  NotWritten,      // the copy could not be made or put in place
};

// The schema objects of the database at `path`; false when it cannot be read.
bool readSchema(const QString& path, QVector<SchemaObject>* objects, QString* error);

// Copies the database at `source` into `target`, replacing `target` only once
// the copy is complete and on the disk. Refused when `target` is `source` or
// one of `ownFiles` (or a journal of one of them), however the path is spelt or
// linked, and when `target` is something other than a file (a folder, a pipe).
bool copyDatabase(const QString& source, const QString& target, const QStringList& ownFiles,
                  QString* error);

// True when `path` meets `rules`; otherwise `why` (when given) says why not.
bool checkDatabase(const QString& path, const DatabaseRules& rules, QString* error,
                   Refusal* why = nullptr);

// Replaces the database `live` by a copy of `source`: the schema of `source`
// is checked before SQLite copies anything of it, the copy is made and checked
// beside `live`, every unit of the program on `live` is closed, and the old
// file is taken through SQLite's own locks (its journals settled into it by
// SQLite) and held until the copy, written through to the disk, has been
// renamed into place with the mode and the network mark of the file it
// replaces. Refused as in use while another connection holds `live`, or while
// something of a journal's name beside it is no plain file. On any
// failure `live` is left as it was (at most out of write-ahead mode), and `why`
// (when given) says why.
bool restoreDatabase(const QString& source, const QString& live, const DatabaseRules& rules,
                     QString* error, Refusal* why = nullptr);

// For tests: run between the check of a restore's source and its copy (where
// another program may change the source); an empty function does nothing.
void setRestoreSourceCheckedHook(const std::function<void()>& hook);
// For tests: run while a restore holds the live file, just before the copy
// takes its name.
void setRestoreLiveHeldHook(const std::function<void()>& hook);

// Makes the folder `path` (one level) readable by its owner only; an existing
// folder of ours is narrowed to that. False when it is not such a folder afterwards.
bool makeOwnerOnlyFolder(const QString& path);

// Removes from `folder` the temporary copies that an interrupted backup or
// restore left behind (only files of the naming used here, and never one that
// a running backup or restore still holds). Returns how many.
int removeLeftOverCopies(const QString& folder);

}  // namespace wb
