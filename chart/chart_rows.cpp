#include "chart/chart_rows.h"

#include <QStringList>

#include "platform/db/database.h"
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

// Every reading's column and the column that belongs to it.
QStringList readingAndCompanionColumns() {
  QStringList columns;
  for (const Reading& r : kReadings) {
    columns << QString::fromUtf8(r.column);
    if (r.with) columns << QString::fromUtf8(r.with);
  }
  return columns;
}

// 记录者 of a row after `user` wrote the readings `written` into it; `q`
// holds the row as it was. Only a reading left in place can be another
// nurse's: when none is, the row holds what `user` wrote alone.
QString recordersAfter(const wb::Query& q, const QString& recorders, const QStringList& written,
                       const QString& user) {
  for (const Reading& r : kReadings) {
    const QString column = QString::fromUtf8(r.column);
    if (!written.contains(column) && !wb::trimBlanks(q.text(column)).isEmpty())
      return withRecorder(recorders, user);
  }
  return user.isEmpty() ? recorders : user;
}

bool isCompanion(const QString& column) {
  for (const Reading& r : kReadings)
    if (r.with && column == QString::fromUtf8(r.with)) return true;
  return false;
}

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

QString withRecorder(const QString& recorders, const QString& user) {
  if (user.isEmpty() || recorders.split(kRecorderJoin).contains(user)) return recorders;
  return recorders.isEmpty() ? user : recorders + kRecorderJoin + user;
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
  // name the slot.
  wb::Query q =
      db_.query(QStringLiteral("select 编号 from 体温单 where (检索=? and 时刻检索=?) or "
                               "(检索=? and 日期>=? and 日期<? and 时刻=?) order by 编号 desc"),
                {patient_.key, slotKey(date, slot, patient_.inpatientNo), patient_.key,
                 dayStart(date), dayStart(date.addDays(1)), slot});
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
  const QString sql = QStringLiteral("select 入院日期, 出院日期 from %1 where %2");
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

SaveOutcome ChartRows::saveSlots(const QList<SlotWrite>& writes, const QList<Replacement>& agreed) {
  SaveOutcome out;
  if (patient_.key.isEmpty() || writes.isEmpty()) return out;
  const bool written = db_.transaction([&] {
    for (int i = 0; i < writes.size(); ++i) {
      const StayCheck stay = checkStay(writes[i].date);
      if (stay.state == StayCheck::Unread) return false;
      if (stay.state == StayCheck::PatientGone) {
        out.state = SaveOutcome::PatientGone;
        return false;
      }
      if (stay.state != StayCheck::InStay) {
        out = {SaveOutcome::OutsideStay, i, stay, {}, {}};
        return false;
      }
    }
    QList<Replacement> unagreed;
    for (int i = 0; i < writes.size(); ++i) {
      const SlotWrite& w = writes[i];
      const qint64 id = slotRowId(w.date, w.slot);
      if (id < 0) return false;
      if (id == 0) {
        ColumnValues values = {
            {QStringLiteral("检索"), patient_.key},
            {QStringLiteral("时刻检索"), slotKey(w.date, w.slot, patient_.inpatientNo)}};
        values << w.insertValues << w.values << qMakePair(kRecorder, QVariant(w.recorder));
        QStringList columns;
        for (const auto& [column, value] : values) columns << column;
        const QString marks = QStringLiteral("?,").repeated(values.size()).chopped(1);
        if (!db_.exec(QStringLiteral("INSERT INTO 体温单 (%1) values (%2)")
                          .arg(columns.join(QLatin1Char(',')), marks),
                      valuesOf(values)))
          return false;
        continue;
      }
      // An entry that holds no reading changes nothing of a stored slot.
      bool entered = false;
      for (const auto& [column, value] : w.values)
        if (reading(column) && !wb::trimBlanks(value.toString()).isEmpty()) entered = true;
      if (!entered) {
        out.nothingEntered << i;
        continue;
      }
      // The stored row: what each reading of the entry meets there.
      const QStringList read = QStringList{kRecorder} + readingAndCompanionColumns();
      wb::Query q = db_.query(
          QStringLiteral("select %1 from 体温单 where 编号=?").arg(read.join(QLatin1Char(','))),
          {id});
      if (!q.next()) return false;
      const QString recorders = q.text(kRecorder);
      // The stored row keeps its day counts; its key takes the one form.
      ColumnValues values = {
          {QStringLiteral("时刻检索"), slotKey(w.date, w.slot, patient_.inpatientNo)}};
      QStringList wroteReadings;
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
          const Replacement replaced{
              w.date,    w.slot,
              column,    shownValue(stored, storedWith),
              recorders, shownValue(entered, enteredHasWith ? enteredWithText : "")};
          if (!agreed.contains(replaced)) unagreed << replaced;
        }
        values << qMakePair(column, value);
        if (enteredHasWith) values << qMakePair(with, enteredWith);
        wroteReadings << column;
      }
      if (!wroteReadings.isEmpty())
        values << qMakePair(kRecorder,
                            QVariant(recordersAfter(q, recorders, wroteReadings, w.recorder)));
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
  if (out.state != SaveOutcome::Saved && out.state != SaveOutcome::NothingEntered)
    out.nothingEntered.clear();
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
    const QStringList read =
        QStringList{kRecorder} + change.mustBeEmpty + readingAndCompanionColumns();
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
    out.recorders = q.text(kRecorder);
    if (!change.mine.isEmpty()) {
      QStringList written;
      for (const auto& [column, value] : change.mine) written << column;
      out.recorders = recordersAfter(q, out.recorders, written, change.recorder);
      ColumnValues values = change.mine;
      values << qMakePair(kRecorder, QVariant(out.recorders));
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
