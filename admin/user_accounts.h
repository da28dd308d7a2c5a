#pragma once
// The data side of the user accounts, shared by the account window and the
// settings' user grid: the rules every stored account must keep.

#include <QString>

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
