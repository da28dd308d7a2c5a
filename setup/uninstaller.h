#pragma once
// Removal of an installation from the uninstall.ini that the installer wrote.

#include <QString>
#include <QStringList>

#include "setup/services.h"

namespace wardsetup {

struct UninstallReport {
  bool iniRead = false;
  QStringList removed;
  QStringList kept;  // this installation's, but not removed (a folder not empty or above
                     // the install folder, a failure)
  // Listed but not made by this installation, so left where they are: anyone who
  // may run the program may also edit uninstall.ini.
  QStringList foreign;
  QStringList databases;  // the ward's database files that were listed and stay where they are
};

// Removes the [uninstall] paths in key order (folders only when empty), the
// [unreg] entry with the links that `reg` made, and the desktop link. Inside the
// installation's folder (the ini's own folder) every listed file goes but the
// ward's databases. Outside it, only what this installation made: desktop entries
// in the Programs or desktop folder that open something inside the installation,
// then the start-menu folders that held them and the install folder itself once
// they are empty, and the uninstall entry whose uninstaller is this one. No
// folder above the install folder is removed, nor the desktop, Programs, home
// or program-base folder (or one above them) that the install went into.
// Paths are judged by the real folders they lie in; a link is removed as a
// link, never followed.
UninstallReport RunUninstall(const QString& iniPath, SetupServices& services);

// What the uninstaller tells its user when it has finished.
QString uninstallSummary(const UninstallReport& report);

}  // namespace wardsetup
