#include "schema/chart_upgrade.h"

#include <QSqlQuery>

#include "chart/chart_events.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "schema/schema.h"

namespace wb::schema {

namespace {

// The pair an event of the list belongs in ("1", "2"); empty for any other text.
QString pairOf(const QVariant& stored) {
  const QString event = wb::trimBlanks(stored.toString());
  return chart::listedEvents().contains(event) ? chart::eventType(event) : QString();
}

bool isBlank(const QVariant& stored) { return wb::trimBlanks(stored.toString()).isEmpty(); }

bool moveEventsToTheirPairs(wb::Database& db) {
  struct Row {
    qint64 id;
    QVariant event1, time1, event2, time2;
  };
  std::vector<Row> swaps;
  {
    wb::Query q = db.query(
        QStringLiteral("SELECT 编号, 事项1, 事项时间1, 事项2, 事项时间2 FROM 体温单 "
                       "WHERE trim(coalesce(事项1,''))<>'' OR trim(coalesce(事项2,''))<>''"));
    if (!q.ok()) return false;
    while (q.next()) {
      const Row r{q.integer(QStringLiteral("编号")), q.value(QStringLiteral("事项1")),
                  q.value(QStringLiteral("事项时间1")), q.value(QStringLiteral("事项2")),
                  q.value(QStringLiteral("事项时间2"))};
      const bool misplaced1 = pairOf(r.event1) == QStringLiteral("2");
      const bool misplaced2 = pairOf(r.event2) == QStringLiteral("1");
      const bool free1 = isBlank(r.event1) && isBlank(r.time1);
      const bool free2 = isBlank(r.event2) && isBlank(r.time2);
      // Exchanging the two pairs moves each misplaced event home and leaves
      // behind only what its new pair held: nothing, or the other's
      // misplaced event.
      if ((misplaced1 || free1) && (misplaced2 || free2) && (misplaced1 || misplaced2))
        swaps.push_back(r);
    }
  }
  for (const Row& r : swaps)
    if (!db.exec(QStringLiteral(
                     "UPDATE 体温单 SET 事项1=?, 事项时间1=?, 事项2=?, 事项时间2=? WHERE 编号=?"),
                 {r.event2, r.time2, r.event1, r.time1, r.id}))
      return false;
  return true;
}

}  // namespace

bool upgradeChartRows(wb::Database& db) {
  return addTextColumn(db, QStringLiteral("体温单"), kChartRecorderDetailColumn) &&
         moveEventsToTheirPairs(db);
}

}  // namespace wb::schema
