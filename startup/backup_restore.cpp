#include "startup/backup_restore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/db/backup.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "schema/schema.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

namespace {

const QString kFilter = QStringLiteral("病历 (*.mdb)");

QString readBackupPath(wb::Database& db) {
  if (!db.isOpen()) return {};
  return db.scalar(QStringLiteral("SELECT 备份地址 FROM 备份 ORDER BY rowid LIMIT 1")).toString();
}

}  // namespace

BackupRestoreHooks& backupRestoreHooks() {
  static BackupRestoreHooks hooks;
  return hooks;
}

QString DefaultBackupFolder() { return QDir::homePath() + QStringLiteral("/青禾病历DATE"); }

wb::DatabaseRules MainDatabaseRules() {
  // Our own schema objects are those our schema code makes for a fresh file, so
  // the list follows every table, index and view it gains. Every file of ours
  // has each of its tables and views (an upgrade adds indexes and columns,
  // never a table): a file without one of them is not ours, and every routine
  // that reads it would fail.
  static const QVector<wb::SchemaObject> allowed = [] {
    QVector<wb::SchemaObject> objects;
    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath(QStringLiteral("dzbl.mdb"));
    if (dir.isValid() && wb::schema::createMainDatabase(path, &error)) {
      // Opened once as the program opens its files, so that whatever an open
      // adds to a file (indexes of a newer schema) counts as ours too.
      wb::Database db;
      db.open(path);
      db.close();
      wb::readSchema(path, &objects, &error);
    }
    // An older copy whose tables the upgrade has widened since is ours as
    // well: its first open upgrades it.
    for (const auto& [name, sql] : wb::schema::earlierTableForms())
      objects.append({QStringLiteral("table"), name, name, sql});
    return objects;
  }();
  static const QStringList required = [] {
    QStringList names;
    for (const wb::SchemaObject& o : allowed)
      if ((o.type == QLatin1String("table") || o.type == QLatin1String("view")) &&
          !o.name.startsWith(QLatin1String("sqlite_")))
        names << o.name;
    return names;
  }();
  return {required, allowed, wb::schema::kSchemaVersion};
}

QString RestoreRefusalText(wb::Refusal why) {
  switch (why) {
    case wb::Refusal::None:
      break;
    case wb::Refusal::NotADatabase:
      return QStringLiteral("所选文件不是本程序的数据库。");
    case wb::Refusal::Damaged:
      return QStringLiteral("所选数据库文件已损坏。");
    case wb::Refusal::ForeignObjects:
      return QStringLiteral("所选数据库含有不属于本程序的表、索引、视图或触发器。");
    case wb::Refusal::NewerVersion:
      return QStringLiteral("所选数据库由较新版本的程序写成，本程序不能使用。");
    case wb::Refusal::InvalidVersion:
      return QStringLiteral("所选数据库的版本号无效，不是本程序写成的数据库。");
    case wb::Refusal::LiveFile:
      return QStringLiteral("所选文件就是本程序正在使用的数据库。");
    case wb::Refusal::InUse:
      return QStringLiteral("数据库正被其他程序使用，请稍后再试。");
    case wb::Refusal::NotWritten:
      return QStringLiteral("无法在程序目录中写入数据库文件。");
  }
  return QString();
}

void RemoveLeftOverCopies() {
  QStringList folders{app().programFolder, DefaultBackupFolder()};
  wb::Database db;
  if (db.open(app().mainDatabasePath())) {
    const QString remembered = readBackupPath(db);
    if (!remembered.isEmpty())
      folders << (QFileInfo(remembered).isDir() ? remembered
                                                : QFileInfo(remembered).absolutePath());
  }
  folders.removeDuplicates();
  for (const QString& folder : folders) wb::removeLeftOverCopies(folder);
}

void OnHelpMenuDataBackupSelected() {
  wb::Database db;
  const bool connected = db.open(app().mainDatabasePath());
  const QString remembered = readBackupPath(db);
  QString start = remembered;
  if (remembered.isEmpty() || !QFileInfo::exists(remembered)) {
    start = DefaultBackupFolder();
    wb::makeOwnerOnlyFolder(start);  // what goes there holds every record
  }
  QString fileName = wb::dialogs().saveFileName(mainWindow(), QStringLiteral("数据库备份目的目录"),
                                                start, kFilter);
  if (fileName.isEmpty()) return;
  if (!fileName.endsWith(QStringLiteral(".mdb"))) fileName += QStringLiteral(".mdb");
  // The chosen path is remembered whatever the outcome; remembered before the
  // copy starts, it also leads the next start to the folder of a copy that was
  // cut off (the program killed), whose left-over it then removes.
  if (connected)
    db.exec(QStringLiteral("UPDATE 备份 SET 备份地址=? WHERE rowid=(SELECT min(rowid) FROM 备份)"),
            {fileName});
  QString error;
  const bool ok = wb::copyDatabase(app().mainDatabasePath(), fileName,
                                   {app().mainDatabasePath(), app().formatDatabasePath()}, &error);
  ShowConfirmDialog(ok ? QStringLiteral("数据库备份成功！") : QStringLiteral("数据库备份失败！"),
                    0);
}

void OnHelpMenuDataRestoreSelected() {
  QString remembered;
  {
    wb::Database db;
    if (db.open(app().mainDatabasePath())) remembered = readBackupPath(db);
  }
  const QString fileName = wb::dialogs().openFileName(
      mainWindow(), QStringLiteral("选择备份数据库目录"), remembered, kFilter);
  if (fileName.isEmpty()) return;
  if (backupRestoreHooks().askSaveQuestion && !backupRestoreHooks().askSaveQuestion()) return;
  const int answer = wb::dialogs().messageBox(
      mainWindow(), QStringLiteral("青禾电子病历"),
      QStringLiteral("你确定要还原数据库") + fileName +
          QStringLiteral("到本程序吗？\n\n   注意：还原后现有数据将被覆盖！"),
      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Information, QMessageBox::Cancel);
  if (answer != QMessageBox::Ok) return;
  QString error;
  wb::Refusal why = wb::Refusal::None;
  if (!wb::restoreDatabase(fileName, app().mainDatabasePath(), MainDatabaseRules(), &error, &why)) {
    // The user is told why; the live file is as it was.
    const QString reason = RestoreRefusalText(why);
    ShowConfirmDialog(QStringLiteral("数据库还原失败！") +
                          (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason),
                      0);
    return;
  }
  // Nothing on screen may keep pointing at rows of the replaced file.
  app().openRecord = QStringList{QString(), QString(), QString()};
  if (backupRestoreHooks().afterRestore) backupRestoreHooks().afterRestore();
  ShowConfirmDialog(QStringLiteral("数据库还原成功！"), 0);
}
