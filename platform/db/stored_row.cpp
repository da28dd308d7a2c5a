#include "platform/db/stored_row.h"

#include "platform/db/database.h"

namespace wb {

namespace {
QString quoted(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}
}  // namespace

StoredRow CompareStoredRow(Database& db, const QString& table, const QString& where,
                           const QVariantList& keys, const QVariantMap& shown) {
  StoredRow out;
  const QStringList columns = shown.keys();
  QStringList select{QStringLiteral("1")};
  QVariantList values;
  for (const QString& c : columns) {
    // BINARY: a change of letter case is a change, whatever the column compares by.
    select << quoted(c) << QStringLiteral("(%1 IS ? COLLATE BINARY)").arg(quoted(c));
    values << shown.value(c);
  }
  values << keys;
  Query q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                         .arg(select.join(QLatin1Char(',')), quoted(table), where),
                     values);
  if (!q.next()) {
    if (q.ok()) out.state = StoredRow::Gone;
    return out;
  }
  for (int i = 0; i < columns.size(); ++i) {
    out.stored.insert(columns.at(i), q.value(2 + 2 * i));
    if (q.value(3 + 2 * i).toLongLong() != 1) out.changed << columns.at(i);
  }
  out.state = out.changed.isEmpty() ? StoredRow::Same : StoredRow::Changed;
  return out;
}

QStringList ChangedColumns(const QVariantMap& shown, const QVariantMap& mine) {
  QStringList out;
  for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
    const auto was = shown.constFind(it.key());
    if (was == shown.cend() || was->isNull() != it->isNull() || was->toString() != it->toString())
      out << it.key();
  }
  return out;
}

}  // namespace wb
