#pragma once
// Where a patient, and a record of theirs, lies now. Several computers work on
// one ward's file: while a window holds a patient, another computer may move
// them to another state (the rows go to that state's tables, keeping their
// 编号), edit their name or number (their key changes, and so do the records
// filed under it), or transfer them to another department. A save that no
// longer finds its row where the window found it asks here, and writes where
// the row is now, but only into a row that is this patient's. The data side:
// no window, no message shown.

#include <QString>
#include <QVariant>

namespace wb {
class Database;
}

// The patient as a window found them.
struct KnownPatient {
  QString status;  // 在院, 待结 or 出院: the tables the window read
  qint64 id = 0;   // 编号, kept through every move
  QString name, inpatientNo;
  QString admitted;  // 入院日期 as read
  QString department, bed;
  QString born;  // 出生日期 as read: with the admission, tells a new name and number from another
                 // patient
  QString key() const { return name + inpatientNo; }
};

// The current patient's fields, as the record view and the information form
// loaded them.
KnownPatient CurrentKnownPatient();

struct PatientNow {
  enum State {
    Unread,  // the database refused the read
    Gone,    // no row of any state is this patient any more
    Found,
  };
  State state = Unread;
  KnownPatient row;  // where and as the patient is stored now
};

// Finds the patient by 编号 in the tables of all three states (a move keeps
// it). Within one file a 编号 is never given twice (one sequence that never
// goes back), so a patient deleted and admitted again has another one: the
// one this window knew finds them gone. Only a file replaced behind the
// program (a restored copy) can hold another patient at the number, so the row
// must also show it is theirs (SamePatientAtNumber).
PatientNow FindPatientNow(wb::Database& db, const KnownPatient& known);

// Whether `row`, stored at the patient's 编号, is still the patient `known`:
// it keeps their 住院号 (a number is given to one patient: their name was
// corrected), or two of their name, their admission (入院日期) and their birth
// date (出生日期): their number, or their name and number in one edit, were
// corrected. An empty value shows nothing: two empty numbers, or a name alone,
// are no patient's identity.
bool SamePatientAtNumber(const KnownPatient& known, const KnownPatient& row);

// Whether two department names name one department, as the database compares them.
bool SameDepartment(const QString& a, const QString& b);

// Whether anything that names the patient's rows changed: their state, key or
// department.
bool PatientMoved(const KnownPatient& known, const KnownPatient& now);

// What became of the patient, named as the questions name them, for the notice
// after a save that followed them ("张三（1床，住院号100）已转为待结"); empty
// when nothing did.
QString PatientMovedText(const KnownPatient& known, const KnownPatient& now);

// The kind (标题) that a record of the patient found as `known` has now that
// they are stored as `now`: a new 住院号 is the start of the title of every
// record of the patient, so the kind follows it.
QVariant RecordKindNow(const KnownPatient& known, const KnownPatient& now, const QVariant& kind);

// A record of the patient where it lies now: the record table of the patient's
// state, its 编号, and the kind (标题) it has there.
struct RecordNow {
  enum State { Unread, PatientGone, RecordGone, Found };
  State state = Unread;
  KnownPatient patient;
  QString table;
  QVariant kind;
};
RecordNow FindRecordNow(wb::Database& db, const KnownPatient& known, qint64 id,
                        const QVariant& kind);
