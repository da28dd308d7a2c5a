#include "admin/statistics_log_rows.h"

#include <QHash>

#include <algorithm>

#include "platform/text/text.h"
#include "startup/confirm_dialog.h"

namespace {

// The time as the lists show it: 2013-03-05 08:07, or "" for none.
QString listedTime(const QString& stored) {
  const QDateTime t = wb::ToDateTime(stored);
  return wb::isEmptyDate(t) ? QString("") : FormatDateTime(t).left(16);
}

}  // namespace

bool LogRowsSource::readIds(wb::Database& db, Kind kind, const QString& start, const QString& end,
                            std::vector<qint64>* ids) {
  ids->clear();
  // The rows are listed in ID order. Sorting the numbers here is cheaper than
  // SQLite's sort, which would turn a read of the time index alone into a
  // sorted copy of millions of rows.
  const bool ok =
      db.readIntegers(QStringLiteral("SELECT ID FROM 操作日志 where CZSJ between ? and ? AND ") +
                          (kind == SettingsEntries ? QStringLiteral("(ZYH='' OR ZYH IS NULL)")
                                                   : QStringLiteral("ZYH<>''")),
                      {start, end}, ids);
  std::sort(ids->begin(), ids->end());
  return ok;
}

LogRowsSource::LogRowsSource(const QString& path, Kind kind, std::vector<qint64> ids)
    : path_(path), kind_(kind), ids_(std::move(ids)) {}

int LogRowsSource::rowCount() const { return static_cast<int>(ids_.size()); }

QList<QStringList> LogRowsSource::readRows(int first, int count) {
  QList<QStringList> rows;
  if (first < 0 || count <= 0 || first + count > rowCount()) return rows;
  if (!db_.isOpen() && !db_.open(path_)) return rows;
  QStringList marks;
  QVariantList ids;
  for (int i = first; i < first + count; ++i) {
    marks << QStringLiteral("?");
    ids << ids_[i];
  }
  QHash<qint64, QStringList> byId;
  {
    wb::Query q = db_.query(
        QStringLiteral(
            "SELECT ID, HZXM, ZYH, CZSX, CZNR, CZRY, BZ, CZSJ FROM 操作日志 WHERE ID IN (") +
            marks.join(QLatin1Char(',')) + QStringLiteral(")"),
        ids);
    while (q.next()) {
      auto text = [&](int position) { return q.text(position); };
      const QString time = listedTime(text(8));
      byId.insert(
          q.value(1).toLongLong(),
          kind_ == SettingsEntries
              ? QStringList{QString(), text(4), text(5), text(6), text(7), time}
              : QStringList{QString(), text(2), text(3), text(4), text(5), text(6), text(7), time});
    }
  }
  // A row that is gone (the file was replaced) shows its number and nothing else.
  for (int i = first; i < first + count; ++i) {
    QStringList row = byId.value(ids_[i]);
    if (row.isEmpty()) row << QString();
    row[0] = QString::number(i + 1);
    rows << row;
  }
  return rows;
}
