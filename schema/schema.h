#pragma once
// Making the two database files of a fresh installation. This is the only
// code that ever creates a database file, and it never replaces one.

#include <QByteArray>
#include <QString>

namespace wb::schema {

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

// The columns of the three patient tables and of the three record tables, in order.
const QStringList& patientColumns();
const QStringList& recordColumns();

}  // namespace wb::schema
