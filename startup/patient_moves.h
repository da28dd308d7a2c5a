#pragma once
// The data side of moving a patient between the three states, deleting a
// patient, transferring one to another department, and backup and restore of
// the main database. Each write is one transaction: it happens whole or not at all.

#include <QDateTime>
#include <QString>

#include <optional>

namespace wb {
class Database;
}

// The patient being moved: its row and the key of its record rows.
struct MovingPatient {
  qint64 id = 0;
  QString name;
  QString inpatientNo;
  QString key() const { return name + inpatientNo; }
};

// What a discharge adds: the date, and the total cost when one was given.
struct DischargeDetails {
  QDateTime when;
  QString cost;  // empty keeps 费用 as it is; else as CheckDischargeCost reads it
};

// The largest total cost a discharge takes.
constexpr double kMostDischargeCost = 999999999.99;

// Checks the total cost typed for a discharge: empty (费用 stays as it is) or
// an amount from 0 to kMostDischargeCost with at most two decimals, read by
// the one number reader (full-width digits, thousands grouped, blanks around).
// The refusal to show, naming the field, or an empty text with the amount in
// `cost` (std::nullopt when nothing was typed).
QString CheckDischargeCost(const QString& typed, std::optional<double>* cost);

// Moves the patient row and every record row from `from` to `to`, keeping
// their 编号, and writes the log row. A discharge (to 出院) needs `discharge`,
// not earlier than the admission, with a cost CheckDischargeCost takes (stored
// as a number); a return from 出院 clears the discharge date.
bool MovePatientRows(wb::Database& db, const QString& from, const QString& to,
                     const MovingPatient& patient, const DischargeDetails* discharge,
                     const QString& department);

// When the patient row `id` of `status` was admitted (日期部分, else the
// readable form of 入院日期); an invalid QDateTime when neither can be read.
QDateTime AdmissionTime(wb::Database& db, const QString& status, qint64 id);

// Whether a discharge at `when` would end the stay before `admitted` began,
// to the minute (the discharge is given to the minute).
bool DischargeBeforeAdmission(const QDateTime& when, const QDateTime& admitted);

// Deletes the patient row and its record rows with the log row; 体温单 stays.
bool DeletePatientRows(wb::Database& db, const QString& status, const MovingPatient& patient,
                       const QString& department);

// Hands the in-hospital patient row `patient` (its 编号 and key) to `doctor`
// of `toDepartment`. False, with nothing changed, unless exactly that row
// changed. The log row is written after, as a record of what was done.
bool TransferPatientRow(wb::Database& db, const MovingPatient& patient, const QString& toDepartment,
                        const QString& doctor, const QString& fromDepartment);
