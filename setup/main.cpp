// wardsetup: installs what the setup data package named on the command line holds.
#include <QApplication>
#include <QDir>

#include "platform/ui/edit_boxes.h"
#include "platform/ui/fonts.h"
#include "setup/installer.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  wb::installFontSubstitutions();
  wb::installWholeCharacterEditBoxes();
  // QApplication has taken its own options; what is left is ours.
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  return wardsetup::StartInstaller(arguments, wardsetup::realServices(), QDir::currentPath());
}
