#pragma once
// The data side of a settings grid's save. Several computers keep one ward's
// settings: a grid writes back only the rows and columns its user changed,
// added or deleted, and never silently over what someone else stored since
// the grid was filled.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <vector>

#include "records/replace_question.h"

namespace wb {
class Database;
}

// One row of a grid: the stored values it was filled with and the values it
// holds now.
struct SettingsRow {
  QVariant key;          // the stored row's key; invalid for a row added in the grid
  QString label;         // how a question names the row
  QVariantMap shown;     // the stored values the grid was filled with
  QVariantMap mine;      // every column's value to store (for an unchanged cell its shown value)
  bool deleted = false;  // the user deleted the row
};

// A row this user changed or deleted that someone else changed since.
struct SettingsConflict {
  int row = 0;          // index into the rows
  bool gone = false;    // the stored row is gone
  QStringList columns;  // the columns stored otherwise, and otherwise than this user's value
  QVariantMap stored;   // their values now
};

// The table a grid keeps. Its name and columns come from the window's fixed
// lists, never from typed text.
struct SettingsTable {
  QString table;
  QString key;          // the key column (a rowid for a table without one)
  QVariantMap added;    // further values of every added row (a list's category)
  bool addGone = true;  // a changed row that someone deleted may be added again
};

// Inside the caller's transaction: compares each changed or deleted row with
// what is stored and writes the changed columns, the added rows and the
// deletions. False when a write failed, or a changed row is gone from a table
// that does not add rows again, or someone else changed a row this user also
// changed (listed in `conflicts`, and then nothing is to be kept). The rows
// it deleted go to `deleted` (a row someone else deleted first is not among
// them: this save did not delete it).
bool WriteSettingsRows(wb::Database& db, const SettingsTable& table,
                       const QVector<SettingsRow>& rows, QVector<SettingsConflict>* conflicts,
                       QVector<int>* deleted = nullptr);

// The user chose to replace what someone else stored: their values become
// what the rows were shown with, a gone row is added again.
void AcceptStoredValues(QVector<SettingsRow>* rows, const QVector<SettingsConflict>& conflicts);

enum class SettingsOutcome { Stored, Failed, Stayed };
// Runs `store` (one transaction with WriteSettingsRows) until it goes
// through. Whenever someone else stored over the rows since they were shown,
// `replace` is asked whether to replace their version with this user's: yes
// takes their values as the shown ones and tries again (so that what anybody
// stores meanwhile is asked about in turn), no leaves everything as it is.
SettingsOutcome StoreSettingsRows(
    QVector<SettingsRow>* rows, const std::function<bool(QVector<SettingsConflict>*)>& store,
    const std::function<bool(const QVector<SettingsConflict>&)>& replace);

// Whether the user added, deleted or changed the row.
bool SettingsRowChanged(const SettingsRow& row);
// Whether the user changed the row's `column` (every column of an added row).
bool SettingsColumnChanged(const SettingsRow& row, const QString& column);

// Names (of departments, users, list entries) are compared without every kind
// of white space and invisible character at their ends, and without case, as
// the name columns compare, in their compatibility form, and by how they are
// drawn: "王医生" and "王医生\u200B" are one name, and so are 李医生 with the
// ideograph U+F9E1 and 李医生, 马医生 with the radical U+2EE2 and 马医生, and
// WANG with a Cyrillic А and WANG.
bool SameName(const QString& a, const QString& b);

// The most a department's or an account's name may take, in GBK bytes: 20
// Chinese characters or 40 letters. An account's name is the attending doctor
// a patient's row names, which the patient's fields take no longer.
constexpr int kMostNameBytes = 40;
// The most an entry of a dictionary list may take: the longest patient field
// an entry fills (the address, the diagnosis, the complaint), 100 Chinese
// characters or 200 letters.
constexpr int kMostEntryBytes = 200;
// The most the hospital's name may take: it heads every record and chart on
// one line, 30 Chinese characters or 60 letters.
constexpr int kMostHospitalNameBytes = 60;

// Why a typed name cannot be stored: empty (unless `mayBeEmpty`) once
// trimmed, holding a control, direction-changing or invisible character, or
// longer than `mostBytes` GBK bytes. Empty when it can; the message begins
// with `field` ("第 2 行的科室名称", "用户名").
QString NameRefusal(const QString& field, const QString& typed, bool mayBeEmpty = false,
                    int mostBytes = kMostNameBytes);

// The most beds a department may have.
constexpr int kMostBeds = 99999;
// Why a typed bed count cannot be stored (it is a whole number from 0 to
// kMostBeds, full-width digits read as ASCII), or empty; its value in `beds`.
QString BedsRefusal(const QString& field, const QString& typed, int* beds = nullptr);

// How a column of a settings grid is shown, checked and stored.
struct SettingsColumn {
  enum Kind {
    Text,          // stored as typed
    Name,          // stored trimmed; see NameRefusal
    OptionalName,  // the same, but it may be empty and longer (a dictionary entry,
                   // or mostBytes)
    Beds,          // see BedsRefusal
    Mark,          // "√" or empty, stored as the mark itself
    Flag,          // "√" or empty, stored as 1 or 0
    Check,         // a check box, stored as 1 or 0
  };
  int grid = 0;    // the grid column
  QString column;  // the table column
  Kind kind = Text;
  int mostBytes = 0;  // an OptionalName's own limit (0: kMostEntryBytes)

  // Why a cell's text (or a check box's state) cannot be stored, or empty;
  // the message begins with `field`.
  QString refusal(const QVariant& cell, const QString& field) const;
  // A cell's text (or a check box's state) as it is stored.
  QVariant stored(const QVariant& cell) const;
  // A stored value as a question names it.
  QString spoken(const QVariant& stored) const;
};

// What someone else stored, value by value, as the question names it
// ("【内科】床位数": a row without a label is not named; `field` gives a
// column's name), each with what this user's version puts in its place: a
// row someone deleted is one value, added again; a value of a row this user
// deletes goes with it.
QVector<ReplacedValue> SettingsConflictValues(
    const QVector<SettingsRow>& rows, const QVector<SettingsConflict>& conflicts,
    const std::vector<SettingsColumn>& columns,
    const std::function<QString(const SettingsColumn&)>& field);

// Inside the transaction that wrote the department rows: a changed or added
// department may not take the name of another. False with `refusal` empty
// when the names could not be read.
bool DepartmentNamesFree(wb::Database& db, const QVector<SettingsRow>& rows, QString* refusal);
