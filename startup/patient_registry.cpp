#include "startup/patient_registry.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>

#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/stored_row.h"
#include "platform/text/text.h"
#include "schema/schema.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"

namespace {

QString upperAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

QString monthPart(const QDateTime& d) {
  return QString::number(d.date().month()) + QStringLiteral("月");
}

}  // namespace

QVector<PatientListRow> QueryPatientList(wb::Database& db, const QString& status,
                                         const QString& department, const QString& doctor,
                                         PatientSearch search, const QString& searchText,
                                         bool* ok) {
  QVector<PatientListRow> rows;
  const QString table = PatientStatus::patientTable(status);
  if (ok) *ok = false;
  if (table.isEmpty()) return rows;
  QString sql =
      QStringLiteral(
          "select 姓名,性别,年龄,诊断,床号,住院号,编号,入院日期,出生日期 from %1 where 科室=?")
          .arg(table);
  QVariantList values{department};
  // Initials are ASCII letters: typed in full width they are the same letters.
  const QString k = upperAscii(wb::trimBlanks(
      search == PatientSearch::NameInitials ? wb::asciiForms(searchText) : searchText));
  if (search == PatientSearch::NameInitials && !k.isEmpty()) {
    // The initials' own column, so that its index finds the few patients who
    // have them. (No initials typed: every patient, NULL initials too.)
    sql += QStringLiteral(" and 姓名检索 like ? escape '\\'");
    values << wb::likeEscaped(k) + QStringLiteral("%");
  } else if (search == PatientSearch::Diagnosis) {
    sql += QStringLiteral(" and 诊断 like ? escape '\\'");
    values << QStringLiteral("%") + wb::likeEscaped(k) + QStringLiteral("%");
  }
  if (!doctor.isNull()) {
    sql += QStringLiteral(" and 主管医生=?");
    values << doctor;
  }
  const bool capped = status == PatientStatus::Discharged;
  // The discharged list keeps the most recent patients within its cap.
  sql += capped ? QStringLiteral(" order by 编号 DESC limit %1").arg(kDischargedListCap)
                : QStringLiteral(" order by 编号 ASC");
  // A department's list runs to thousands of rows: read without a value object per column.
  const bool read = db.readRows(sql, values, [&rows](const wb::RowView& r) {
    rows.push_back({r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.integer(7),
                    r.text(8), r.text(9)});
  });
  if (!read) {
    rows.clear();
    return rows;
  }
  if (capped) std::reverse(rows.begin(), rows.end());
  if (ok) *ok = true;
  return rows;
}

int PatientAgeNumber(const QString& age) {
  if (!age.endsWith(QStringLiteral("岁"))) return 1;
  // The usual "45岁" read straight (a list reads thousands); any other form
  // through the platform's conversion.
  int n = 0;
  qsizetype i = 0;
  for (; i < age.size() - 1 && i < 9; ++i) {
    const char16_t c = age.at(i).unicode();
    if (c < u'0' || c > u'9') break;
    n = n * 10 + (c - u'0');
  }
  return i > 0 && i == age.size() - 1 ? n : wb::toInt(age);
}

int PatientPictureIndex(const QString& sex, const QString& age) {
  const int n = PatientAgeNumber(age);
  const int base = sex == QStringLiteral("女") ? 0 : 1;
  if (n <= 10) return base + 4;
  if (n >= 70) return base + 2;
  return base;
}

QString PatientBedText(const QString& bed) {
  return wb::gbkPadRight(wb::trimBlanks(bed) + QStringLiteral("床"), 5);
}

QString PatientItemText(const PatientListRow& row, const QString& shownField) {
  if (shownField == QStringLiteral("诊断")) return wb::shownInLine(row.diagnosis);
  return PatientBedText(wb::shownInLine(row.bed)) + wb::shownInLine(row.name);
}

QString InpatientNoComparisonForm(const QString& inpatientNo) {
  return wb::trimName(wb::asciiForms(inpatientNo));
}

int CountInpatientNo(wb::Database& db, const QString& inpatientNo, const QString& exceptStatus,
                     qint64 exceptId) {
  const QString number = InpatientNoComparisonForm(inpatientNo);
  const QString except = exceptStatus.isNull() ? QString("") : exceptStatus;
  const QVariant n = db.scalar(
      QStringLiteral(
          "select count(1) from 病人查询 where 住院号=? collate nocase and not (ZT=? and 编号=?)"),
      {number, except, exceptId});
  if (!n.isValid()) return -1;
  // A number an older file holds in another form (full-width characters, a
  // blank at an end) is compared in the form above as well. Only such numbers
  // are read, from their own index, so the check costs no more in a larger
  // ward; one counted above already is not counted again.
  int count = n.toInt();
  const bool read = db.readRows(
      QStringLiteral("select 住院号 from 病人查询 where ") + wb::schema::unusualInpatientNoSql() +
          QStringLiteral(" and 住院号<>? collate nocase and not (ZT=? and 编号=?)"),
      {number, except, exceptId}, [&](const wb::RowView& r) {
        if (InpatientNoComparisonForm(r.text(1)).compare(number, Qt::CaseInsensitive) == 0) ++count;
      });
  return read ? count : -1;
}

int CountPatientKey(wb::Database& db, const QString& key, const QString& exceptStatus,
                    qint64 exceptId) {
  const QVariant n = db.scalar(QStringLiteral("select count(1) from 病人查询 where 姓名 || 住院号 "
                                              "= ? collate nocase and not (ZT=? and 编号=?)"),
                               {key, exceptStatus.isNull() ? QString("") : exceptStatus, exceptId});
  return n.isValid() ? n.toInt() : -1;
}

namespace {

enum class NumberAndKey { Free, NotRead, NumberTaken, KeyTaken };

// The number stays unique over all three states (the transfer and the checks
// find patients by it), and records and chart rows are filed under name and
// number joined together, so no two patients may share that key either. Run
// inside the write's own transaction, so that another computer cannot take
// either in between; a check that cannot read says so rather than blaming the
// number.
NumberAndKey CheckNumberAndKey(wb::Database& db, const QString& name, const QString& inpatientNo,
                               const QString& exceptStatus = QString(), qint64 exceptId = 0) {
  const int sameNumber = CountInpatientNo(db, inpatientNo, exceptStatus, exceptId);
  const int sameKey = sameNumber == 0 ? CountPatientKey(db, name + wb::asciiForms(inpatientNo),
                                                        exceptStatus, exceptId)
                                      : 0;
  if (sameNumber < 0 || sameKey < 0) return NumberAndKey::NotRead;
  if (sameNumber > 0) return NumberAndKey::NumberTaken;
  if (sameKey > 0) return NumberAndKey::KeyTaken;
  return NumberAndKey::Free;
}

// The refusal a write reports for a check that did not find number and key
// free; none when they are free.
template <typename Result>
std::optional<Result> RefusalOf(NumberAndKey check) {
  switch (check) {
    case NumberAndKey::Free:
      break;
    case NumberAndKey::NotRead:
      return Result::NotRead;
    case NumberAndKey::NumberTaken:
      return Result::DuplicateInpatientNo;
    case NumberAndKey::KeyTaken:
      return Result::SharedKey;
  }
  return std::nullopt;
}

}  // namespace

QString DuplicateInpatientNoText() {
  return QStringLiteral("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！");
}

QString SharedPatientKeyText() {
  return QStringLiteral(
      "你输入的姓名和住院号连起来与另一位患者相同，病历会混在一起。\r\n\r\n    "
      "请检查后重新输入！");
}

AdmissionResult InsertAdmittedPatient(wb::Database& db, const AdmissionValues& v,
                                      const QString& department, qint64* newId) {
  qint64 id = 0;
  AdmissionResult refused = AdmissionResult::Admitted;
  const bool ok = db.transaction([&] {
    if (const auto refusal =
            RefusalOf<AdmissionResult>(CheckNumberAndKey(db, v.name, v.inpatientNo))) {
      refused = *refusal;
      return false;
    }
    id = db.nextNumber(QStringLiteral("病人"));
    if (id <= 0) return false;
    const QString admittedText = wb::platformDateText(v.admitted);
    const bool inserted = db.exec(
        QStringLiteral(
            "INSERT INTO 在院病人 (编号,姓名,姓名检索,主管医生,年龄,住院号,住址,诊断,性别,入院日期,"
            "日期部分,月部分,床号,科室,病室,主诉,医疗证号,职业,出生日期,联系电话,身份证号,联系人,"
            "患者关系,体温,脉搏,呼吸,血压) values "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {id,
         v.name,
         wb::MakePinyinInitials(v.name),
         v.doctor,
         v.ageNumber + v.ageUnit,
         v.inpatientNo,
         v.address,
         v.diagnosis,
         v.sex,
         admittedText,
         wb::isoDateTime(v.admitted),
         monthPart(v.admitted),
         v.bed,
         department,
         v.ward,
         v.complaint,
         v.medicalCardNo,
         v.occupation,
         wb::platformDateText(v.born),
         v.phone,
         v.idCardNo,
         v.contact,
         v.relation,
         v.temperature + QStringLiteral("℃"),
         v.pulse + QStringLiteral("次/分"),
         v.respiration + QStringLiteral("次/分"),
         v.systolic + QStringLiteral("/") + v.diastolic + QStringLiteral("mmHg")});
    if (!inserted) return false;
    // The entry goes with the admission in one commit, yet a failed entry
    // never undoes the admission it records.
    db.optional([&] {
      return WritePatientLogEntry(
          db, v.inpatientNo, v.name, LogKind::PatientAdmitted,
          QStringLiteral("登记患者") + v.name + QStringLiteral(",添加住院志"), QStringLiteral(""),
          PatientSubject(id));
    });
    return true;
  });
  if (refused != AdmissionResult::Admitted) return refused;
  if (!ok) return AdmissionResult::Failed;
  if (newId) *newId = id;
  return AdmissionResult::Admitted;
}

QDateTime BirthDateFromAge(const QDateTime& admitted, const QString& age, const QString& unit) {
  const QString u = wb::trimBlanks(unit);
  // toInt holds a number past any age within int, and the bound keeps its
  // negation there too.
  const int n = -std::max(wb::toInt(age), -INT_MAX);
  if (u == QStringLiteral("岁")) return admitted.addYears(n);
  if (u == QStringLiteral("月")) return admitted.addMonths(n);
  if (u == QStringLiteral("天")) return admitted.addDays(n);
  if (u == QStringLiteral("小时")) return admitted.addSecs(static_cast<qint64>(n) * 3600);
  return {};
}

namespace {

// The form's fields, the patient table's column each is stored in, the
// admission log's column that follows it (none: nullptr), the value of an
// edit it takes (the dates, which are not text, are taken on their own), and
// the most GBK bytes a typed value may take (0: the field has a check of its
// own). Name and number may not be left empty.
struct InfoField {
  const char* field;
  const char* column;
  const char* logColumn;
  QString PatientInfoValues::*value;
  int most;
};
using Values = PatientInfoValues;
constexpr int kIdentity = kMostIdentityBytes, kShort = kMostShortFieldBytes,
              kText = kMostTextFieldBytes;
constexpr InfoField kInfoFields[] = {
    {"姓名", "姓名", "姓名", &Values::name, kIdentity},
    {"主管医生", "主管医生", "主管医生", &Values::doctor, kIdentity},
    {"年龄", "年龄", "年龄", &Values::age, 0},
    {"病室", "病室", nullptr, &Values::ward, kShort},
    {"医疗证号", "医疗证号", nullptr, &Values::medicalCardNo, kIdentity},
    {"住院号", "住院号", "住院号", &Values::inpatientNo, kIdentity},
    {"家庭住址", "住址", "住址", &Values::address, kText},
    {"诊断", "诊断", "入院诊断", &Values::diagnosis, kText},
    {"主诉", "主诉", nullptr, &Values::complaint, kText},
    {"性别", "性别", "性别", &Values::sex, kShort},
    {"床号", "床号", nullptr, &Values::bed, 0},
    {"体温", "体温", nullptr, &Values::temperature, kShort},
    {"脉搏", "脉搏", nullptr, &Values::pulse, kShort},
    {"呼吸", "呼吸", nullptr, &Values::respiration, kShort},
    {"血压", "血压", nullptr, &Values::bloodPressure, kShort},
    {"联系电话", "联系电话", "联系电话", &Values::phone, kIdentity},
    {"身份证号", "身份证号", nullptr, &Values::idCardNo, kIdentity},
    {"职业", "职业", "职业", &Values::occupation, kShort},
    {"联系人", "联系人", nullptr, &Values::contact, kIdentity},
    {"患者关系", "患者关系", nullptr, &Values::relation, kShort},
    {"入院日期", "入院日期", "就诊日期", nullptr, 0},
    {"出生日期", "出生日期", nullptr, nullptr, 0},
};

QString u8(const char* text) { return QString::fromUtf8(text); }

// The form's field a column of the patient table belongs to.
QString fieldOfColumn(const QString& column) {
  if (column == QStringLiteral("姓名检索")) return QStringLiteral("姓名");
  if (column == QStringLiteral("日期部分") || column == QStringLiteral("月部分"))
    return QStringLiteral("入院日期");
  for (const InfoField& f : kInfoFields)
    if (column == u8(f.column)) return u8(f.field);
  return column;
}

// The columns of the patient table the edit `v` stores, with their values. A
// date the user did not change is not among them.
QVariantMap infoColumns(const PatientInfoValues& v) {
  QVariantMap c{{QStringLiteral("姓名检索"), wb::MakePinyinInitials(v.name)}};
  for (const InfoField& f : kInfoFields)
    if (f.value) c.insert(u8(f.column), v.*f.value);
  if (v.admitted) {
    c.insert(QStringLiteral("入院日期"), wb::platformDateText(*v.admitted));
    c.insert(QStringLiteral("日期部分"), wb::isoDateTime(*v.admitted));
    c.insert(QStringLiteral("月部分"), monthPart(*v.admitted));
  }
  // A birth date left blank stays blank rather than becoming "100年1月1日".
  if (v.born)
    c.insert(QStringLiteral("出生日期"),
             wb::isEmptyDate(*v.born) ? QString(QLatin1String("")) : wb::platformDateText(*v.born));
  return c;
}

// Files each record of the patient under the new key: 检索, the key at the
// start of 病历次数 (its template-key suffix kept), and the number at the start
// of the title. Collects the rows first: never update the table still being read.
bool RekeyRecords(wb::Database& db, const QString& records, const QString& oldKey,
                  const QString& oldInpatientNo, const QString& newKey,
                  const QString& newInpatientNo) {
  struct Rec {
    qint64 id;
    QString count, title;
  };
  QVector<Rec> recs;
  {
    wb::Query q = db.query(
        QStringLiteral("select 编号,病历次数,标题 from %1 where 检索=? order by 编号").arg(records),
        {oldKey});
    if (!q.ok()) return false;
    while (q.next())
      recs.push_back({q.integer(QStringLiteral("编号")), q.text(QStringLiteral("病历次数")),
                      q.text(QStringLiteral("标题"))});
  }
  for (const Rec& r : recs) {
    QString suffix;
    if (!r.count.isEmpty())
      suffix = r.count.startsWith(oldKey)
                   ? r.count.mid(oldKey.size())
                   : wb::gbkRight(r.count, wb::gbkLength(r.count) - wb::gbkLength(oldKey));
    // The title keeps its template key: only the leading old number changes.
    QString title = r.title;
    if (!oldInpatientNo.isEmpty() && title.startsWith(oldInpatientNo))
      title = newInpatientNo + title.mid(oldInpatientNo.size());
    int changed = 0;
    if (!db.exec(QStringLiteral("UPDATE %1 SET 检索=?,病历次数=?,标题=? where 编号=? and 检索=?")
                     .arg(records),
                 {newKey, newKey + suffix, title, r.id, oldKey}, &changed) ||
        changed != 1)
      return false;
  }
  return true;
}

// A stored or typed value as a question names it (empty, never null: null
// would say its row is gone).
QString storedText(const QVariant& value) {
  const QString t = value.toString();
  return t.isNull() ? QString(QLatin1String("")) : t;
}

}  // namespace

PatientInfoSaveResult SavePatientInfoValues(wb::Database& db, const QString& status, qint64 id,
                                            const QString& oldName, const QString& oldInpatientNo,
                                            const PatientInfoValues& v, const QString& department,
                                            const ShownPatientInfo* shown,
                                            PatientInfoConflict* conflict, QVariantMap* storedNow) {
  const QString patients = PatientStatus::patientTable(status);
  const QString records = PatientStatus::recordTable(status);
  if (!db.isOpen()) return PatientInfoSaveResult::NotOpen;
  if (patients.isEmpty() || id <= 0) return PatientInfoSaveResult::NotFound;
  // Name and number are what every table finds the patient by.
  if (wb::trimBlanks(v.name).isEmpty() || wb::trimBlanks(v.inpatientNo).isEmpty())
    return PatientInfoSaveResult::MissingFields;
  const QString oldKey = oldName + oldInpatientNo;
  const QString newKey = v.name + v.inpatientNo;
  const QString nameColumn = QStringLiteral("姓名"), numberColumn = QStringLiteral("住院号");

  // This user's changes: what differs from what the form showed.
  const QVariantMap mine = infoColumns(v);
  QStringList changed = shown ? wb::ChangedColumns(infoColumns(shown->form), mine) : mine.keys();
  // The initials go with the name, also where they come out the same.
  if (changed.contains(nameColumn) && !changed.contains(QStringLiteral("姓名检索")))
    changed << QStringLiteral("姓名检索");
  const bool rekey = v.name != oldName || v.inpatientNo != oldInpatientNo;
  // Name and number decide whose row this is: compared always.
  QVariantMap check;
  if (shown)
    for (const QString& c : changed + QStringList{nameColumn, numberColumn})
      check.insert(c, shown->stored.value(c));

  PatientInfoSaveResult refused = PatientInfoSaveResult::Saved;
  const bool ok = db.transaction([&] {
    // The row must still be this patient's, and each field this user changed
    // must still hold what the form showed: checked with the write.
    const wb::StoredRow row =
        wb::CompareStoredRow(db, patients, PatientStatus::PatientRow, {id, oldKey}, check);
    if (row.state == wb::StoredRow::Unread) {
      refused = PatientInfoSaveResult::NotRead;
      return false;
    }
    // A name or number this user did not change must be as shown: otherwise
    // the row is not the one the caller named. One she changed is asked about below.
    if (row.state == wb::StoredRow::Gone ||
        (row.changed.contains(nameColumn) && !changed.contains(nameColumn)) ||
        (row.changed.contains(numberColumn) && !changed.contains(numberColumn))) {
      refused = PatientInfoSaveResult::NotFound;
      return false;
    }
    // Fields this user changed and someone else stored other values in since:
    // the same value stored by both is no question.
    QStringList theirs;
    for (const QString& c : row.changed)
      if (changed.contains(c) &&
          !wb::ChangedColumns({{c, row.stored.value(c)}}, {{c, mine.value(c)}}).isEmpty())
        theirs << c;
    if (!theirs.isEmpty()) {
      if (conflict) {
        *conflict = PatientInfoConflict();
        for (const QString& c : theirs) {
          conflict->stored.insert(c, row.stored.value(c));
          const QString field = fieldOfColumn(c);
          if (conflict->fields.contains(field)) continue;
          conflict->fields << field;
          // The admission shows as its text column holds it.
          const QString column = field == QStringLiteral("入院日期") ? field : c;
          conflict->values.append(
              {field, storedText(row.stored.value(column)), storedText(mine.value(column)), {}});
        }
      }
      refused = PatientInfoSaveResult::ChangedByOthers;
      return false;
    }
    if (rekey || !shown) {
      if (const auto refusal = RefusalOf<PatientInfoSaveResult>(
              CheckNumberAndKey(db, v.name, v.inpatientNo, status, id))) {
        refused = *refusal;
        return false;
      }
    }
    if (!changed.isEmpty()) {
      QStringList set;
      QVariantList values;
      for (const QString& c : changed) {
        set << c + QStringLiteral("=?");
        values << mine.value(c);
      }
      int updated = 0;
      if (!db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(patients, set.join(QLatin1Char(',')), PatientStatus::PatientRow),
                   values + QVariantList{id, oldKey}, &updated))
        return false;
      if (updated != 1) {
        refused = PatientInfoSaveResult::NotFound;
        return false;
      }
    }
    QStringList logSet;
    QVariantList logValues;
    for (const InfoField& f : kInfoFields)
      if (f.logColumn && changed.contains(u8(f.column))) {
        logSet << u8(f.logColumn) + QStringLiteral("=?");
        // The admission log keeps the admission as a date-time.
        logValues << (u8(f.column) == QStringLiteral("入院日期")
                          ? mine.value(QStringLiteral("日期部分"))
                          : mine.value(u8(f.column)));
      }
    if (!logSet.isEmpty() && !db.exec(QStringLiteral("UPDATE 住院日志 SET %1 WHERE 住院号=?")
                                          .arg(logSet.join(QLatin1Char(','))),
                                      logValues + QVariantList{oldInpatientNo}))
      return false;
    // What is filed under the name and number is re-keyed only when they
    // changed: rewritten unchanged, every record document would be written again.
    if (rekey &&
        !db.exec(QStringLiteral("UPDATE 体温单 SET 检索=? WHERE 检索=?"), {newKey, oldKey}))
      return false;
    if (rekey && !db.exec(QStringLiteral("UPDATE 操作日志 SET ZYH=?,ZYID=?,HZXM=? WHERE ZYH=?"),
                          {v.inpatientNo, v.inpatientNo, v.name, oldInpatientNo}))
      return false;
    if (!WritePatientLogEntry(db, v.inpatientNo, v.name, LogKind::PatientEdited,
                              QStringLiteral("修改信息：") + v.name, department,
                              PatientSubject(id)))
      return false;
    if (rekey && !RekeyRecords(db, records, oldKey, oldInpatientNo, newKey, v.inpatientNo))
      return false;
    if (storedNow && (!ReadPatientRow(db, patients, id, storedNow) || storedNow->isEmpty()))
      return false;
    return true;
  });
  if (ok) return PatientInfoSaveResult::Saved;
  if (refused != PatientInfoSaveResult::Saved) return refused;
  return PatientInfoSaveResult::Failed;
}

QStringList ChangedPatientInfoFields(const PatientInfoValues& shown, const PatientInfoValues& v) {
  QStringList fields;
  for (const QString& column : wb::ChangedColumns(infoColumns(shown), infoColumns(v)))
    if (const QString field = fieldOfColumn(column); !fields.contains(field)) fields << field;
  return fields;
}

bool ReadPatientRow(wb::Database& db, const QString& table, qint64 id, QVariantMap* row) {
  row->clear();
  bool found = false;
  return db.readRows(QStringLiteral("select * from %1 where 编号=?").arg(table), {id},
                     [&](const wb::RowView& r) {
                       if (found) return;
                       found = true;
                       for (int i = 1; i <= r.columnCount(); ++i)
                         row->insert(r.columnName(i), r.value(i));
                     });
}

QString PatientIdentityText(const QString& name, const QString& bed, const QString& inpatientNo) {
  const QString b = wb::shownInLine(wb::trimBlanks(bed));
  return wb::shownInLine(name) + QStringLiteral("（") +
         (b.isEmpty() ? QString() : b + QStringLiteral("床，")) + QStringLiteral("住院号") +
         wb::shownInLine(inpatientNo) + QStringLiteral("）");
}

QString CurrentPatientIdentityText() {
  const AppState& s = app();
  // Nobody loaded: nobody named.
  if (s.patientName.isEmpty() && s.patientInpatientNo.isEmpty()) return {};
  return PatientIdentityText(s.patientName, s.patientBed, s.patientInpatientNo);
}

namespace {

QString notStoredText(const QString& field, const QString& why) {
  return QStringLiteral("“") + field + QStringLiteral("”") + why +
         QStringLiteral("\r\n\r\n    请检查后重新输入！");
}

}  // namespace

QString CheckPatientLineField(const QString& field, const QString& typed, bool required,
                              QString* clean, int mostBytes) {
  switch (wb::checkTypedLine(typed, required, mostBytes, clean)) {
    case wb::LineFault::None:
      return {};
    case wb::LineFault::Forbidden:
      return notStoredText(field, QStringLiteral("中有控制字符或看不见的字符，不能保存。"));
    case wb::LineFault::Empty:
      return notStoredText(field, QStringLiteral("不能为空。"));
    case wb::LineFault::TooLong:
      return notStoredText(field, QStringLiteral("最长 %1 个汉字或 %2 个字母、数字，不能保存。")
                                      .arg(mostBytes / 2)
                                      .arg(mostBytes));
  }
  return {};
}

QString CheckInpatientNumber(const QString& typed, QString* clean) {
  return CheckPatientLineField(QStringLiteral("住院号"), wb::asciiForms(typed), true, clean,
                               kMostIdentityBytes);
}

QString CheckAgeNumber(const QString& number, const QString& unit, QString* clean) {
  static const struct {
    const char* unit;
    qint64 most;
  } units[] = {{"岁", 150}, {"月", 1800}, {"天", 54750}, {"小时", 1314000}};
  const QString u = wb::trimBlanks(unit);
  for (const auto& known : units) {
    if (u != QString::fromUtf8(known.unit)) continue;
    qint64 n = 0;
    if (!wb::readWholeNumber(number, known.most, &n))
      return notStoredText(
          QStringLiteral("年龄"),
          QStringLiteral("须是 0 到 %1 之间的整数（单位：%2）。").arg(known.most).arg(u));
    *clean = QString::number(n) + u;
    return {};
  }
  return notStoredText(QStringLiteral("年龄"), QStringLiteral("的单位须是岁、月、天或小时。"));
}

QString CheckAgeText(const QString& age, QString* clean) {
  const QString a = wb::trimBlanks(age);
  for (const QString& unit :
       {QStringLiteral("小时"), QStringLiteral("岁"), QStringLiteral("月"), QStringLiteral("天")})
    if (a.endsWith(unit)) return CheckAgeNumber(a.chopped(unit.size()), unit, clean);
  return CheckAgeNumber(a, QString(), clean);
}

QString CheckBedNumber(const QString& typed, QString* clean) {
  const QString bed = wb::trimBlanks(typed);
  qint64 n = 0;
  if (bed.isEmpty()) {
    *clean = bed;
    return {};
  }
  if (!wb::readWholeNumber(bed, 99999, &n))
    return notStoredText(QStringLiteral("床号"), QStringLiteral("须是 0 到 99999 之间的整数。"));
  *clean = QString::number(n);
  return {};
}

namespace {

// The check of a single-line field of the form (see kInfoFields) over
// `value`, which then holds what is stored.
QString checkInfoField(const char* name, QString* value) {
  for (const InfoField& f : kInfoFields) {
    if (qstrcmp(f.field, name) != 0) continue;
    const QString field = u8(f.field);
    if (field == QStringLiteral("住院号")) return CheckInpatientNumber(*value, value);
    return CheckPatientLineField(field, *value, field == QStringLiteral("姓名"), value, f.most);
  }
  return {};
}

}  // namespace

QString CheckAdmissionInput(AdmissionValues* v) {
  // The sheet's fields as the form names them; the blood pressure is typed
  // in two boxes.
  for (const auto& [field, value] :
       {std::pair{"姓名", &v->name}, std::pair{"主管医生", &v->doctor},
        std::pair{"住院号", &v->inpatientNo}, std::pair{"性别", &v->sex},
        std::pair{"病室", &v->ward}, std::pair{"家庭住址", &v->address},
        std::pair{"诊断", &v->diagnosis}, std::pair{"主诉", &v->complaint},
        std::pair{"医疗证号", &v->medicalCardNo}, std::pair{"联系电话", &v->phone},
        std::pair{"职业", &v->occupation}, std::pair{"联系人", &v->contact},
        std::pair{"身份证号", &v->idCardNo}, std::pair{"患者关系", &v->relation},
        std::pair{"体温", &v->temperature}, std::pair{"脉搏", &v->pulse},
        std::pair{"呼吸", &v->respiration}, std::pair{"血压", &v->systolic},
        std::pair{"血压", &v->diastolic}})
    if (QString refusal = checkInfoField(field, value); !refusal.isEmpty()) return refusal;
  QString age;
  if (QString refusal = CheckAgeNumber(v->ageNumber, v->ageUnit, &age); !refusal.isEmpty())
    return refusal;
  // The number and its unit as the age column stores them together.
  v->ageNumber = age.left(age.size() - wb::trimBlanks(v->ageUnit).size());
  v->ageUnit = wb::trimBlanks(v->ageUnit);
  return CheckBedNumber(v->bed, &v->bed);
}

QString CheckPatientInfoInput(const PatientInfoValues& shown, PatientInfoValues* v) {
  // Only what the user changed: a field nobody touched is stored as it is.
  for (const InfoField& f : kInfoFields)
    if (f.value && f.most > 0 && v->*f.value != shown.*f.value)
      if (QString refusal = checkInfoField(f.field, &(v->*f.value)); !refusal.isEmpty())
        return refusal;
  if (v->age != shown.age)
    if (QString refusal = CheckAgeText(v->age, &v->age); !refusal.isEmpty()) return refusal;
  if (v->bed != shown.bed)
    if (QString refusal = CheckBedNumber(v->bed, &v->bed); !refusal.isEmpty()) return refusal;
  return {};
}
