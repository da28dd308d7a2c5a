#include "chart/chart_rows.h"

#include <QStringList>

#include "platform/db/database.h"
#include "platform/text/text.h"

namespace chart {

namespace {

QString assignments(const ColumnValues& values) {
  QStringList parts;
  for (const auto& [column, value] : values) parts << column + QStringLiteral("=?");
  return parts.join(QLatin1Char(','));
}

QVariantList valuesOf(const ColumnValues& values) {
  QVariantList list;
  for (const auto& [column, value] : values) list << value;
  return list;
}

}  // namespace

QString dayStart(const QDate& date) { return wb::isoDateTime(QDateTime(date, QTime(0, 0))); }

QString slotKey(const QDate& date, const QString& slot, const QString& inpatientNo) {
  return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day()) + slot +
         inpatientNo;
}

QDate cellDate(const QString& text) {
  const QDateTime d = wb::ToDateTime(text);
  return wb::isEmptyDate(d) ? QDate() : d.date();
}

QPair<int, int> conflictingWrites(const QList<SlotWrite>& writes) {
  for (int i = 0; i < writes.size(); ++i)
    for (int j = i + 1; j < writes.size(); ++j) {
      if (writes[i].date != writes[j].date || writes[i].slot != writes[j].slot) continue;
      for (const auto& [a, va] : writes[i].values)
        for (const auto& [b, vb] : writes[j].values)
          if (a == b && a != QStringLiteral("记录者")) return {i, j};
    }
  return {-1, -1};
}

QList<qint64> ChartRows::slotRowIds(const QDate& date, const QString& slot, bool* ok) {
  // Rows written before the key had one form may carry another form of the
  // date in 时刻检索 (and a time of day in 日期); their day and 时刻 still
  // name the slot.
  wb::Query q =
      db_.query(QStringLiteral("select 编号 from 体温单 where (检索=? and 时刻检索=?) or "
                               "(检索=? and 日期>=? and 日期<? and 时刻=?) order by 编号 desc"),
                {patientKey_, slotKey(date, slot, inpatientNo_), patientKey_, dayStart(date),
                 dayStart(date.addDays(1)), slot});
  QList<qint64> ids;
  if (ok) *ok = q.ok();
  while (q.next()) ids << q.integer(QStringLiteral("编号"));
  return ids;
}

qint64 ChartRows::slotRowId(const QDate& date, const QString& slot) {
  bool ok = false;
  const QList<qint64> ids = slotRowIds(date, slot, &ok);
  if (!ok) return -1;
  return ids.isEmpty() ? 0 : ids.first();
}

QString ChartRows::carriedOperationDays(const QDate& date) {
  const QDate previous = date.addDays(-1);
  wb::Query q = db_.query(QStringLiteral("select 手术日数 from 体温单 where 检索=? and 日期>=? and "
                                         "日期<? order by 编号 limit 1"),
                          {patientKey_, dayStart(previous), dayStart(date)});
  const QString t = q.next() ? q.text(1) : QString();
  if (t.isEmpty()) return QString();
  const double n = wb::toNumber(t);
  if (n >= 14 - 0.0000001) return QString();
  return QString::number(n + 1);
}

bool ChartRows::saveSlots(const QList<SlotWrite>& writes) {
  if (patientKey_.isEmpty() || writes.isEmpty()) return false;
  return db_.transaction([&] {
    for (const SlotWrite& w : writes) {
      const qint64 id = slotRowId(w.date, w.slot);
      if (id < 0) return false;
      if (id > 0) {
        // The stored row keeps its day counts; its key takes the one form.
        ColumnValues values = w.values;
        values.prepend({QStringLiteral("时刻检索"), slotKey(w.date, w.slot, inpatientNo_)});
        if (!updateRow(id, values)) return false;
        continue;
      }
      ColumnValues values = {{QStringLiteral("检索"), patientKey_},
                             {QStringLiteral("时刻检索"), slotKey(w.date, w.slot, inpatientNo_)}};
      values << w.insertValues << w.values;
      QStringList columns;
      for (const auto& [column, value] : values) columns << column;
      const QString marks = QStringLiteral("?,").repeated(values.size()).chopped(1);
      if (!db_.exec(QStringLiteral("INSERT INTO 体温单 (%1) values (%2)")
                        .arg(columns.join(QLatin1Char(',')), marks),
                    valuesOf(values)))
        return false;
    }
    return true;
  });
}

bool ChartRows::updateRow(qint64 id, const ColumnValues& values, bool* gone) {
  if (gone) *gone = false;
  QVariantList bound = valuesOf(values);
  bound << id << patientKey_;
  int changed = 0;
  if (!db_.exec(
          QStringLiteral("UPDATE 体温单 SET %1 WHERE 编号=? AND 检索=?").arg(assignments(values)),
          bound, &changed))
    return false;
  if (changed > 0) return true;
  if (gone) *gone = true;
  return false;
}

}  // namespace chart
