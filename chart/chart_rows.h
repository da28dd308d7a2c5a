#pragma once
// The current patient's rows of 体温单 as the chart's three grids write them:
// one row a day and time slot, found by its slot and the patient's key
// together, and every write naming its row by 编号 and the patient's key, so
// that a row of another patient (two may share a 住院号, a deleted patient's
// rows remain) is never found or written over. Nothing is written for a
// patient whose row is gone, or for a day outside the patient's stay; a new
// entry never silently replaces what another nurse stored in its slot, and a
// correction never silently replaces what someone stored since the list was
// read. The data side of the grids, free of widgets.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "startup/patient_whereabouts.h"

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

// A typed cell as it is stored: full-width digits, points and signs in their
// ASCII forms (an ideographic full stop only between digits, where it is a
// decimal point; elsewhere it ends a sentence), blanks trimmed at both ends.
QString storedCellText(const QString& typed);

// Who recorded what a row of 体温单 holds: 记录者 names every user whose values
// the row holds, in the order they first stored them, joined by 、; 记录者明细
// keeps each value's own recorder (and, for values stored before each had
// one, the row's recorders as they stood then), so that a user whose last
// value is replaced leaves 记录者.
struct RowRecorders {
  QString recorders;  // 记录者
  QString detail;     // 记录者明细
};
// The recorders of a row that held `before` (column → stored value; the
// row's 记录者 and 记录者明细 under their own names; empty for a new row)
// after `user` wrote `written` into it.
RowRecorders recordersAfter(const QVariantMap& before, const ColumnValues& written,
                            const QString& user);
// The recorder of `column`'s value in a row that holds `stored` (as above).
QString valueRecorder(const QVariantMap& stored, const QString& column);

// What the nurse calls a column's value in messages (体温, 小便量, 事项).
QString readingName(const QString& column);

// The patient the rows belong to: the key they are filed under and the
// patient row that must still be there for anything to be written for them.
struct ChartPatient {
  QString key;          // 检索: 姓名 followed by 住院号
  QString inpatientNo;  // 住院号, the end of 时刻检索
  QString table;        // the patient table the patient was opened from (在院病人 …)
  qint64 id = 0;        // the patient row's 编号
  // What identifies the patient wherever they lie now: another computer may
  // move them to another state or give them another name or number; their
  // rows are then written under what is stored now.
  KnownPatient known;
};

// Whether a day can hold chart values: within the stay as the patient row
// says it (from the admission day to the discharge day) and not after today.
struct StayCheck {
  enum State { InStay, Unread, PatientGone, BeforeAdmission, AfterDischarge, AfterToday };
  State state = Unread;
  QDate limit;  // the admission day, the discharge day or today
};

// What one grid row writes into its slot's row of 体温单.
struct SlotWrite {
  int gridRow = 0;
  QString label;  // what the messages call the row (the item, the event)
  QDate date;
  QString slot;
  ColumnValues values;        // the row's values (and sort keys)
  ColumnValues insertValues;  // written only into a new row
  QString recorder;           // the user who enters them
};

// The first two writes that would write the same field of one slot, as
// indexes into `writes` (−1 when there are none).
QPair<int, int> conflictingWrites(const QList<SlotWrite>& writes);

// A stored value of another slot of the patient's day that is written in the
// place a value would take (the day's weight, the morning's blood pressure):
// the place holds one value a day.
struct PlaceHolder {
  qint64 row = 0;  // 编号; 0 when the place is free
  QDate date;
  QString slot;
  QString column;
  QString value;
  QString recorder;
};

// A stored value that a new entry would replace, as the question names it.
struct Replacement {
  QDate date;
  QString slot;
  QString column;    // the reading's column (体温1, 事项1, …)
  QString stored;    // the stored value with what belongs to it: 38.6（口温）
  QString recorder;  // who recorded the stored value
  QString entered;   // the entry's value, in the same form
  bool operator==(const Replacement&) const = default;
};

struct SaveOutcome {
  // NothingEntered: no write held a reading.
  enum State { Saved, NotWritten, PatientGone, OutsideStay, Replaces, NothingEntered, PlaceTaken };
  State state = NotWritten;
  int write = -1;                   // OutsideStay, PlaceTaken: the write (index)
  StayCheck stay;                   // OutsideStay: why
  QList<Replacement> replacements;  // Replaces: what the entry would replace
  PlaceHolder holder;               // PlaceTaken: the stored value in the place
  // Saved, NothingEntered: the writes (indexes) that held no reading and
  // wrote nothing; of them, those whose slot holds a stored row.
  QList<int> nothingEntered;
  QList<int> nothingIntoStored;
};

// A correction of one listed row: the columns this user changed, with what
// the list showed of them.
struct RowChange {
  QVariantMap shown;  // the stored values the list showed of the changed columns
  ColumnValues mine;  // the values written (with the keys and sort keys that go with them)
  // Columns that must be empty in the stored row (the field an event moves
  // into).
  QStringList mustBeEmpty;
  // The day and slot the row is on after the change: the day must be in the
  // stay; when `movesSlot`, no other row of the patient may hold the slot.
  QDate date;
  QString slot;
  bool checkStay = false;
  bool movesSlot = false;
  QString recorder;  // the user who corrects
};

struct ModifyOutcome {
  enum State {
    Saved,
    NotWritten,
    RowGone,      // the row is no longer the patient's
    PatientGone,  // the patient's row is gone
    OutsideStay,
    Changed,     // someone stored other values since the list showed them
    FieldTaken,  // `mustBeEmpty` holds a value
    SlotTaken,   // another row of the patient holds the slot
    PlaceTaken   // another slot of the day holds a value in a changed value's place
  };
  State state = NotWritten;
  StayCheck stay;
  QStringList changed;  // Changed: the columns; with their stored values now
  QVariantMap stored;
  QString taken;        // FieldTaken: the value in the way
  qint64 otherRow = 0;  // SlotTaken: that row's 编号
  PlaceHolder holder;   // PlaceTaken: the stored value in the place
  QString placed;       // PlaceTaken: the row's value that would be written there
  QString recorders;    // Saved: 记录者 as stored now
};

class ChartRows {
 public:
  ChartRows(wb::Database& db, const ChartPatient& patient) : db_(db), patient_(patient) {}

  // 编号 of the patient's stored rows of a slot, the newest first (a file
  // written before a slot had one key may hold two): the rows the page draws
  // there, whose 日期 is a real date on that day and whose 时刻 is the slot;
  // `ok` false when the database could not be read.
  QList<qint64> slotRowIds(const QDate& date, const QString& slot, bool* ok);
  // The newest of them, which the chart shows and a save writes: 0 when there
  // is none, −1 when the database could not be read.
  qint64 slotRowId(const QDate& date, const QString& slot);
  // The previous day's 手术日数 carried to `date` (empty when none is carried).
  QString carriedOperationDays(const QDate& date);
  // Whether `date` can hold chart values (the patient row read now).
  StayCheck checkStay(const QDate& date);
  // The stored value of another slot of `date` (in a row other than
  // `exceptRow`) written in the place a value of `column` in `slot` takes;
  // row 0 when the place is free. `ok` false when the database could not be
  // read.
  PlaceHolder placeHolder(const QDate& date, const QString& slot, const QString& column,
                          qint64 exceptRow, bool* ok);

  // Writes every row in one transaction: the first write of a slot without a
  // row inserts it, the others update it; one that holds no reading writes
  // nothing. A stored slot keeps every value the entry leaves empty, and its
  // 记录者 keeps those whose values are left in it; a stored value the entry
  // would replace is replaced only when it is among `agreed` exactly as
  // stored now (otherwise nothing is written and the outcome lists what would
  // be replaced). Nothing is written either when the patient's row is gone, a
  // day is outside the stay, a value's place holds another slot's value of
  // the day, or the database refused.
  SaveOutcome saveSlots(const QList<SlotWrite>& writes, const QList<Replacement>& agreed = {});

  // Writes a correction into the patient's row `id` in one transaction,
  // when its checks pass.
  ModifyOutcome modifyRow(qint64 id, const RowChange& change);

  // Where and as the writes found the patient: another state's tables,
  // another name or number, another department (a transfer) than the window
  // knew; `known` of the patient before a write.
  const KnownPatient& patientNow() const { return now_; }

 private:
  // Updates the patient's row `id`; false when nothing was written.
  bool update(qint64 id, const ColumnValues& values);

  wb::Database& db_;
  ChartPatient patient_;
  KnownPatient now_ = patient_.known;
};

}  // namespace chart
