#include "records/replace_question.h"

#include "platform/db/database.h"
#include "startup/confirm_dialog.h"

namespace {

StoredBy lastLogged(wb::Database& db, const QString& where, const QVariantList& values) {
  StoredBy by;
  // The newest entry is the save that put the stored version there: a record's
  // save writes its entry in the same commit.
  wb::Query q =
      db.query(QStringLiteral("SELECT CZRY, CZSJ FROM 操作日志 WHERE %1 ORDER BY ID DESC LIMIT 1")
                   .arg(where),
               values);
  if (q.next()) {
    by.user = q.text(QStringLiteral("CZRY"));
    by.time = q.text(QStringLiteral("CZSJ"));
  }
  return by;
}

}  // namespace

StoredBy LastRecordSave(wb::Database& db, const QString& inpatientNo, const QString& title) {
  return lastLogged(
      db, QStringLiteral("ZYH=? AND CZSX IN (?,?) AND CZNR IN (?,?)"),
      {inpatientNo, LogKind::RecordSaved, LogKind::RecordModified,
       QStringLiteral("保存病历：") + title, QStringLiteral("修改并保存病历：") + title});
}

StoredBy LastFormatTemplateSave(wb::Database& db, const QString& table,
                                const QString& recordTitle) {
  return lastLogged(db, QStringLiteral("HZXM=? AND CZSX=? AND CZNR=?"),
                    {table, LogKind::TemplateSaved, QStringLiteral("保存模版：") + recordTitle});
}

QString ReplaceDetails(const StoredBy& by, bool logged) {
  if (!logged) return QStringLiteral("这类模板的保存不记入操作日志，不知是谁、何时保存的。");
  if (by.user.isEmpty() && by.time.isEmpty())
    return QStringLiteral("操作日志中没有它的保存记录，不知是谁、何时保存的。");
  return QStringLiteral("现存的版本由【") + by.user + QStringLiteral("】于") + by.time +
         QStringLiteral("保存。");
}
