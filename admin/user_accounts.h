#pragma once
// The data side of the user accounts, shared by the account window and the
// settings' user grid: the rules every stored account must keep.

#include <QString>
#include <QVariant>
#include <QVector>

struct SettingsRow;

namespace wb {
class Database;
}

enum class AccountDepartment { Exists, Missing, Unreadable };

// Whether `department` names a row of 科室. An account is stored only under
// such a department: the login offers the departments of 科室, and on a fresh
// database an account without one would be the only account and unreachable,
// which locks everybody out for good.
AccountDepartment CheckAccountDepartment(wb::Database& db, const QString& department);

// What the user is told when a new account would be stored without a
// department, and when a changed account names one that 科室 lacks.
QString AccountNeedsDepartmentText();
QString AccountDepartmentUnknownText(const QString& account, const QString& department);

// Whether storing `name` in `department` changes the account `id`'s name or
// department; names and departments compare as SameName does.
bool AccountRenamed(wb::Database& db, const QVariant& id, const QString& department,
                    const QString& name);

// Why an account may not carry `name` in `department`: "用户信息输入不全！" for a
// name of blanks only, "该用户已存在。" when another account of the department
// (any but `id`) already has the name; empty when it may.
QString AccountRefusal(wb::Database& db, const QString& department, const QString& name,
                       const QVariant& id = QVariant());

// How many accounts hold the right 系统管理; -1 when they cannot be read.
int CountManagers(wb::Database& db);
// Why a save (or a deletion) is refused that would leave no account holding
// 系统管理: nobody could reach the settings, the templates or the accounts again.
QString NoManagerLeftText(bool deleting);

// Inside the transaction that wrote the settings grid's accounts: every
// changed account stands in a department of 科室, a renamed or moved one takes
// no name its department already has, and some account still holds 系统管理.
// False with `refusal` telling why, or empty when the database could not be read.
bool AccountsKeepRules(wb::Database& db, const QVector<SettingsRow>& rows, QString* refusal);
