#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/backup.h"

// 帮助 > 数据备份 and 帮助 > 数据还原.
void OnHelpMenuDataBackupSelected();
void OnHelpMenuDataRestoreSelected();

// What the restore needs of the windows: the record save question before,
// and afterwards forgetting everything that pointed at the old rows.
struct BackupRestoreHooks {
  std::function<bool()> askSaveQuestion;  // false: the user stays with unsaved changes
  std::function<void()> afterRestore;
};
BackupRestoreHooks& backupRestoreHooks();

// The folder a backup dialog starts in when no earlier backup is known.
QString DefaultBackupFolder();

// What a file must be to replace dzbl.mdb: our tables, no schema object that
// our own schema code does not make, no newer schema version, and a system
// manager among its accounts (or no account at all).
wb::DatabaseRules MainDatabaseRules();
// The tables and views every fwqdz.mdb of ours has.
QStringList FormatDatabaseTables();

// What the user is told of a refused restore, under "数据库还原失败！".
QString RestoreRefusalText(wb::Refusal why);

// Removes the temporary copies that an interrupted backup or restore left in
// the program's folder and the backup folders (at start). It never waits for
// dzbl.mdb: while another program holds the file, the folder of the last
// backup that it remembers is cleared once the file can be read.
void RemoveLeftOverCopies();
