#pragma once
// A write that carries what it read. Several users write the same rows (one
// folder, several computers), so before a write replaces stored values it
// checks, inside its own transaction, that the stored row still holds what the
// window showed (or last saved). Nothing here knows a ward: the caller names
// the table, the key and the columns from its own fixed lists.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace wb {

class Database;

struct StoredRow {
  enum State {
    Unread,   // the database refused the read: write nothing, say the database failed
    Gone,     // no row answers to the key any more
    Same,     // every compared column still holds what was shown
    Changed,  // someone stored other values since: see `changed`
  };
  State state = Unread;
  QStringList changed;  // the columns whose stored value is not the shown one, in `shown`'s order
  QVariantMap stored;   // every compared column's stored value now
};

// Reads the row of `table` that `where` names (with `keys` bound in order) and
// compares each column of `shown` with its stored value as SQLite's IS does: a
// NULL equals only a NULL, and a value read from the column and bound back
// equals what is stored (the column's affinity applies to the bound value).
// Blobs compare byte for byte. Call it inside the writing transaction, so that
// nobody can store between the check and the write.
StoredRow CompareStoredRow(Database& db, const QString& table, const QString& where,
                           const QVariantList& keys, const QVariantMap& shown);

// The columns of `mine` whose value differs from `shown` (what this user
// changed), compared as texts; a column `shown` lacks counts as changed.
QStringList ChangedColumns(const QVariantMap& shown, const QVariantMap& mine);

}  // namespace wb
