#pragma once
// The data side of the patient registry: list rows, their text and picture,
// the admission insert and the re-keying of an information edit. The windows
// collect values from their units and call these.

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

namespace wb {
class Database;
}

// The seven columns every patient list and search reads.
struct PatientListRow {
  QString name, sex, age, diagnosis, bed, inpatientNo;
  qint64 id = 0;
};

// The discharged list stops after this many rows (it grows without end).
constexpr int kDischargedListCap = 201;

enum class PatientSearch { None, NameInitials, Diagnosis };

// Reads the patients of one state of the department: all of them, or only
// `doctor`'s when it is not null; optionally filtered by a search. The
// discharged list holds the newest kDischargedListCap rows, oldest first.
QVector<PatientListRow> QueryPatientList(wb::Database& db, const QString& status,
                                         const QString& department, const QString& doctor,
                                         PatientSearch search = PatientSearch::None,
                                         const QString& searchText = QString(), bool* ok = nullptr);

// The number the age starts with when it is given in 岁, else 1.
int PatientAgeNumber(const QString& age);
// Picture index by sex and age: 女 0/2/4, others 1/3/5 (adult, old, child).
int PatientPictureIndex(const QString& sex, const QString& age);
// The bed text: trimmed 床号 + "床", padded with blanks to 5 GBK bytes.
QString PatientBedText(const QString& bed);
// The list item's text for the shown field ("姓名" or "诊断").
QString PatientItemText(const PatientListRow& row, const QString& shownField);

// The values an admission writes into 在院病人.
struct AdmissionValues {
  QString name, doctor, ageNumber, ageUnit, inpatientNo, address, diagnosis, sex;
  QDateTime admitted;
  QDateTime born;
  QString bed, ward, complaint, medicalCardNo, occupation, phone, idCardNo, contact, relation;
  QString temperature, pulse, respiration, systolic, diastolic;
};

// Counts patients in any state that hold `inpatientNo`, leaving out the row
// `exceptId` of `exceptStatus` (the patient being edited). -1 when the query fails.
int CountInpatientNo(wb::Database& db, const QString& inpatientNo,
                     const QString& exceptStatus = QString(), qint64 exceptId = 0);

// Counts patients in any state whose PatientKey (姓名 followed by 住院号) is
// `key`, leaving out the row `exceptId` of `exceptStatus`. Records and chart
// rows are filed under that key, so two patients must never share it.
int CountPatientKey(wb::Database& db, const QString& key, const QString& exceptStatus = QString(),
                    qint64 exceptId = 0);

// What the user is told when an admission or an information edit is refused
// for a number already given, or for a name and number another patient has.
QString DuplicateInpatientNoText();
QString SharedPatientKeyText();

enum class AdmissionResult {
  Admitted,
  DuplicateInpatientNo,
  SharedKey,
  NotRead,  // the checks could not read the database
  Failed    // the database refused the write
};

// Inserts the admitted patient into 在院病人, with its log entry, and gives its
// 编号 in `id`. The number and the key are checked inside the write's own
// transaction, so another computer cannot store them between check and insert.
AdmissionResult InsertAdmittedPatient(wb::Database& db, const AdmissionValues& v,
                                      const QString& department, qint64* id = nullptr);

// The birth date that the age implies, counted back from the admission.
// Units 岁, 月, 天, 小时; any other unit gives an invalid QDateTime (no change).
QDateTime BirthDateFromAge(const QDateTime& admitted, const QString& age, const QString& unit);

// The edited general information of the current patient. A date left empty
// (std::nullopt) was not changed: its stored text stays as it is, even when
// it cannot be read as a date.
struct PatientInfoValues {
  QString name, doctor, age, ward, medicalCardNo, inpatientNo, address, diagnosis, complaint, sex;
  std::optional<QDateTime> admitted, born;
  QString bed, temperature, pulse, respiration, bloodPressure, phone, idCardNo, occupation, contact,
      relation;
};

enum class PatientInfoSaveResult {
  Saved,
  NotOpen,
  DuplicateInpatientNo,
  SharedKey,
  MissingFields,
  NotFound,  // the row is gone (moved, deleted, restored away)
  NotRead,   // the checks before the write could not read the database
  Failed     // the database refused the write
};

// Writes the edit and re-keys every table that holds the patient's key, all in
// one transaction (nothing changes when any step fails).
PatientInfoSaveResult SavePatientInfoValues(wb::Database& db, const QString& status, qint64 id,
                                            const QString& oldName, const QString& oldInpatientNo,
                                            const PatientInfoValues& v, const QString& department);
