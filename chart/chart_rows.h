#pragma once
// The current patient's rows of 体温单 as the chart's three grids write them:
// one row a day and time slot, found by its slot and the patient's key
// together, and every write naming its row by 编号 and the patient's key, so
// that a row of another patient (two may share a 住院号, a deleted patient's
// rows remain) is never found or written over. The data side of the grids,
// free of widgets.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace wb {
class Database;
}

namespace chart {

// Column names and values; the names come from the code's own lists, never
// from typed text.
using ColumnValues = QList<QPair<QString, QVariant>>;

// 日期 of a day's first moment, as stored.
QString dayStart(const QDate& date);

// 时刻检索 of a day and time slot: the date in one form (2013-5-6, as a new
// row proposes it), the slot and the 住院号, whatever form the date was typed in.
QString slotKey(const QDate& date, const QString& slot, const QString& inpatientNo);

// A date cell as a date: any of the forms the grids show or take (2013-5-6,
// 2013-05-06, 2013年5月6日); invalid when it reads as none.
QDate cellDate(const QString& text);

// What one grid row writes into its slot's row of 体温单.
struct SlotWrite {
  int gridRow = 0;
  QString label;  // what the messages call the row (the item, the event)
  QDate date;
  QString slot;
  ColumnValues values;        // written whether the slot's row is new or stored
  ColumnValues insertValues;  // written only into a new row
};

// The first two writes that would write the same field of one slot, as
// indexes into `writes` (−1 when there are none). 记录者 does not count.
QPair<int, int> conflictingWrites(const QList<SlotWrite>& writes);

class ChartRows {
 public:
  ChartRows(wb::Database& db, const QString& patientKey, const QString& inpatientNo)
      : db_(db), patientKey_(patientKey), inpatientNo_(inpatientNo) {}

  // 编号 of the patient's stored rows of a slot, the newest first (a file
  // written before a slot had one key may hold two); `ok` false when the
  // database could not be read.
  QList<qint64> slotRowIds(const QDate& date, const QString& slot, bool* ok);
  // The newest of them, which the chart shows and a save writes: 0 when there
  // is none, −1 when the database could not be read.
  qint64 slotRowId(const QDate& date, const QString& slot);
  // The previous day's 手术日数 carried to `date` (empty when none is carried).
  QString carriedOperationDays(const QDate& date);
  // Writes every row in one transaction: the first write of a slot without a
  // row inserts it, the others update it. False, with nothing written, when
  // the database refused.
  bool saveSlots(const QList<SlotWrite>& writes);
  // Updates the patient's row `id`. False, with nothing written, when the
  // database refused or the row is no longer the patient's (`gone` set then).
  bool updateRow(qint64 id, const ColumnValues& values, bool* gone = nullptr);

 private:
  wb::Database& db_;
  QString patientKey_;
  QString inpatientNo_;
};

}  // namespace chart
