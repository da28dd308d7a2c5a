#pragma once
// Removal of an installation from the uninstall.ini that the installer wrote.

#include <QString>
#include <QStringList>

#include "setup/services.h"

namespace wardsetup {

struct UninstallReport {
  bool iniRead = false;
  QStringList removed;
  QStringList kept;  // listed but not removed (a folder not empty, a path outside the installation)
  QStringList databases;  // the ward's database files that were listed and stay where they are
};

// Removes the [uninstall] paths in key order (folders only when empty), the
// [unreg] entry with the links that `reg` made, and the desktop link. Files are
// removed only inside the installation's folder (the ini's own folder), the
// Programs folder or the desktop folder, judged by the real folders they lie in;
// a link is removed as a link, never followed. The ward's database files are
// never removed.
UninstallReport RunUninstall(const QString& iniPath, SetupServices& services);

// What the uninstaller tells its user when it has finished.
QString uninstallSummary(const UninstallReport& report);

}  // namespace wardsetup
