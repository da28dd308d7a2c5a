#pragma once
// The data side of the patient registry: list rows, their text and picture,
// the admission insert and the re-keying of an information edit. The windows
// collect values from their units and call these.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <optional>

#include "records/replace_question.h"

namespace wb {
class Database;
}

// The columns every patient list and search reads.
struct PatientListRow {
  QString name, sex, age, diagnosis, bed, inpatientNo;
  qint64 id = 0;
  // 入院日期 and 出生日期: with the name, or with each other, they tell the
  // patient after a new number (SamePatientAtNumber).
  QString admitted, born;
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

// A 住院号 in the form two numbers are compared in: full-width characters in
// their ASCII forms, without blanks and invisible characters at its ends
// (case aside, as the column compares).
QString InpatientNoComparisonForm(const QString& inpatientNo);

// Counts patients in any state that hold `inpatientNo` (in the form above), leaving out the row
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

// What the general information showed: the patient row as it was stored when
// the form was filled (every column as read), and what the form showed then.
struct ShownPatientInfo {
  QVariantMap stored;
  PatientInfoValues form;
};

// Fields this user changed that someone else stored other values in since the
// form showed them.
struct PatientInfoConflict {
  QStringList fields;             // as the form names them (床号, 诊断, …)
  QVariantMap stored;             // their columns as stored now
  QVector<ReplacedValue> values;  // a field each: what is stored now, what this user typed
};

enum class PatientInfoSaveResult {
  Saved,
  NotOpen,
  DuplicateInpatientNo,
  SharedKey,
  MissingFields,
  NotFound,         // the row is gone (moved, deleted, restored away, renamed by another)
  ChangedByOthers,  // see the conflict: nothing was written
  NotRead,          // the checks before the write could not read the database
  Failed            // the database refused the write
};

// Writes the edit and re-keys every table that holds the patient's key, all in
// one transaction (nothing changes when any step fails). With `shown`, only the
// fields the user changed from what the form showed are written, and only
// while each still holds, inside the transaction, what was stored when shown;
// otherwise nothing is written and `conflict` says what is stored now. Fields
// only someone else changed keep what they stored. Without `shown` (a caller
// that showed nothing), every field of `v` is written. `storedNow` gets the
// row as the save left it.
PatientInfoSaveResult SavePatientInfoValues(wb::Database& db, const QString& status, qint64 id,
                                            const QString& oldName, const QString& oldInpatientNo,
                                            const PatientInfoValues& v, const QString& department,
                                            const ShownPatientInfo* shown = nullptr,
                                            PatientInfoConflict* conflict = nullptr,
                                            QVariantMap* storedNow = nullptr);

// The fields (as the form names them) that `v` changed from what was `shown`.
QStringList ChangedPatientInfoFields(const PatientInfoValues& shown, const PatientInfoValues& v);

// Reads the patient row `id` of `table` whole, column by column, into `row`
// (left empty when there is no such row). False when the read failed.
bool ReadPatientRow(wb::Database& db, const QString& table, qint64 id, QVariantMap* row);

// The patient as a question or a notice names them, so that two patients of
// one name are told apart: 张三（5床，住院号1001）.
QString PatientIdentityText(const QString& name, const QString& bed, const QString& inpatientNo);
// The current patient so named: every question and notice about them says it.
QString CurrentPatientIdentityText();

// Checks of what is typed where a patient is admitted or edited. Each gives the
// refusal to show, naming the field, or an empty text when the value may be
// stored; `clean` then gets the value as it is stored.
//   A single-line field (a name, the in-patient number, the address, the
//   diagnosis, a telephone number...): trimmed of every blank and invisible
//   character at its ends, and holding no control, direction-changing or
//   invisible character; `required` refuses it empty. Beyond `mostBytes` GBK
//   bytes (when not 0) it is refused as well.
QString CheckPatientLineField(const QString& field, const QString& typed, bool required,
                              QString* clean, int mostBytes = 0);
// The most a field may take, in GBK bytes, by what a ward writes there: a
// name or number is refused past kMostIdentityBytes, a short word (the ward
// room, sex, occupation, relation, each vital sign) past kMostShortFieldBytes,
// and the address, diagnosis and complaint past kMostTextFieldBytes. What is
// longer is a paste gone wrong, and it would not fit the list row, the
// information panel and the page header that show the patient.
//   A patient's name, in-patient number, contact, doctor (an account's name),
//   insurance-card, identity-card and telephone numbers: 20 Chinese characters
//   or 40 letters. A Chinese name takes 2 to 4 characters, a transcribed
//   minority or foreign name up to some 15.
constexpr int kMostIdentityBytes = 40;
constexpr int kMostShortFieldBytes = 20;
constexpr int kMostTextFieldBytes = 200;
//   The in-patient number: as a name, in its ASCII form (a full-width "ＺＸ９００１"
//   is ZX9001), the form it is stored and compared in.
QString CheckInpatientNumber(const QString& typed, QString* clean);
//   The age: a whole number for its unit, at most 150 岁, 1800 月, 54750 天
//   or 1314000 小时 (150 years in each); full-width digits read as digits.
QString CheckAgeNumber(const QString& number, const QString& unit, QString* clean);
//   The age as one text, number and unit together ("45岁", "3月").
QString CheckAgeText(const QString& age, QString* clean);
//   The bed: empty, or a whole number from 0 to 99999.
QString CheckBedNumber(const QString& typed, QString* clean);

// The checks above over an admission: every single-line field (each with the
// most its kind takes), the age and the bed. The refusal of the first field
// that may not be stored as typed, or
// an empty text; `v` then holds the values as they are stored.
QString CheckAdmissionInput(AdmissionValues* v);
// The same over an information edit, for the fields changed from `shown`
// (a field nobody touched is stored as it is, whatever an older file holds).
QString CheckPatientInfoInput(const PatientInfoValues& shown, PatientInfoValues* v);
