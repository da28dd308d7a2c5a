#include "startup/database_access.h"

#include "platform/db/database.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"

QString DatabaseNotOpenText() {
  return QStringLiteral("数据库无法打开，没有做任何更改。\r\n请确认服务器连接真确或服务器开启。");
}

QString DatabaseNotReadText() {
  return QStringLiteral("数据库无法读取，没有做任何更改。\r\n请确认服务器连接真确或服务器开启。");
}

QString DatabaseNotWrittenText() {
  return QStringLiteral("数据库无法写入，没有做任何更改。\r\n请稍后再试。");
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
