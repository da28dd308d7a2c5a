#include "chart/chart_rows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "chart/chart_geometry.h"
#include "platform/db/database.h"
#include "platform/db/sql_functions.h"
#include "platform/db/stored_row.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "startup/app_state.h"

namespace chart {

namespace {

const QString kRecorder = QStringLiteral("记录者");
const QString kRecorderJoin = QStringLiteral("、");

// The values a nurse enters, each with the column that belongs to it (the
// kind of a temperature, the time of an event) and the name she knows it by.
struct Reading {
  const char* column;
  const char* with;
  const char* name;
};
const Reading kReadings[] = {
    {"体温1", "体温类型", "体温"},   {"体温2", nullptr, "降温后"},
    {"脉搏", nullptr, "脉搏"},       {"心率", nullptr, "心率"},
    {"呼吸", nullptr, "呼吸"},       {"血压", nullptr, "血压"},
    {"总入量", nullptr, "总入量"},   {"大便次数", nullptr, "大便次数"},
    {"小便次数", nullptr, "小便量"}, {"总出量", nullptr, "其他排除量"},
    {"体重", nullptr, "体重"},       {"药物过敏", nullptr, "药物过敏"},
    {"扩展1", nullptr, "其他"},      {"事项1", "事项时间1", "事项"},
    {"事项2", "事项时间2", "事项"},  {"扩展名称1", nullptr, "其他项目"},
};

const Reading* reading(const QString& column) {
  for (const Reading& r : kReadings)
    if (column == QString::fromUtf8(r.column)) return &r;
  return nullptr;
}

bool isCompanion(const QString& column) {
  for (const Reading& r : kReadings)
    if (r.with && column == QString::fromUtf8(r.with)) return true;
  return false;
}

const QString kRecorderDetail = QStringLiteral("记录者明细");
// The key of 记录者明细 under which the recorders of the values stored before
// each value had its own are kept.
const QString kEarlierRecorders = QStringLiteral("*");

// The columns whose values have a recorder: the readings with what belongs
// to them (the kind of a temperature, the time of an event: who corrects one
// recorded part of the reading), and values an older program stored that
// nothing writes now.
QStringList recordedColumns() {
  QStringList columns;
  for (const Reading& r : kReadings) {
    columns << QString::fromUtf8(r.column);
    if (r.with) columns << QString::fromUtf8(r.with);
  }
  return columns << QStringList{"腹围", "基础代谢率", "脉象", "舌质", "舌苔"};
}

// The reading `column` belongs to (itself when it is none's companion).
QString readingOf(const QString& column) {
  for (const Reading& r : kReadings)
    if (r.with && column == QString::fromUtf8(r.with)) return QString::fromUtf8(r.column);
  return column;
}

QStringList recorderNames(const QString& recorders) {
  QStringList names;
  for (const QString& name : recorders.split(kRecorderJoin))
    if (!wb::trimBlanks(name).isEmpty() && !names.contains(name)) names << name;
  return names;
}

// Who recorded each value of a row, as 记录者明细 keeps it: a value it names
// no recorder for is one of the earlier values.
struct ValueRecorders {
  QStringList earlier;
  QHash<QString, QString> own;  // column → recorder
};

ValueRecorders readValueRecorders(const QVariantMap& row) {
  ValueRecorders r;
  const QJsonDocument doc = QJsonDocument::fromJson(row.value(kRecorderDetail).toString().toUtf8());
  // A row without it (written before it was kept, or damaged): every value
  // is one of the earlier ones, recorded by those its 记录者 names.
  if (!doc.isObject()) {
    r.earlier = recorderNames(row.value(kRecorder).toString());
    return r;
  }
  const QJsonObject o = doc.object();
  const QStringList columns = recordedColumns();
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (!it.value().isString()) continue;
    if (it.key() == kEarlierRecorders) r.earlier = recorderNames(it.value().toString());
    else if (columns.contains(it.key())) r.own.insert(it.key(), it.value().toString());
  }
  return r;
}

// The stored values of the recorded columns, 记录者 and 记录者明细 of the row
// `q` is on.
QVariantMap recordedRow(const wb::Query& q) {
  QVariantMap row;
  for (const QString& c : recordedColumns()) row.insert(c, q.text(c));
  row.insert(kRecorder, q.text(kRecorder));
  row.insert(kRecorderDetail, q.text(kRecorderDetail));
  return row;
}

// The columns recordedRow reads.
QStringList recordedRowColumns() { return recordedColumns() << kRecorder << kRecorderDetail; }

// A value with what belongs to it, as the question shows it: 38.6（口温）.
QString shownValue(const QString& value, const QString& with) {
  return with.isEmpty() ? value : value + QStringLiteral("（") + with + QStringLiteral("）");
}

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

QVariant valueOf(const ColumnValues& values, const QString& column, bool* present = nullptr) {
  for (const auto& [c, v] : values)
    if (c == column) {
      if (present) *present = true;
      return v;
    }
  if (present) *present = false;
  return {};
}

// The patient tables a chart's patient can be opened from; a table name is
// only ever one of these.
bool isPatientTable(const QString& table) {
  for (const QString& status :
       {PatientStatus::InHospital, PatientStatus::AwaitingSettlement, PatientStatus::Discharged})
    if (table == PatientStatus::patientTable(status)) return true;
  return false;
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

QString storedCellText(const QString& typed) {
  // Each character converts to one, so the converted text lines up with the
  // typed one: a full stop not between two digits is put back.
  const QChar fullStop(0x3002);
  QString text = wb::asciiNumberForms(typed);
  auto digit = [&](qsizetype at) { return at >= 0 && at < text.size() && text[at].isDigit(); };
  for (qsizetype i = 0; i < typed.size(); ++i)
    if (typed[i] == fullStop && (!digit(i - 1) || !digit(i + 1))) text[i] = fullStop;
  return wb::trimBlanks(text);
}

RowRecorders recordersAfter(const QVariantMap& before, const ColumnValues& written,
                            const QString& user) {
  ValueRecorders r = readValueRecorders(before);
  const QStringList columns = recordedColumns();
  QHash<QString, QString> values;
  for (const QString& c : columns) values.insert(c, wb::trimBlanks(before.value(c).toString()));
  for (const auto& [column, value] : written) {
    if (!columns.contains(column)) continue;
    values.insert(column, wb::trimBlanks(value.toString()));
    r.own.insert(column, user);
    // A reading written anew takes what belongs to it along (the kind of
    // the temperature she took); what belongs to it corrected alone is the
    // corrector's part of the reading.
    const Reading* read = reading(column);
    if (read && read->with) r.own.insert(QString::fromUtf8(read->with), user);
  }
  // Only a value the row still holds keeps its recorder.
  QStringList holders;
  bool earlierHeld = false;
  for (const QString& c : columns) {
    // What belongs to a reading is held only with the reading (a kind of
    // temperature left beside a row's pulse is nobody's value).
    if (values.value(c).isEmpty() || values.value(readingOf(c)).isEmpty()) {
      r.own.remove(c);
      continue;
    }
    if (r.own.contains(c)) holders << r.own.value(c);
    else earlierHeld = true;
  }
  if (earlierHeld) holders << r.earlier;
  // In the order they first stored: those the row named before, then the new.
  QStringList names;
  for (const QString& name : recorderNames(before.value(kRecorder).toString()) + holders)
    if (holders.contains(name) && !names.contains(name) && !wb::trimBlanks(name).isEmpty())
      names << name;
  QJsonObject detail;
  if (earlierHeld && !r.earlier.isEmpty())
    detail.insert(kEarlierRecorders, r.earlier.join(kRecorderJoin));
  for (auto it = r.own.constBegin(); it != r.own.constEnd(); ++it)
    detail.insert(it.key(), it.value());
  return {names.join(kRecorderJoin),
          detail.isEmpty()
              ? QString("")
              : QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact))};
}

QString valueRecorder(const QVariantMap& stored, const QString& column) {
  const ValueRecorders r = readValueRecorders(stored);
  return r.own.contains(column) ? r.own.value(column) : r.earlier.join(kRecorderJoin);
}

QString readingName(const QString& column) {
  const Reading* r = reading(column);
  return r ? QString::fromUtf8(r->name) : column;
}

QPair<int, int> conflictingWrites(const QList<SlotWrite>& writes) {
  for (int i = 0; i < writes.size(); ++i)
    for (int j = i + 1; j < writes.size(); ++j) {
      if (writes[i].date != writes[j].date || writes[i].slot != writes[j].slot) continue;
      for (const auto& [a, va] : writes[i].values)
        for (const auto& [b, vb] : writes[j].values)
          if (a == b) return {i, j};
    }
  return {-1, -1};
}

QList<qint64> ChartRows::slotRowIds(const QDate& date, const QString& slot, bool* ok) {
  // Rows written before the key had one form may carry another form of the
  // date in 时刻检索 (and a time of day in 日期); their day and 时刻 still
  // name the slot. A row the page does not draw there (its 日期 an
  // impossible day, or another day than its key says) is no row of the slot:
  // nothing written into it would ever be seen.
  wb::Query q = db_.query(
      QStringLiteral(
          "select 编号 from 体温单 where 检索=? and 日期>=? and 日期<? and 时刻=? and ") +
          wb::readableIsoDateSql(QStringLiteral("日期")) + QStringLiteral(" order by 编号 desc"),
      {patient_.key, dayStart(date), dayStart(date.addDays(1)), slot});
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
  // A row dated an impossible day (2013-02-30) is on no day: it carries nothing.
  wb::Query q = db_.query(
      QStringLiteral("select 手术日数 from 体温单 where 检索=? and 日期>=? and 日期<? and ") +
          wb::readableIsoDateSql(QStringLiteral("日期")) + QStringLiteral(" order by 编号 limit 1"),
      {patient_.key, dayStart(previous), dayStart(date)});
  const QString t = q.next() ? q.text(1) : QString();
  if (t.isEmpty()) return QString();
  const double n = wb::toNumber(t);
  if (n >= 14 - 0.0000001) return QString();
  return QString::number(n + 1);
}

StayCheck ChartRows::checkStay(const QDate& date) {
  StayCheck c;
  if (patient_.key.isEmpty() || patient_.id <= 0 || !isPatientTable(patient_.table)) {
    c.state = StayCheck::PatientGone;
    return c;
  }
  // The department and bed tell a transfer that leaves the row where it was.
  const QString sql = QStringLiteral("select 入院日期, 出院日期, 科室, 床号 from %1 where %2");
  wb::Query q =
      db_.query(sql.arg(patient_.table, PatientStatus::PatientRow), {patient_.id, patient_.key});
  if (!q.ok()) return c;
  if (!q.next()) {
    // Not where it was: the patient may lie in another state's table or
    // under another name or number now.
    const PatientNow now = FindPatientNow(db_, now_);
    if (now.state == PatientNow::Unread) return c;
    if (now.state == PatientNow::Gone || !PatientMoved(now_, now.row)) {
      c.state = StayCheck::PatientGone;
      return c;
    }
    now_ = now.row;
    patient_.table = PatientStatus::patientTable(now.row.status);
    patient_.key = now.row.key();
    patient_.inpatientNo = now.row.inpatientNo;
    q = db_.query(sql.arg(patient_.table, PatientStatus::PatientRow), {patient_.id, patient_.key});
    if (!q.ok()) return c;
    if (!q.next()) {
      c.state = StayCheck::PatientGone;
      return c;
    }
  }
  c.state = StayCheck::InStay;
  now_.department = q.text(3);
  now_.bed = q.text(4);
  if (!date.isValid()) return c;
  // A date that does not read (no admission date, a damaged one) sets no bound.
  const QDate admitted = cellDate(q.text(1));
  const QDate discharged = cellDate(q.text(2));
  const QDate today = wb::clock::now().date();
  if (admitted.isValid() && date < admitted) c = {StayCheck::BeforeAdmission, admitted};
  else if (discharged.isValid() && date > discharged) c = {StayCheck::AfterDischarge, discharged};
  else if (date > today) c = {StayCheck::AfterToday, today};
  return c;
}

PlaceHolder ChartRows::placeHolder(const QDate& date, const QString& slot, const QString& column,
                                   qint64 exceptRow, bool* ok) {
  *ok = true;
  const int s = slotNumber(slot);
  if (!date.isValid() || s == 0 || !isLowerRowColumn(column)) return {};
  // The rows the page draws on that day (a real 日期 on it and one of the
  // six slots); the column comes from the code's own list.
  wb::Query q = db_.query(
      QStringLiteral("select 编号, 时刻, %1, 记录者, 记录者明细 from 体温单 where 检索=? and "
                     "日期>=? and 日期<? and %2 and trim(coalesce(%1,''))<>'' order by 编号")
          .arg(column, wb::readableIsoDateSql(QStringLiteral("日期"))),
      {patient_.key, dayStart(date), dayStart(date.addDays(1))});
  if (!q.ok()) {
    *ok = false;
    return {};
  }
  while (q.next()) {
    const qint64 row = q.integer(QStringLiteral("编号"));
    const QString stored = q.text(QStringLiteral("时刻"));
    const int other = slotNumber(stored);
    // Another row of the same slot is drawn as one with it, not beside it.
    if (row == exceptRow || other == 0 || other == s || !sharePlace(column, s - 1, other - 1))
      continue;
    const QVariantMap recorded = {{column, q.text(column)},
                                  {kRecorder, q.text(kRecorder)},
                                  {kRecorderDetail, q.text(kRecorderDetail)}};
    return {row, date, stored, column, q.text(column), valueRecorder(recorded, column)};
  }
  return {};
}

SaveOutcome ChartRows::saveSlots(const QList<SlotWrite>& writes, const QList<Replacement>& agreed) {
  SaveOutcome out;
  if (patient_.key.isEmpty() || writes.isEmpty()) return out;
  // An entry that holds no reading writes nothing: not into a stored slot,
  // and no row of nobody's values into an empty one.
  auto holdsReading = [](const SlotWrite& w) {
    for (const auto& [column, value] : w.values)
      if (reading(column) && !wb::trimBlanks(value.toString()).isEmpty()) return true;
    return false;
  };
  const bool written = db_.transaction([&] {
    for (int i = 0; i < writes.size(); ++i) {
      const StayCheck stay = checkStay(writes[i].date);
      if (stay.state == StayCheck::Unread) return false;
      if (stay.state == StayCheck::PatientGone) {
        out.state = SaveOutcome::PatientGone;
        return false;
      }
      if (stay.state != StayCheck::InStay) {
        out = {SaveOutcome::OutsideStay, i, stay, {}, {}, {}, {}};
        return false;
      }
    }
    // A value whose place on the page holds another slot's value of the day
    // would be written over it.
    for (int i = 0; i < writes.size(); ++i)
      for (const auto& [column, value] : writes[i].values) {
        if (wb::trimBlanks(value.toString()).isEmpty()) continue;
        bool ok = false;
        const PlaceHolder holder = placeHolder(writes[i].date, writes[i].slot, column, 0, &ok);
        if (!ok) return false;
        if (holder.row != 0) {
          out.state = SaveOutcome::PlaceTaken;
          out.write = i;
          out.holder = holder;
          return false;
        }
      }
    QList<Replacement> unagreed;
    for (int i = 0; i < writes.size(); ++i) {
      const SlotWrite& w = writes[i];
      const qint64 id = slotRowId(w.date, w.slot);
      if (id < 0) return false;
      if (!holdsReading(w)) {
        out.nothingEntered << i;
        if (id > 0) out.nothingIntoStored << i;
        continue;
      }
      if (id == 0) {
        const RowRecorders recorders = recordersAfter({}, w.values, w.recorder);
        ColumnValues values = {
            {QStringLiteral("检索"), patient_.key},
            {QStringLiteral("时刻检索"), slotKey(w.date, w.slot, patient_.inpatientNo)}};
        values << w.insertValues << w.values << qMakePair(kRecorder, QVariant(recorders.recorders))
               << qMakePair(kRecorderDetail, QVariant(recorders.detail));
        QStringList columns;
        for (const auto& [column, value] : values) columns << column;
        const QString marks = QStringLiteral("?,").repeated(values.size()).chopped(1);
        if (!db_.exec(QStringLiteral("INSERT INTO 体温单 (%1) values (%2)")
                          .arg(columns.join(QLatin1Char(',')), marks),
                      valuesOf(values)))
          return false;
        continue;
      }
      // The stored row: what each reading of the entry meets there.
      const QStringList read = recordedRowColumns();
      wb::Query q = db_.query(
          QStringLiteral("select %1 from 体温单 where 编号=?").arg(read.join(QLatin1Char(','))),
          {id});
      if (!q.next()) return false;
      const QVariantMap recorded = recordedRow(q);
      // The stored row keeps its day counts; its key takes the one form.
      ColumnValues values = {
          {QStringLiteral("时刻检索"), slotKey(w.date, w.slot, patient_.inpatientNo)}};
      ColumnValues wroteReadings;
      for (const auto& [column, value] : w.values) {
        if (isCompanion(column)) continue;  // goes with its reading
        const Reading* r = reading(column);
        if (!r) {
          values << qMakePair(column, value);  // sort keys
          continue;
        }
        const QString entered = wb::trimBlanks(value.toString());
        // A reading the entry leaves empty keeps what is stored.
        if (entered.isEmpty()) continue;
        const QString with = r->with ? QString::fromUtf8(r->with) : QString();
        bool enteredHasWith = false;
        const QVariant enteredWith =
            with.isEmpty() ? QVariant() : valueOf(w.values, with, &enteredHasWith);
        const QString stored = wb::trimBlanks(q.text(column));
        const QString storedWith = with.isEmpty() ? QString() : wb::trimBlanks(q.text(with));
        const QString enteredWithText = wb::trimBlanks(enteredWith.toString());
        if (!stored.isEmpty()) {
          if (stored == entered && (!enteredHasWith || storedWith == enteredWithText)) continue;
          const Replacement replaced{w.date,
                                     w.slot,
                                     column,
                                     shownValue(stored, storedWith),
                                     valueRecorder(recorded, column),
                                     shownValue(entered, enteredHasWith ? enteredWithText : "")};
          if (!agreed.contains(replaced)) unagreed << replaced;
        }
        values << qMakePair(column, value);
        wroteReadings << qMakePair(column, value);
        if (enteredHasWith) {
          values << qMakePair(with, enteredWith);
          wroteReadings << qMakePair(with, enteredWith);
        }
      }
      if (!wroteReadings.isEmpty()) {
        const RowRecorders after = recordersAfter(recorded, wroteReadings, w.recorder);
        values << qMakePair(kRecorder, QVariant(after.recorders))
               << qMakePair(kRecorderDetail, QVariant(after.detail));
      }
      if (!update(id, values)) return false;
    }
    if (out.nothingEntered.size() == writes.size()) {
      out.state = SaveOutcome::NothingEntered;
      return false;
    }
    // Written so far only to see each write meet what the ones before it
    // left: nothing stays unless every replacement was agreed to.
    if (!unagreed.isEmpty()) {
      out.state = SaveOutcome::Replaces;
      out.replacements = unagreed;
      return false;
    }
    out.state = SaveOutcome::Saved;
    return true;
  });
  if (!written && out.state == SaveOutcome::Saved) out.state = SaveOutcome::NotWritten;
  if (out.state != SaveOutcome::Saved && out.state != SaveOutcome::NothingEntered) {
    out.nothingEntered.clear();
    out.nothingIntoStored.clear();
  }
  return out;
}

ModifyOutcome ChartRows::modifyRow(qint64 id, const RowChange& change) {
  ModifyOutcome out;
  const bool written = db_.transaction([&] {
    const StayCheck stay = checkStay(change.checkStay ? change.date : QDate());
    if (stay.state == StayCheck::Unread) return false;
    if (stay.state == StayCheck::PatientGone) {
      out.state = ModifyOutcome::PatientGone;
      return false;
    }
    if (stay.state != StayCheck::InStay) {
      out.state = ModifyOutcome::OutsideStay;
      out.stay = stay;
      return false;
    }
    const wb::StoredRow s =
        wb::CompareStoredRow(db_, QStringLiteral("体温单"), QStringLiteral("编号=? AND 检索=?"),
                             {id, patient_.key}, change.shown);
    if (s.state == wb::StoredRow::Unread) return false;
    if (s.state == wb::StoredRow::Gone) {
      out.state = ModifyOutcome::RowGone;
      return false;
    }
    if (s.state == wb::StoredRow::Changed) {
      out.state = ModifyOutcome::Changed;
      out.changed = s.changed;
      out.stored = s.stored;
      return false;
    }
    const QStringList read = QStringList{QStringLiteral("日期"), QStringLiteral("时刻")} +
                             change.mustBeEmpty + recordedRowColumns();
    wb::Query q = db_.query(
        QStringLiteral("select %1 from 体温单 where 编号=?").arg(read.join(QLatin1Char(','))),
        {id});
    if (!q.next()) return false;
    for (const QString& column : change.mustBeEmpty)
      if (!wb::trimBlanks(q.text(column)).isEmpty()) {
        out.state = ModifyOutcome::FieldTaken;
        out.taken = q.text(column);
        return false;
      }
    if (change.movesSlot) {
      // A slot holds one row: moving this one onto another stored slot would
      // make two rows of it. A row that already shares its slot with another
      // (stored so by an older program) stays correctable where it is.
      bool ok = false;
      const QList<qint64> inSlot = slotRowIds(change.date, change.slot, &ok);
      if (!ok) return false;
      if (!inSlot.isEmpty() && !inSlot.contains(id)) {
        out.state = ModifyOutcome::SlotTaken;
        out.otherRow = inSlot.first();
        return false;
      }
    }
    // The values this correction puts in a place on the page (those it
    // changes, and every value of a row moved to another day or slot) must
    // find it free of another slot's value of the day; a value left where it
    // was stays correctable as it is.
    const QDate date = change.checkStay ? change.date : cellDate(q.text(QStringLiteral("日期")));
    const QString slot = change.checkStay ? change.slot : q.text(QStringLiteral("时刻"));
    QStringList placed;
    for (const auto& [column, value] : change.mine)
      if (!wb::trimBlanks(value.toString()).isEmpty()) placed << column;
    if (change.movesSlot)
      for (const QString& column : recordedColumns()) {
        bool changed = false;
        valueOf(change.mine, column, &changed);
        if (!changed && !wb::trimBlanks(q.text(column)).isEmpty()) placed << column;
      }
    for (const QString& column : placed) {
      bool ok = false;
      const PlaceHolder holder = placeHolder(date, slot, column, id, &ok);
      if (!ok) return false;
      if (holder.row != 0) {
        bool changed = false;
        const QVariant mine = valueOf(change.mine, column, &changed);
        out.state = ModifyOutcome::PlaceTaken;
        out.holder = holder;
        out.placed = wb::trimBlanks(changed ? mine.toString() : q.text(column));
        return false;
      }
    }
    out.recorders = q.text(kRecorder);
    if (!change.mine.isEmpty()) {
      const RowRecorders after = recordersAfter(recordedRow(q), change.mine, change.recorder);
      out.recorders = after.recorders;
      ColumnValues values = change.mine;
      values << qMakePair(kRecorder, QVariant(after.recorders))
             << qMakePair(kRecorderDetail, QVariant(after.detail));
      if (!update(id, values)) return false;
    }
    out.state = ModifyOutcome::Saved;
    return true;
  });
  if (!written && out.state == ModifyOutcome::Saved) out.state = ModifyOutcome::NotWritten;
  return out;
}

bool ChartRows::update(qint64 id, const ColumnValues& values) {
  QVariantList bound = valuesOf(values);
  bound << id << patient_.key;
  int changed = 0;
  return db_.exec(QStringLiteral("UPDATE 体温单 SET %1 WHERE 编号=? AND 检索=?")
                      .arg(assignments(values)),
                  bound, &changed) &&
         changed > 0;
}

}  // namespace chart
