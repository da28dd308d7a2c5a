#include "startup/backup_restore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

#include "platform/db/backup.h"
#include "platform/db/database.h"
#include "platform/db/file_state.h"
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

namespace {

// The schema objects our schema code makes for a fresh file of the kind that
// `create` makes, so that the list follows every table, index and view it gains.
QVector<wb::SchemaObject> freshSchema(
    const std::function<bool(const QString& path, QString* error)>& create) {
  QVector<wb::SchemaObject> objects;
  QTemporaryDir dir;
  QString error;
  const QString path = dir.filePath(QStringLiteral("fresh.mdb"));
  if (dir.isValid() && create(path, &error)) {
    // Opened once as the program opens its files, so that whatever an open
    // adds to a file (indexes of a newer schema) counts as ours too.
    wb::Database db;
    db.open(path);
    db.close();
    wb::Database::closeAllOn(path);
    wb::readSchema(path, &objects, &error);
  }
  return objects;
}

// Every file of ours has each of its tables and views (an upgrade adds only
// indexes): a file without one of them is not ours, and every routine that
// reads it would fail.
QStringList tablesAndViews(const QVector<wb::SchemaObject>& objects) {
  QStringList names;
  for (const wb::SchemaObject& o : objects)
    if ((o.type == QLatin1String("table") || o.type == QLatin1String("view")) &&
        !o.name.startsWith(QLatin1String("sqlite_")))
      names << o.name;
  return names;
}

// The ward's accounts can be managed after the file is in place: it holds a
// system manager, or no account at all (the first account is made then).
bool keepsAManager(QSqlDatabase& file) {
  QSqlQuery q(file);
  if (!q.exec(QStringLiteral("SELECT XTGL FROM 用户"))) return false;
  bool accounts = false;
  while (q.next()) {
    if (wb::isYes(q.value(0))) return true;
    accounts = true;
  }
  return !q.lastError().isValid() && !accounts;
}

}  // namespace

wb::DatabaseRules MainDatabaseRules() {
  static const QVector<wb::SchemaObject> allowed = [] {
    QVector<wb::SchemaObject> objects = freshSchema(wb::schema::createMainDatabase);
    // An older copy whose tables the upgrade has widened since is ours as
    // well: its first open upgrades it.
    for (const auto& [name, sql] : wb::schema::earlierTableForms())
      objects.append({QStringLiteral("table"), name, name, sql});
    return objects;
  }();
  static const QStringList required = tablesAndViews(allowed);
  return {required, allowed, wb::schema::kSchemaVersion, keepsAManager};
}

QStringList FormatDatabaseTables() {
  static const QStringList required =
      tablesAndViews(freshSchema([](const QString& path, QString* error) {
        return wb::schema::createFormatDatabase(path, {}, {}, error);
      }));
  return required;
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
    case wb::Refusal::Unusable:
      return QStringLiteral(
          "所选数据库中有用户帐户，但没有一个是系统管理员：还原后将没有人能管理用户和系统设置。");
    case wb::Refusal::LiveFile:
      return QStringLiteral("所选文件就是本程序正在使用的数据库。");
    case wb::Refusal::InUse:
      return QStringLiteral("数据库正被其他程序使用，请稍后再试。");
    case wb::Refusal::NotWritten:
      return QStringLiteral("无法在程序目录中写入数据库文件。");
  }
  return QString();
}

namespace {
// How often the folder of the last backup is looked for again while another
// program holds the file that remembers it.
constexpr int kLeftOverRetryMs = 2000;

// The folder of the last backup, as dzbl.mdb remembers it, read without
// waiting for another program's lock. Cleared when the file has none or
// cannot tell; false only while another program holds the file.
bool rememberedBackupFolder(QString* folder) {
  folder->clear();
  bool inUse = false;
  const std::optional<QString> remembered = wb::readDatabaseValueNow(
      app().mainDatabasePath(), QStringLiteral("SELECT 备份地址 FROM 备份 ORDER BY rowid LIMIT 1"),
      &inUse);
  if (!remembered) return !inUse;
  if (!remembered->isEmpty())
    *folder = QFileInfo(*remembered).isDir() ? *remembered : QFileInfo(*remembered).absolutePath();
  return true;
}

void removeLeftOversOfTheLastBackup() {
  if (!globalsInitialised()) return;  // the program has ended meanwhile
  QString folder;
  if (!rememberedBackupFolder(&folder)) {
    // Looked for again later: the start never waits for the file.
    if (QCoreApplication* application = QCoreApplication::instance())
      QTimer::singleShot(kLeftOverRetryMs, application, removeLeftOversOfTheLastBackup);
    return;
  }
  if (!folder.isEmpty()) wb::removeLeftOverCopies(folder);
}
}  // namespace

void RemoveLeftOverCopies() {
  QStringList folders{app().programFolder, DefaultBackupFolder()};
  folders.removeDuplicates();
  for (const QString& folder : folders) wb::removeLeftOverCopies(folder);
  removeLeftOversOfTheLastBackup();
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
