#include "startup/patient_moves.h"

#include <QStringList>

#include <cmath>

#include "platform/db/database.h"
#include "platform/text/text.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"

namespace {

struct MoveLog {
  QString kind, text;
};

MoveLog logFor(const QString& to, const QString& name) {
  if (to == PatientStatus::AwaitingSettlement)
    return {LogKind::PatientAwaitingSettlement,
            QStringLiteral("待结账患者：") + name + QStringLiteral(" ")};
  if (to == PatientStatus::Discharged)
    return {LogKind::PatientDischarged, QStringLiteral("出院患者：") + name + QStringLiteral(" ")};
  return {LogKind::PatientReturned, QStringLiteral("返院患者：") + name + QStringLiteral(" ")};
}

}  // namespace

QString CheckDischargeCost(const QString& typed, std::optional<double>* cost) {
  cost->reset();
  if (wb::trimBlanks(typed).isEmpty()) return {};
  double value = 0;
  // Money has whole cents: a third decimal is a typing slip, not a price.
  if (!wb::readPlainNumber(typed, &value) || !(value >= 0 && value <= kMostDischargeCost) ||
      std::abs(value * 100 - std::round(value * 100)) > 1e-6)
    return QStringLiteral(
        "“总费用”须是 0 到 999999999.99 之间的金额，最多两位小数。\r\n\r\n    "
        "请检查后重新输入！");
  *cost = value;
  return {};
}

bool MovePatientRows(wb::Database& db, const QString& from, const QString& to,
                     const MovingPatient& patient, const DischargeDetails* discharge,
                     const QString& department) {
  const QString fromPatients = PatientStatus::patientTable(from);
  const QString toPatients = PatientStatus::patientTable(to);
  const QString fromRecords = PatientStatus::recordTable(from);
  const QString toRecords = PatientStatus::recordTable(to);
  if (fromPatients.isEmpty() || toPatients.isEmpty() || from == to || patient.id <= 0) return false;
  const bool discharging = to == PatientStatus::Discharged;
  if (discharging && (!discharge || !discharge->when.isValid())) return false;
  // 费用 is a number: a cost that does not read as one is never stored as text.
  std::optional<double> cost;
  if (discharging && !CheckDischargeCost(discharge->cost, &cost).isEmpty()) return false;
  // A stay never ends before it began (the statistics count its days).
  if (discharging) {
    const QDateTime admitted = AdmissionTime(db, from, patient.id);
    if (admitted.isValid() && DischargeBeforeAdmission(discharge->when, admitted)) return false;
  }

  const MoveLog log = logFor(to, patient.name);
  const wb::Database::LargeWrite large(db);
  return db.transaction([&] {
    int changed = 0;
    // The row must still be this patient's: its records move by the key.
    if (!db.exec(QStringLiteral("insert into %1 select * from %2 where %3")
                     .arg(toPatients, fromPatients, PatientStatus::PatientRow),
                 {patient.id, patient.key()}, &changed) ||
        changed != 1)
      return false;
    if (discharging) {
      if (!db.exec(QStringLiteral("update 出院病人 set 出院日期=? where 编号=?"),
                   {wb::isoDateTime(discharge->when), patient.id}))
        return false;
      if (cost &&
          !db.exec(QStringLiteral("update 出院病人 set 费用=? where 编号=?"), {*cost, patient.id}))
        return false;
    } else if (!db.exec(QStringLiteral("update %1 set 出院日期=NULL where 编号=?").arg(toPatients),
                        {patient.id})) {
      // Back in hospital: an undone discharge must not count as one.
      return false;
    }
    return db.exec(QStringLiteral("insert into %1 select * from %2 where 检索=?")
                       .arg(toRecords, fromRecords),
                   {patient.key()}) &&
           db.exec(QStringLiteral("delete from %1 where %2")
                       .arg(fromPatients, PatientStatus::PatientRow),
                   {patient.id, patient.key()}, &changed) &&
           changed == 1 &&
           db.exec(QStringLiteral("delete from %1 where 检索=?").arg(fromRecords),
                   {patient.key()}) &&
           WritePatientLogEntry(db, patient.inpatientNo, patient.name, log.kind, log.text,
                                department, PatientSubject(patient.id));
  });
}

QDateTime AdmissionTime(wb::Database& db, const QString& status, qint64 id) {
  const QString table = PatientStatus::patientTable(status);
  if (table.isEmpty()) return {};
  wb::Query q =
      db.query(QStringLiteral("select 日期部分, 入院日期 from %1 where 编号=?").arg(table), {id});
  if (!q.next()) return {};
  for (const char* column : {"日期部分", "入院日期"}) {
    const QDateTime t = wb::ToDateTime(q.text(QString::fromUtf8(column)));
    if (t.isValid() && !wb::isEmptyDate(t)) return t;
  }
  return {};
}

bool DischargeBeforeAdmission(const QDateTime& when, const QDateTime& admitted) {
  auto minute = [](const QDateTime& t) {
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
  };
  return minute(when) < minute(admitted);
}

bool DeletePatientRows(wb::Database& db, const QString& status, const MovingPatient& patient,
                       const QString& department) {
  const QString patients = PatientStatus::patientTable(status);
  const QString records = PatientStatus::recordTable(status);
  if (patients.isEmpty() || patient.id <= 0) return false;
  return db.transaction([&] {
    int changed = 0;
    return WritePatientLogEntry(db, patient.inpatientNo, patient.name, LogKind::PatientDeleted,
                                QStringLiteral("删除患者：") + patient.name, department,
                                PatientSubject(patient.id)) &&
           db.exec(
               QStringLiteral("delete from %1 where %2").arg(patients, PatientStatus::PatientRow),
               {patient.id, patient.key()}, &changed) &&
           changed == 1 &&
           db.exec(QStringLiteral("delete from %1 where 检索=?").arg(records), {patient.key()});
  });
}

bool TransferPatientRow(wb::Database& db, const MovingPatient& patient, const QString& toDepartment,
                        const QString& doctor, const QString& fromDepartment) {
  // The hand-over and its log entry are one commit, so that no stop of the
  // program between the two leaves a transfer nobody logged; the entry stays
  // best effort and never undoes the transfer.
  if (patient.id <= 0) return false;
  return db.transaction([&] {
    // The loaded patient's row, by its 编号 and key: never every patient who
    // shares the number, nor a row that changed hands.
    int changed = 0;
    if (!db.exec(QStringLiteral("UPDATE 在院病人 SET 主管医生=?,科室=? WHERE %1")
                     .arg(PatientStatus::PatientRow),
                 {doctor, toDepartment, patient.id, patient.key()}, &changed) ||
        changed != 1)
      return false;
    db.optional([&] {
      return WritePatientLogEntry(
          db, patient.inpatientNo, patient.name, LogKind::PatientTransferred,
          QStringLiteral("患者转科：") + fromDepartment + QStringLiteral("→") + toDepartment,
          fromDepartment, PatientSubject(patient.id));
    });
    return true;
  });
}
