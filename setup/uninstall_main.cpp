// The uninstaller: removes the installation described by the uninstall.ini
// that lies beside it.
#include <QCoreApplication>
#include <QTextStream>

#include "setup/uninstaller.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/uninstall.ini");
  const wardsetup::UninstallReport report = wardsetup::RunUninstall(ini, wardsetup::realServices());
  QTextStream err(stderr);
  if (!report.iniRead) {
    err << "uninstall: cannot read " << ini << "\n";
    return 1;
  }
  for (const QString& path : report.kept) err << "uninstall: kept " << path << "\n";
  return 0;
}
