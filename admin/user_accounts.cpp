#include "admin/user_accounts.h"

#include "platform/db/database.h"
#include "platform/text/text.h"

namespace {

bool sameName(const QString& a, const QString& b) {
  return wb::trimBlanks(a).compare(wb::trimBlanks(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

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

bool AccountRenamed(wb::Database& db, const QVariant& id, const QString& department,
                    const QString& name) {
  wb::Query q = db.query(QStringLiteral("select 用户, 科室 from 用户 where 编号=?"), {id});
  if (!q.next()) return true;
  return !sameName(q.text(1), name) || !sameName(q.text(2), department);
}

QString AccountRefusal(wb::Database& db, const QString& department, const QString& name,
                       const QVariant& id) {
  if (wb::trimBlanks(name).isEmpty()) return QStringLiteral("用户信息输入不全！");
  // Every account is read: a stored name or department may carry blanks of its own.
  wb::Query q = db.query(QStringLiteral("select 编号, 用户, 科室 from 用户"));
  while (q.next()) {
    if (id.isValid() && q.integer(QStringLiteral("编号")) == id.toLongLong()) continue;
    if (sameName(q.text(2), name) && sameName(q.text(3), department))
      return QStringLiteral("该用户已存在。");
  }
  return QString();
}
