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
};

// Removes the [uninstall] paths in key order (folders only when empty), the
// [unreg] entry with the links that `reg` made, and the desktop link. Files are
// removed only inside the installation's folder (the ini's own folder), the
// Programs folder or the desktop folder.
UninstallReport RunUninstall(const QString& iniPath, SetupServices& services);

}  // namespace wardsetup
