/*
 * Tells where a patient the window knew lies now, and whether a record of theirs still exists.
 * CurrentKnownPatient takes the patient from the window's state. FindPatientNow looks up their 编号
 * in each state's table and keeps the row only if SamePatientAtNumber accepts it. FindRecordNow
 * builds on that to find the record by number, key and title, using RecordKindNow to carry a
 * changed 住院号 into the title. PatientMoved and PatientMovedText compare the known patient with the
 * row found.
 */
#include "startup/patient_whereabouts.h"

#include "platform/db/database.h"
#include "startup/app_state.h"
#include "startup/patient_registry.h"
#include "startup/patient_selection.h"

KnownPatient CurrentKnownPatient() {
  const AppState& s = app();
  KnownPatient p;
  p.status = s.patientStatus;
  // With no patient loaded this is 0, which FindPatientNow reports as Gone without reading.
  p.id = LoadedPatientId();
  p.name = s.patientName;
  p.inpatientNo = s.patientInpatientNo;
  p.admitted = s.patientAdmissionDate;
  p.department = s.patientDepartment;
  p.bed = s.patientBed;
  p.born = s.patientBirthDate;
  return p;
}

PatientNow FindPatientNow(wb::Database& db, const KnownPatient& known) {
  PatientNow now;
  if (known.id <= 0) {
    now.state = PatientNow::Gone;
    return now;
  }
  // The state the window knew first: that is where the patient mostly still is.
  QStringList states{known.status};
  // Duplicates are skipped, so known status 待结 is searched as 待结, 在院, 出院.
  for (const QString& s :
       {PatientStatus::InHospital, PatientStatus::AwaitingSettlement, PatientStatus::Discharged})
    if (!states.contains(s)) states << s;
  for (const QString& status : states) {
    const QString table = PatientStatus::patientTable(status);
    if (table.isEmpty()) continue;
    bool found = false;
    KnownPatient row;
    const bool read = db.readRows(
        QStringLiteral("select 姓名,住院号,入院日期,科室,床号,出生日期 from %1 where 编号=?")
            .arg(table),
        {known.id}, [&](const wb::RowView& r) {
          found = true;
          // Columns are read from 1 in the select's order; status and 编号 come from the search, not
          // from the row.
          row = {status,    known.id,  r.text(1), r.text(2),
                 r.text(3), r.text(4), r.text(5), r.text(6)};
        });
    // A failed read returns Unread at once: later tables are not tried, so a refused read is never
    // taken for Gone.
    if (!read) return now;
    if (!found) continue;
    // One 编号 stands in one table at a time (the three share one sequence).
    const bool same = SamePatientAtNumber(known, row);
    // The first table holding the number decides. A row that is not this patient gives Gone, and
    // its row is left empty.
    now.state = same ? PatientNow::Found : PatientNow::Gone;
    if (same) now.row = row;
    return now;
  }
  now.state = PatientNow::Gone;
  return now;
}

bool SamePatientAtNumber(const KnownPatient& known, const KnownPatient& row) {
  auto kept = [](const QString& before, const QString& now) {
    return !before.isEmpty() && before == now;
  };
  if (kept(known.inpatientNo, row.inpatientNo)) return true;
  // Without a matching number, two of name, admission and birth date must match: name and birth
  // date alone give 2 and pass; name alone gives 1 and fails.
  return int(kept(known.name, row.name)) + int(kept(known.admitted, row.admitted)) +
             int(kept(known.born, row.born)) >=
         2;
}

bool SameDepartment(const QString& a, const QString& b) {
  // As the department column compares (NOCASE).
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool PatientMoved(const KnownPatient& known, const KnownPatient& now) {
  // The key is name plus 住院号. The bed is not compared, so a new bed alone is no move.
  return known.status != now.status || known.key() != now.key() ||
         !SameDepartment(known.department, now.department);
}

QString PatientMovedText(const KnownPatient& known, const KnownPatient& now) {
  QStringList what;
  // A state other than discharged or in-hospital is named by its own status text after "已转为".
  if (now.status != known.status) {
    if (now.status == PatientStatus::Discharged) what << QStringLiteral("已出院");
    else if (now.status == PatientStatus::InHospital) what << QStringLiteral("已回到在院");
    else what << QStringLiteral("已转为") + now.status;
  }
  if (!SameDepartment(now.department, known.department))
    what << QStringLiteral("已转到") + now.department;
  if (now.name != known.name) what << QStringLiteral("姓名已改为") + now.name;
  if (now.inpatientNo != known.inpatientNo)
    what << QStringLiteral("住院号已改为") + now.inpatientNo;
  if (what.isEmpty()) return {};
  // The prefix names the patient as the window knew them, before the changes listed after it.
  return PatientIdentityText(known.name, known.bed, known.inpatientNo) +
         what.join(QStringLiteral("，"));
}

QVariant RecordKindNow(const KnownPatient& known, const KnownPatient& now, const QVariant& kind) {
  // A new number is written at the start of the title, as the information
  // edit re-keys it.
  const QString title = kind.toString();
  if (kind.isNull() || known.inpatientNo == now.inpatientNo || known.inpatientNo.isEmpty() ||
      !title.startsWith(known.inpatientNo))
    return kind;
  // Known 100, now 200, title "100病程记录": the first three characters are replaced, giving
  // "200病程记录".
  return now.inpatientNo + title.mid(known.inpatientNo.size());
}

RecordNow FindRecordNow(wb::Database& db, const KnownPatient& known, qint64 id,
                        const QVariant& kind) {
  RecordNow now;
  const PatientNow patient = FindPatientNow(db, known);
  if (patient.state == PatientNow::Unread) return now;
  if (patient.state == PatientNow::Gone) {
    now.state = RecordNow::PatientGone;
    return now;
  }
  now.patient = patient.row;
  now.table = PatientStatus::recordTable(patient.row.status);
  now.kind = RecordKindNow(known, patient.row, kind);
  const QVariant n =
      db.scalar(QStringLiteral("select count(*) from %1 where 编号=? and 检索=? and 标题 IS ?")
                    .arg(now.table),
                {id, patient.row.key(), now.kind});
  // An invalid count leaves the state Unread, while patient, table and kind are already filled.
  if (!n.isValid()) return now;
  // Only exactly one match is Found; none or several both count as RecordGone.
  now.state = n.toInt() == 1 ? RecordNow::Found : RecordNow::RecordGone;
  return now;
}
