#include "admin/user_accounts.h"

#include "platform/db/database.h"
#include "platform/text/text.h"

AccountDepartment CheckAccountDepartment(wb::Database& db, const QString& department) {
  if (wb::trimBlanks(department).isEmpty()) return AccountDepartment::Missing;
  const QVariant n =
      db.scalar(QStringLiteral("select count(*) from 科室 where 科室=?"), {department});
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
