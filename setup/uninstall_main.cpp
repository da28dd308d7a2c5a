// The uninstaller: removes the installation described by the uninstall.ini
// that lies beside it.
#include <QApplication>
#include <QTextStream>

#include <memory>

#include "platform/ui/dialogs.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qt_translation.h"
#include "setup/uninstaller.h"

int main(int argc, char** argv) {
  // Started from the start menu it has no terminal: where a desktop is, the
  // user reads the outcome (and where the records stay) in a window.
  const bool desktop =
      qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
  std::unique_ptr<QCoreApplication> app(desktop ? new QApplication(argc, argv)
                                                : new QCoreApplication(argc, argv));
  const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/uninstall.ini");
  const wardsetup::UninstallReport report = wardsetup::RunUninstall(ini, wardsetup::realServices());
  QTextStream err(stderr);
  if (!report.iniRead) {
    err << "uninstall: cannot read " << ini << "\n";
    return 1;
  }
  for (const QString& path : report.kept) err << "uninstall: kept " << path << "\n";
  const QString summary = wardsetup::uninstallSummary(report);
  err << summary << "\n";
  err.flush();
  const QString platform = QGuiApplication::platformName();
  if (desktop && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
    wb::installFontSubstitutions();
    wb::installQtTranslation();
    wb::dialogs().messageBox(nullptr, QStringLiteral("卸载"), summary, QMessageBox::Ok,
                             QMessageBox::Information);
  }
  return 0;
}
