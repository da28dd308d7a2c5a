#include "startup/start_program.h"

#include <QApplication>
#include <QFileInfo>

#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_boxes.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qt_translation.h"
#include "schema/schema.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/database_upgrade_window.h"
#include "startup/hooks.h"
#include "startup/login_window.h"

void InstallDatabaseSchema() {
  // Upgrading a large older file (its indexes) takes a while, once: a window
  // says so from before it starts until the file is ready.
  const auto upgrade = [](wb::Database& db, int fromVersion) {
    return wb::schema::upgradeWithProgress(db, fromVersion, ShowDatabaseUpgradeDone);
  };
  const auto newer = [](const QString& path) {
    wb::dialogs().messageBox(nullptr, QStringLiteral("数据库版本"),
                             QStringLiteral("数据库文件 %1 由较新版本的程序写成，本程序只能查看"
                                            "，不会写入。\r\n请使用新版本的程序。")
                                 .arg(QFileInfo(path).fileName()),
                             QMessageBox::Ok, QMessageBox::Warning);
  };
  wb::Database::setSchema({wb::schema::kSchemaVersion, upgrade, newer, ShowDatabaseUpgrade,
                           ShowDatabaseUpgradeWaiting});
  // A document, template or picture chosen by the user is never read from or
  // written to a database file: either would take the locks of the program's
  // connections away, or put a document in the database's place.
  wb::setReservedFiles([](const QString& path) {
    return wb::Database::isDatabaseFile(path,
                                        {app().mainDatabasePath(), app().formatDatabasePath()});
  });
}

void InstallProgramLook() {
  wb::installFontSubstitutions();
  wb::installWholeCharacterEditBoxes();
  QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
}

int StartProgram(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wardbook"));
  InstallProgramLook();
  // Qt's own dialogs (font, file, print, message buttons) speak the users' language.
  wb::installQtTranslation();
  InitGlobals();
  InstallDatabaseSchema();
  InstallHooks();
  // Of a backup or restore that was cut off; it never waits for the database.
  RemoveLeftOverCopies();
  auto* login = new LoginWindow;
  login->setAttribute(Qt::WA_DeleteOnClose);
  login->show();
  const int result = application.exec();
  FreeGlobals();
  return result;
}
