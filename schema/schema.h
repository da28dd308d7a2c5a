#pragma once
// Making the two database files of a fresh installation. This is the only
// code that ever creates a database file, and it never replaces one.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace wb {
class Database;
}

namespace wb::schema {

// The version of the schema this program's files carry (SQLite's user_version).
// 1: the indexes of the hot queries.
// 2: a doctor's patients by doctor and diagnosis (the similar-records list).
// 3: the log by time and 住院号 (the log statistics over a year).
// 4: stored dates in the one form each column is written in; starter
//    templates whose value cells carry their field names again; a
//    department's patients by initials (the search by name).
// 5: 费用 stored as a number where an older file holds a text that reads as
//    one; an empty 日期部分 filled from a readable 入院日期.
// 6: the chart keeps who recorded each value of a row (记录者明细); an event
//    stored in the other pair of columns than its item's is moved home;
//    姓名检索 taken from the compatibility form of a name ("ＪＯＨＮ": JOHN);
//    the operation log names what an entry is about and the version it
//    stored (CZDX, BBZY), with an index of them; the 住院号 values that hold
//    a character outside printable ASCII, by an index of their own.
constexpr int kSchemaVersion = 6;

// The condition that holds for a stored 住院号 with any character outside
// printable ASCII: a full-width form, a blank or an invisible character of
// any kind. Only such a number can be one number with another and yet differ
// from it as text; a query with this condition word for word reads them from
// their own small index.
QString unusualInpatientNoSql();

// The column in which a chart row keeps who recorded each of its values.
inline const QString kChartRecorderDetailColumn = QStringLiteral("记录者明细");

// Adds `column` (TEXT) to `table` where the file lacks it: the ALTER TABLE
// leaves the definition a fresh file's table carries too. Both are names of
// the program's own. False when the file could not be read or written.
bool addTextColumn(wb::Database& db, const QString& table, const QString& column);

// Brings a dzbl.mdb or fwqdz.mdb of an older version up to kSchemaVersion,
// one version after the other, inside the caller's transaction; adds only what
// is missing. Any other file is left alone (false).
bool upgradeDatabase(wb::Database& db, int fromVersion);

// What an upgrade has done, from 0 to 1: told before its first step and now
// and then while it works, a long step included.
using UpgradeProgress = std::function<void(double done)>;
// upgradeDatabase, telling `progress` how far it has come.
bool upgradeWithProgress(wb::Database& db, int fromVersion, const UpgradeProgress& progress);

// Creates dzbl.mdb at `path` with every table, view and required row.
// Fails (and touches nothing) when the file already exists.
bool createMainDatabase(const QString& path, QString* error);

// Creates fwqdz.mdb at `path`; the 基础模板 row gets the two blank documents.
bool createFormatDatabase(const QString& path, const QByteArray& blankA4, const QByteArray& blankB5,
                          QString* error);

// Writes both files into `folder` where they are missing; existing files are
// left as they are. Returns false when a missing file could not be made.
bool writeShippedDatabases(const QString& folder, const QByteArray& blankA4,
                           const QByteArray& blankB5, QString* error);

// Definitions of tables an upgrade has since widened (name, CREATE
// statement), which an older file carries until its first open upgrades it.
const std::vector<std::pair<QString, QString>>& earlierTableForms();

// The columns of the three patient tables and of the three record tables, in order.
const QStringList& patientColumns();
const QStringList& recordColumns();

}  // namespace wb::schema
