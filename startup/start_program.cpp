#include "startup/start_program.h"

#include <QApplication>

#include "platform/ui/fonts.h"
#include "platform/ui/qt_translation.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/hooks.h"
#include "startup/login_window.h"

int StartProgram(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wardbook"));
  wb::installFontSubstitutions();
  QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
  // Qt's own dialogs (font, file, print, message buttons) speak the users' language.
  wb::installQtTranslation();
  InitGlobals();
  InstallHooks();
  RemoveLeftOverCopies();  // of a backup or restore that was cut off
  auto* login = new LoginWindow;
  login->setAttribute(Qt::WA_DeleteOnClose);
  login->show();
  const int result = application.exec();
  FreeGlobals();
  return result;
}
