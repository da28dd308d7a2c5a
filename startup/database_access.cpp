#include "startup/database_access.h"

#include <QDir>
#include <QFileInfo>

#include "platform/db/database.h"
#include "platform/db/file_state.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"

QString DatabaseNotOpenText() {
  return QStringLiteral("数据库无法打开，没有做任何更改。\r\n请确认服务器连接真确或服务器开启。");
}

QString DatabaseNotReadText() {
  return QStringLiteral("数据库无法读取，没有做任何更改。\r\n请确认服务器连接真确或服务器开启。");
}

QString DatabaseNotWrittenText() {
  QStringList files;
  const QStringList databases =
      globalsInitialised() ? QStringList{app().mainDatabasePath(), app().formatDatabasePath()}
                           : QStringList();
  for (const QString& path : databases)
    for (const QString& name : wb::unwritableDatabaseFiles(path))
      if (!files.contains(name)) files << QDir::toNativeSeparators(name);
  if (!files.isEmpty())
    return QStringLiteral(
               "数据库无法写入，没有做任何更改。\r\n以下文件或文件夹没有写入权限：\r\n") +
           files.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n请让管理员给它们写入权限后再保存。");
  return QStringLiteral("数据库无法写入，没有做任何更改。\r\n请稍后再试。");
}

QString DatabaseTroubleText(const QString& path, wb::FileTrouble trouble) {
  const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  switch (trouble) {
    case wb::FileTrouble::InUse:
      return QStringLiteral("数据库文件正被其他程序使用：\r\n") + where +
             QStringLiteral("\r\n请等它用完或关闭该程序后再试。");
    case wb::FileTrouble::Damaged:
      return QStringLiteral("数据库文件已损坏：\r\n") + where +
             QStringLiteral("\r\n请联系管理员用备份替换它。");
    default:
      return QString();
  }
}

QString PatientGoneText() { return QStringLiteral("此患者的资料已不存在，请重新打开患者。"); }

QString KeepTypedTextHint() {
  return QStringLiteral("您输入的内容仍在屏幕上，可用“文件”菜单的“另存为..”存到文件中。");
}

namespace {
bool openOrSay(wb::Database& db, const QString& path) {
  if (db.open(path)) return true;
  ShowConfirmDialog(DatabaseNotOpenText(), 0);
  return false;
}
}  // namespace

bool OpenMainDatabaseOrSay(wb::Database& db) { return openOrSay(db, app().mainDatabasePath()); }

bool OpenFormatDatabaseOrSay(wb::Database& db) { return openOrSay(db, app().formatDatabasePath()); }
