/*
 * Composes the texts that tell the user why a database action failed, and opens the two program
 * databases. The three failure texts go through failedBecause, which asks databaseFilesCause for a
 * cause in the files: first any file that cannot be written, then each file's own problem from
 * DatabaseFileProblemText. When no cause is found, a general hint for the user stands instead.
 * Before the program's globals are initialised no file is checked, so only the hints appear.
 */
#include "startup/database_access.h"

#include <QDir>
#include <QFileInfo>

#include "platform/db/database.h"
#include "platform/db/file_state.h"
#include "schema/schema.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/confirm_dialog.h"

namespace {

QString nativePath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Empty until the globals exist, so every check below finds nothing.
QStringList programDatabases() {
  return globalsInitialised() ? QStringList{app().mainDatabasePath(), app().formatDatabasePath()}
                              : QStringList();
}

// The files of the program's databases that cannot be written, named with
// what to do; "" when there are none.
QString unwritableFilesText() {
  QStringList files;
  for (const QString& path : programDatabases())
    for (const QString& name : wb::unwritableDatabaseFiles(path))
      if (!files.contains(QDir::toNativeSeparators(name))) files << QDir::toNativeSeparators(name);
  if (files.isEmpty()) return {};
  return QStringLiteral("以下文件或文件夹没有写入权限：\r\n") + files.join(QStringLiteral("\r\n")) +
         QStringLiteral("\r\n请让管理员给它们写入权限后再保存。");
}

// What keeps the program's database files from being used or written, each
// named; "" when nothing about the files explains a failure.
QString databaseFilesCause() {
  const QString unwritable = unwritableFilesText();
  // Unwritable files take precedence; the per-file problems are only looked at when every file can
  // be written.
  if (!unwritable.isEmpty()) return unwritable;
  QStringList problems;
  for (const QString& path : programDatabases()) {
    const QString problem = DatabaseFileProblemText(path);
    if (!problem.isEmpty()) problems << problem;
  }
  return problems.join(QStringLiteral("\r\n"));
}

// `failed`, then the cause in the files or, when none is found, `otherwise`.
QString failedBecause(const QString& failed, const QString& otherwise) {
  const QString cause = databaseFilesCause();
  // Example: "数据库无法写入，没有做任何更改。" then CR LF, then either the files' cause or "请稍后再试。".
  return failed + QStringLiteral("\r\n") + (cause.isEmpty() ? otherwise : cause);
}

}  // namespace

QString DatabaseNotOpenText() {
  return failedBecause(QStringLiteral("数据库无法打开，没有做任何更改。"),
                       QStringLiteral("请确认服务器连接真确或服务器开启。"));
}

QString DatabaseNotReadText() {
  return failedBecause(QStringLiteral("数据库无法读取，没有做任何更改。"),
                       QStringLiteral("请确认服务器连接真确或服务器开启。"));
}

QString DatabaseNotWrittenText() {
  return failedBecause(QStringLiteral("数据库无法写入，没有做任何更改。"),
                       QStringLiteral("请稍后再试。"));
}

QString DatabaseCauseLine() {
  const QString cause = databaseFilesCause();
  // Empty when no cause is found, so a caller can append it unconditionally.
  return cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause;
}

QString DatabaseTroubleText(const QString& path, wb::FileTrouble trouble) {
  const QString where = nativePath(path);
  switch (trouble) {
    case wb::FileTrouble::InUse:
      return QStringLiteral("数据库文件正被其他程序使用：\r\n") + where +
             QStringLiteral("\r\n请等它用完或关闭该程序后再试。");
    case wb::FileTrouble::Damaged:
      return QStringLiteral("数据库文件已损坏：\r\n") + where +
             QStringLiteral("\r\n请联系管理员用备份替换它。");
    // Any other trouble yields "" so the caller keeps its own message.
    default:
      return QString();
  }
}

// Checks run in a fixed order and the first cause found is returned: a journal that is no plain
// file, an empty file, a file in use or damaged, missing tables, a newer schema, then a failed
// upgrade. The upgrade result is fetched early because the later texts are prefixed with it.
QString DatabaseFileProblemText(const QString& path) {
  const QFileInfo fi(path);
  // A missing file is the server's (a network folder that is not there).
  if (!fi.exists()) return {};
  const QString where = nativePath(path);
  const QString replace = QStringLiteral("\r\n请联系管理员用备份替换它。");
  if (const QString odd = wb::nonPlainJournal(fi.absoluteFilePath()); !odd.isEmpty())
    return QStringLiteral("数据库文件旁有一个不是普通文件的同名日志，数据库无法打开：\r\n") +
           QDir::toNativeSeparators(odd) + QStringLiteral("\r\n请联系管理员删除它。");
  bool upgradeInUse = false;
  // upgradeInUse reports that the upgrade met another program holding the file; the file then
  // counts as InUse without a separate trouble check.
  const QString upgrade = wb::Database::failedUpgrade(path, &upgradeInUse);
  const QString notUpgraded =
      upgrade.isEmpty() ? QString()
                        : QStringLiteral("数据库文件无法升级到本版本的程序，没有做任何更改。\r\n");
  // Not the program's file at all: that is the cause, whatever an upgrade of it did.
  if (fi.size() == 0) return QStringLiteral("数据库文件是空的：\r\n") + where + replace;
  const wb::FileTrouble trouble =
      upgradeInUse ? wb::FileTrouble::InUse : wb::databaseFileTrouble(path, 0, true);
  if (const QString text = DatabaseTroubleText(path, trouble); !text.isEmpty())
    return notUpgraded + text;
  int version = 0;
  QStringList tables;
  // The table and version checks are made only when the outline can be read; otherwise they are
  // skipped.
  if (wb::readDatabaseOutline(path, &version, &tables)) {
    const bool format = globalsInitialised() && wb::samePath(path, app().formatDatabasePath());
    // The format database is recognised by its path and checked against its own table list; any
    // other file is checked against the main database's tables.
    const QStringList required = format ? FormatDatabaseTables() : MainDatabaseRules().tables;
    QStringList missing;
    for (const QString& table : required)
      if (!tables.contains(table, Qt::CaseInsensitive)) missing << table;
    if (!missing.isEmpty())
      return QStringLiteral("数据库文件不是本程序的数据库（缺少表“") + missing.first() +
             QStringLiteral("”）：\r\n") + where + replace;
    if (version > wb::schema::kSchemaVersion)
      return QStringLiteral("数据库文件由较新版本的程序写成，本程序只能查看，不会写入：\r\n") +
             where + QStringLiteral("\r\n请使用新版本的程序。");
  }
  // No cause found so far and no failed upgrade: nothing about the file explains a failure.
  if (upgrade.isEmpty()) return {};
  const QString unwritable = unwritableFilesText();
  // Files that cannot be written explain the failed upgrade, so they are named instead of the
  // upgrade's own text.
  if (!unwritable.isEmpty()) return notUpgraded + unwritable;
  return QStringLiteral("数据库文件无法升级到本版本的程序，没有做任何更改：\r\n") + where +
         QStringLiteral("\r\n（") + upgrade + QStringLiteral("）") + replace;
}

QString PatientGoneText(const QString& who) {
  // Reopening cannot bring them back: nothing to ask of the user but to know.
  return (who.isEmpty() ? QStringLiteral("此患者") : QStringLiteral("患者") + who) +
         QStringLiteral("已不存在（已被删除）。");
}

QString KeepTypedTextHint() {
  return QStringLiteral("您输入的内容仍在屏幕上，可用“文件”菜单的“另存为..”存到文件中。");
}

QString CopyTypedTextHint(const QString& where) {
  return QStringLiteral("您输入的内容仍在") + where + QStringLiteral("，请抄下要保留的内容。");
}

namespace {
bool openOrSay(wb::Database& db, const QString& path) {
  if (db.open(path)) return true;
  // The message has only 确定, and its answer is ignored.
  ShowConfirmDialog(DatabaseNotOpenText(), 0);
  return false;
}
}  // namespace

bool OpenMainDatabaseOrSay(wb::Database& db) { return openOrSay(db, app().mainDatabasePath()); }

bool OpenFormatDatabaseOrSay(wb::Database& db) { return openOrSay(db, app().formatDatabasePath()); }
