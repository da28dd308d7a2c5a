#include "schema/name_initials.h"

#include <QVariantList>

#include <vector>

#include "platform/db/database.h"
#include "platform/text/text.h"

namespace wb::schema {

bool retakeCompatibilityInitials(wb::Database& db, const QString& table) {
  std::vector<std::pair<qint64, QString>> changes;
  // Every name is looked at once: which characters have another
  // compatibility form is ICU's to say, not a list of ranges of ours.
  if (!db.readRows(QStringLiteral("SELECT 编号, 姓名, 姓名检索 FROM %1").arg(table), {},
                   [&](const wb::RowView& r) {
                     const QString name = r.text(2);
                     if (wb::compatibilityForm(name) == name) return;
                     const QString initials = wb::MakePinyinInitials(name);
                     if (initials != r.text(3)) changes.emplace_back(r.integer(1), initials);
                   }))
    return false;
  for (const auto& [id, initials] : changes)
    if (!db.exec(QStringLiteral("UPDATE %1 SET 姓名检索=? WHERE 编号=?").arg(table),
                 {initials, id}))
      return false;
  return true;
}

}  // namespace wb::schema
