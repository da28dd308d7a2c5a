/*
 * Checks the rules that every stored account must keep, against the 用户 and 科室 tables, and builds
 * the texts that tell the user why an account was refused. The small checks (department exists,
 * name taken, renamed, manager count) are used alone by the account window. AccountsKeepRules runs
 * them together on the grid rows already written inside a transaction, so a false result rolls the
 * write back.
 */
#include "admin/user_accounts.h"

#include <algorithm>

#include "admin/settings_rows.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

AccountDepartment CheckAccountDepartment(wb::Database& db, const QString& department) {
  // A department of blanks only is reported as Missing without a query.
  if (wb::trimName(department).isEmpty()) return AccountDepartment::Missing;
  const QVariant n =
      db.scalar(QStringLiteral("select count(*) from 科室 where 科室=?"), {department});
  // An invalid result means the count could not be read, which is kept apart from a count of zero.
  if (!n.isValid()) return AccountDepartment::Unreadable;
  return n.toLongLong() > 0 ? AccountDepartment::Exists : AccountDepartment::Missing;
}

QString AccountNeedsDepartmentText() {
  return QStringLiteral("请先在系统设置中添加科室，再添加用户。");
}

QString AccountDepartmentUnknownText(const QString& account, const QString& department) {
  return QStringLiteral("用户【") + account + QStringLiteral("】的科室【") + department +
         QStringLiteral(
             "】不在科室设置中，用户信息没有保存。\r\n请先在系统设置中添加科室，或为该用户选择已有"
             "的科室。");
}

bool AccountRenamed(wb::Database& db, const QVariant& id, const QString& department,
                    const QString& name) {
  wb::Query q = db.query(QStringLiteral("select 用户, 科室 from 用户 where 编号=?"), {id});
  // An account that is no longer stored counts as renamed, so its name is checked as a new one.
  if (!q.next()) return true;
  return !SameName(q.text(1), name) || !SameName(q.text(2), department);
}

QString AccountRefusal(wb::Database& db, const QString& department, const QString& name,
                       const QVariant& id) {
  if (wb::trimName(name).isEmpty()) return QStringLiteral("用户信息输入不全！");
  // Every account is read: a stored name or department may carry blanks of its own.
  wb::Query q = db.query(QStringLiteral("select 编号, 用户, 科室 from 用户"));
  while (q.next()) {
    // The account itself is skipped, so keeping its own name is not a duplicate.
    if (id.isValid() && q.integer(QStringLiteral("编号")) == id.toLongLong()) continue;
    if (SameName(q.text(2), name) && SameName(q.text(3), department))
      return QStringLiteral("该用户已存在。");
  }
  return QString();
}

int CountManagers(wb::Database& db) {
  // Read as the login reads the right: any non-zero value grants it.
  wb::Query q = db.query(QStringLiteral("select XTGL from 用户"));
  int managers = 0;
  while (q.next()) managers += q.boolean(QStringLiteral("XTGL")) ? 1 : 0;
  // A failed read gives -1, so callers that demand a count above zero refuse it too, but without
  // the no-manager text.
  return q.ok() ? managers : -1;
}

QString NoManagerLeftText(bool deleting) {
  return QStringLiteral(
             "这样将没有任何用户拥有系统管理权限，以后无人能进入系统设置、格式模板和用户管理。"
             "\r\n至少要有一个用户拥有系统管理权限，") +
         (deleting ? QStringLiteral("这次没有删除。") : QStringLiteral("这次没有保存。"));
}

bool AccountsKeepRules(wb::Database& db, const QVector<SettingsRow>& rows, QString* refusal) {
  // A save that changes no account changes nothing these rules guard.
  if (std::none_of(rows.cbegin(), rows.cend(), SettingsRowChanged)) return true;
  for (const SettingsRow& row : rows) {
    // Deleted and unchanged rows need no department.
    if (row.deleted || !SettingsRowChanged(row)) continue;
    const QString department = row.mine.value(QStringLiteral("科室")).toString();
    switch (CheckAccountDepartment(db, department)) {
      case AccountDepartment::Exists:
        break;
      case AccountDepartment::Missing:
        *refusal = AccountDepartmentUnknownText(row.label, department);
        return false;
      case AccountDepartment::Unreadable:
        // An unreadable 科室 refuses the save and leaves `refusal` as it was.
        return false;
    }
  }
  // Checked once every row is written, so that two users may swap names. A
  // move to another department is checked as a rename.
  for (const SettingsRow& row : rows) {
    if (!SettingsColumnChanged(row, QStringLiteral("用户")) &&
        !SettingsColumnChanged(row, QStringLiteral("科室")))
      continue;
    *refusal = AccountRefusal(db, row.mine.value(QStringLiteral("科室")).toString(),
                              row.mine.value(QStringLiteral("用户")).toString(), row.key);
    if (!refusal->isEmpty()) return false;
  }
  const int managers = CountManagers(db);
  // Only a count of zero gets the text; -1 fails without one.
  if (managers == 0) *refusal = NoManagerLeftText(false);
  return managers > 0;
}
