#include "admin/settings_rows.h"

#include "platform/db/database.h"
#include "platform/db/stored_row.h"
#include "platform/text/text.h"

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QVariantMap only(const QVariantMap& values, const QStringList& columns) {
  QVariantMap out;
  for (const QString& c : columns) out.insert(c, values.value(c));
  return out;
}

bool insertRow(wb::Database& db, const SettingsTable& t, const SettingsRow& row) {
  QVariantMap values = row.mine;
  for (auto it = t.added.cbegin(); it != t.added.cend(); ++it) values.insert(it.key(), *it);
  QStringList columns, marks;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    columns << quoted(it.key());
    marks << QStringLiteral("?");
  }
  return db.exec(
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
          .arg(quoted(t.table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
      values.values());
}

}  // namespace

SettingsOutcome StoreSettingsRows(
    QVector<SettingsRow>* rows, const std::function<bool(QVector<SettingsConflict>*)>& store,
    const std::function<bool(const QVector<SettingsConflict>&)>& replace) {
  for (;;) {
    QVector<SettingsConflict> conflicts;
    if (store(&conflicts)) return SettingsOutcome::Stored;
    if (conflicts.isEmpty()) return SettingsOutcome::Failed;
    if (!replace(conflicts)) return SettingsOutcome::Stayed;
    AcceptStoredValues(rows, conflicts);
  }
}

bool SettingsColumnChanged(const SettingsRow& row, const QString& column) {
  if (row.deleted) return false;
  if (!row.key.isValid()) return true;
  return !wb::ChangedColumns(only(row.shown, {column}), only(row.mine, {column})).isEmpty();
}

bool SettingsRowChanged(const SettingsRow& row) {
  if (!row.key.isValid()) return !row.deleted;  // added (and not deleted again)
  return row.deleted || !wb::ChangedColumns(row.shown, row.mine).isEmpty();
}

bool SameName(const QString& a, const QString& b) { return wb::sameName(a, b); }

QString NameRefusal(const QString& field, const QString& typed, bool mayBeEmpty, int mostBytes) {
  switch (wb::checkTypedLine(typed, !mayBeEmpty, mostBytes)) {
    case wb::LineFault::None:
      return QString();
    case wb::LineFault::Empty:
      return field + QStringLiteral("不能为空，没有保存。");
    case wb::LineFault::Forbidden:
      return field + QStringLiteral("含有控制字符或不可见字符，没有保存。");
    case wb::LineFault::TooLong:
      return field + QStringLiteral("最长 %1 个汉字或 %2 个字母、数字，没有保存。")
                         .arg(mostBytes / 2)
                         .arg(mostBytes);
  }
  return QString();
}

QString BedsRefusal(const QString& field, const QString& typed, int* beds) {
  qint64 value = 0;
  if (!wb::readWholeNumber(typed, kMostBeds, &value))
    return field + QStringLiteral("“") + typed +
           QStringLiteral("”不是 0 到 %1 之间的整数，没有保存。").arg(kMostBeds);
  if (beds) *beds = static_cast<int>(value);
  return QString();
}

QString SettingsColumn::refusal(const QVariant& cell, const QString& field) const {
  switch (kind) {
    case Name:
      return NameRefusal(field, cell.toString());
    case OptionalName:
      return NameRefusal(field, cell.toString(), true, mostBytes > 0 ? mostBytes : kMostEntryBytes);
    case Beds:
      return BedsRefusal(field, cell.toString());
    default:
      return QString();
  }
}

QVariant SettingsColumn::stored(const QVariant& cell) const {
  switch (kind) {
    case Name:
    case OptionalName:
      return wb::trimName(cell.toString());
    case Beds: {
      int beds = 0;
      BedsRefusal(QString(), cell.toString(), &beds);
      return beds;
    }
    case Flag:
      return cell.toString() == QStringLiteral("√") ? 1 : 0;
    case Check:
      return cell.toBool() ? 1 : 0;
    default:
      return cell.toString();
  }
}

QString SettingsColumn::spoken(const QVariant& stored) const {
  if (kind == Flag || kind == Check) {
    double value = 0;
    const bool number = wb::readPlainNumber(stored.toString(), &value);
    return (number && value != 0) ? QStringLiteral("是") : QStringLiteral("否");
  }
  return stored.toString();
}

namespace {
// A value that is there, even when empty (a null one would say its row is gone).
QString notNull(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }
}  // namespace

QVector<ReplacedValue> SettingsConflictValues(
    const QVector<SettingsRow>& rows, const QVector<SettingsConflict>& conflicts,
    const std::vector<SettingsColumn>& columns,
    const std::function<QString(const SettingsColumn&)>& field) {
  QVector<ReplacedValue> values;
  for (const SettingsConflict& c : conflicts) {
    const SettingsRow& row = rows.at(c.row);
    const QString name =
        row.label.isNull() ? QString() : QStringLiteral("【") + row.label + QStringLiteral("】");
    if (c.gone) {
      values.append({name.isEmpty() ? QStringLiteral("这一行") : name, QString(), QString(), {}});
      continue;
    }
    for (const SettingsColumn& column : columns)
      if (c.columns.contains(column.column))
        values.append(
            {name + field(column),
             notNull(column.spoken(c.stored.value(column.column))),
             row.deleted ? QString() : notNull(column.spoken(row.mine.value(column.column))),
             {}});
  }
  return values;
}

bool DepartmentNamesFree(wb::Database& db, const QVector<SettingsRow>& rows, QString* refusal) {
  QStringList names;
  wb::Query q = db.query(QStringLiteral("select 科室 from 科室"));
  while (q.next()) names << q.text(1);
  if (!q.ok()) return false;
  for (const SettingsRow& row : rows) {
    if (!SettingsColumnChanged(row, QStringLiteral("科室"))) continue;
    const QString name = row.mine.value(QStringLiteral("科室")).toString();
    int same = 0;
    for (const QString& stored : std::as_const(names)) same += SameName(stored, name) ? 1 : 0;
    if (same > 1) {
      *refusal =
          QStringLiteral("科室名称“") + name + QStringLiteral("”与另一个科室相同，没有保存。");
      return false;
    }
  }
  return true;
}

bool WriteSettingsRows(wb::Database& db, const SettingsTable& t, const QVector<SettingsRow>& rows,
                       QVector<SettingsConflict>* conflicts, QVector<int>* deleted) {
  const QString byKey = quoted(t.key) + QStringLiteral("=?");
  for (int i = 0; i < rows.size(); ++i) {
    const SettingsRow& row = rows.at(i);
    if (!row.key.isValid()) {
      // Added in the grid (and deleted again before the save: nothing).
      if (!row.deleted && !insertRow(db, t, row)) return false;
      continue;
    }
    // A deletion compares every column shown; a change only those the user changed.
    const QStringList changed =
        row.deleted ? row.shown.keys() : wb::ChangedColumns(row.shown, row.mine);
    if (changed.isEmpty()) continue;
    const wb::StoredRow now =
        wb::CompareStoredRow(db, t.table, byKey, {row.key}, only(row.shown, changed));
    if (now.state == wb::StoredRow::Unread) return false;
    if (now.state == wb::StoredRow::Gone) {
      if (row.deleted) continue;  // deleted by someone else as well
      if (!t.addGone) return false;
      conflicts->append(SettingsConflict{i, true, {}, {}});
      continue;
    }
    // What someone else stored is no clash where it is what this user wants too.
    QStringList clash, write = changed;
    for (const QString& c : now.changed) {
      if (!row.deleted && wb::ChangedColumns(only(now.stored, {c}), only(row.mine, {c})).isEmpty())
        write.removeAll(c);
      else clash << c;
    }
    if (!clash.isEmpty()) {
      conflicts->append(SettingsConflict{i, false, clash, now.stored});
      continue;
    }
    int done = 0;
    if (row.deleted) {
      if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(t.table), byKey), {row.key},
                   &done) ||
          done != 1)
        return false;
      if (deleted) deleted->append(i);
      continue;
    }
    if (write.isEmpty()) continue;
    QStringList sets;
    QVariantList values;
    for (const QString& c : write) {
      sets << quoted(c) + QStringLiteral("=?");
      values << row.mine.value(c);
    }
    if (!db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                     .arg(quoted(t.table), sets.join(QLatin1Char(',')), byKey),
                 values << row.key, &done) ||
        done != 1)
      return false;
  }
  return conflicts->isEmpty();
}

void AcceptStoredValues(QVector<SettingsRow>* rows, const QVector<SettingsConflict>& conflicts) {
  for (const SettingsConflict& c : conflicts) {
    SettingsRow& row = (*rows)[c.row];
    if (c.gone) {
      row.key = QVariant();
      row.shown.clear();
      continue;
    }
    for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it) row.shown.insert(it.key(), *it);
  }
}
