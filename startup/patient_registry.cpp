#include "startup/patient_registry.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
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
      QStringLiteral("select 姓名,性别,年龄,诊断,床号,住院号,编号 from %1 where 科室=?").arg(table);
  QVariantList values{department};
  const QString k = upperAscii(wb::trimBlanks(searchText));
  if (search == PatientSearch::NameInitials) {
    // Rows stored before empty initials were kept as '' hold NULL: same as ''.
    sql += QStringLiteral(" and ifnull(姓名检索,'') like ? escape '\\'");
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
  wb::Query q = db.query(sql, values);
  if (!q.ok()) return rows;
  while (q.next()) {
    rows.push_back({q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6),
                    q.value(7).toLongLong()});
  }
  if (capped) std::reverse(rows.begin(), rows.end());
  if (ok) *ok = true;
  return rows;
}

int PatientAgeNumber(const QString& age) {
  if (age.endsWith(QStringLiteral("岁"))) return wb::toInt(age);
  return 1;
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
  if (shownField == QStringLiteral("诊断")) return row.diagnosis;
  return PatientBedText(row.bed) + row.name;
}

int CountInpatientNo(wb::Database& db, const QString& inpatientNo, const QString& exceptStatus,
                     qint64 exceptId) {
  const QVariant n = db.scalar(
      QStringLiteral(
          "select count(1) from 病人查询 where 住院号=? collate nocase and not (ZT=? and 编号=?)"),
      {inpatientNo, exceptStatus.isNull() ? QString("") : exceptStatus, exceptId});
  return n.isValid() ? n.toInt() : -1;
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
  const int sameKey =
      sameNumber == 0 ? CountPatientKey(db, name + inpatientNo, exceptStatus, exceptId) : 0;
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
          QStringLiteral("登记患者") + v.name + QStringLiteral(",添加住院志"), QStringLiteral(""));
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

PatientInfoSaveResult SavePatientInfoValues(wb::Database& db, const QString& status, qint64 id,
                                            const QString& oldName, const QString& oldInpatientNo,
                                            const PatientInfoValues& v, const QString& department) {
  const QString patients = PatientStatus::patientTable(status);
  const QString records = PatientStatus::recordTable(status);
  if (!db.isOpen()) return PatientInfoSaveResult::NotOpen;
  if (patients.isEmpty() || id <= 0) return PatientInfoSaveResult::NotFound;
  // Name and number are what every table finds the patient by.
  if (wb::trimBlanks(v.name).isEmpty() || wb::trimBlanks(v.inpatientNo).isEmpty())
    return PatientInfoSaveResult::MissingFields;
  const QString oldKey = oldName + oldInpatientNo;
  const QString newKey = v.name + v.inpatientNo;
  QStringList columns{
      QStringLiteral("姓名"),     QStringLiteral("姓名检索"), QStringLiteral("主管医生"),
      QStringLiteral("年龄"),     QStringLiteral("病室"),     QStringLiteral("医疗证号"),
      QStringLiteral("住院号"),   QStringLiteral("住址"),     QStringLiteral("诊断"),
      QStringLiteral("主诉"),     QStringLiteral("性别"),     QStringLiteral("床号"),
      QStringLiteral("科室"),     QStringLiteral("体温"),     QStringLiteral("脉搏"),
      QStringLiteral("呼吸"),     QStringLiteral("血压"),     QStringLiteral("联系电话"),
      QStringLiteral("身份证号"), QStringLiteral("职业"),     QStringLiteral("联系人"),
      QStringLiteral("患者关系")};
  QVariantList values{v.name,          wb::MakePinyinInitials(v.name),
                      v.doctor,        v.age,
                      v.ward,          v.medicalCardNo,
                      v.inpatientNo,   v.address,
                      v.diagnosis,     v.complaint,
                      v.sex,           v.bed,
                      department,      v.temperature,
                      v.pulse,         v.respiration,
                      v.bloodPressure, v.phone,
                      v.idCardNo,      v.occupation,
                      v.contact,       v.relation};
  // A date the user did not change keeps its stored text: a stored form that
  // cannot be read must not come back as another date.
  if (v.admitted) {
    columns << QStringLiteral("入院日期") << QStringLiteral("日期部分") << QStringLiteral("月部分");
    values << wb::platformDateText(*v.admitted) << wb::isoDateTime(*v.admitted)
           << monthPart(*v.admitted);
  }
  if (v.born) {
    // A birth date left blank stays blank rather than becoming "100年1月1日".
    columns << QStringLiteral("出生日期");
    values << (wb::isEmptyDate(*v.born) ? QString(QLatin1String(""))
                                        : wb::platformDateText(*v.born));
  }
  bool rowGone = false;
  PatientInfoSaveResult refused = PatientInfoSaveResult::Saved;
  const bool ok = db.transaction([&] {
    if (const auto refusal = RefusalOf<PatientInfoSaveResult>(
            CheckNumberAndKey(db, v.name, v.inpatientNo, status, id))) {
      refused = *refusal;
      return false;
    }
    int changed = 0;
    if (!db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %3")
                     .arg(patients, columns.join(QStringLiteral("=?,")), PatientStatus::PatientRow),
                 values + QVariantList{id, oldKey}, &changed))
      return false;
    if (changed != 1) {
      rowGone = true;
      return false;
    }
    QString logSql = QStringLiteral(
        "UPDATE 住院日志 SET 姓名=?,主管医生=?,年龄=?,住院号=?,住址=?,入院诊断=?,性别=?,联系电话=?,"
        "职业=?");
    QVariantList logValues{v.name,      v.doctor, v.age,   v.inpatientNo, v.address,
                           v.diagnosis, v.sex,    v.phone, v.occupation};
    if (v.admitted) {
      logSql += QStringLiteral(",就诊日期=?");
      logValues << wb::isoDateTime(*v.admitted);
    }
    if (!db.exec(logSql + QStringLiteral(" WHERE 住院号=?"),
                 logValues + QVariantList{oldInpatientNo}))
      return false;
    // What is filed under the name and number is re-keyed only when they
    // changed: rewritten unchanged, every record document would be written again.
    const bool rekey = v.name != oldName || v.inpatientNo != oldInpatientNo;
    if (rekey &&
        !db.exec(QStringLiteral("UPDATE 体温单 SET 检索=? WHERE 检索=?"), {newKey, oldKey}))
      return false;
    if (rekey && !db.exec(QStringLiteral("UPDATE 操作日志 SET ZYH=?,ZYID=?,HZXM=? WHERE ZYH=?"),
                          {v.inpatientNo, v.inpatientNo, v.name, oldInpatientNo}))
      return false;
    if (!WritePatientLogEntry(db, v.inpatientNo, v.name, LogKind::PatientEdited,
                              QStringLiteral("修改信息：") + v.name, department))
      return false;
    if (!rekey) return true;

    // Collect the record rows first, then rewrite them: never update the table
    // that is still being read.
    struct Rec {
      qint64 id;
      QString count, title;
    };
    QVector<Rec> recs;
    {
      wb::Query q =
          db.query(QStringLiteral("select 编号,病历次数,标题 from %1 where 检索=? order by 编号")
                       .arg(records),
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
        title = v.inpatientNo + title.mid(oldInpatientNo.size());
      int changed = 0;
      if (!db.exec(QStringLiteral("UPDATE %1 SET 检索=?,病历次数=?,标题=? where 编号=? and 检索=?")
                       .arg(records),
                   {newKey, newKey + suffix, title, r.id, oldKey}, &changed) ||
          changed != 1)
        return false;
    }
    return true;
  });
  if (ok) return PatientInfoSaveResult::Saved;
  if (refused != PatientInfoSaveResult::Saved) return refused;
  return rowGone ? PatientInfoSaveResult::NotFound : PatientInfoSaveResult::Failed;
}
