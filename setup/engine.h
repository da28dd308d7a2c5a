#pragma once
// The install itself: folders, the package's two file sections, shortcuts,
// uninstall.ini, the uninstaller and its entry.

#include <QString>
#include <QStringList>

#include "setup/package.h"
#include "setup/services.h"

namespace wardsetup {

// What the installer keeps for its lifetime.
struct InstallerState {
  PackageHeader header;
  QString installDir;       // with a trailing "/" once the install has started
  bool copying = false;     // cleared by the cancel button to ask the engine to stop
  QString mainProgramPath;  // installed path of the main program
  bool uninstallerWanted = false;
  bool installFinished = false;
  QStringList keptDatabases;  // existing databases the install left in place
};

// The wizard's side of the copy loops.
class EngineUi {
 public:
  virtual ~EngineUi() = default;
  // Shows the file being written and the progress (0..100).
  virtual void showProgress(const QString& path, int percent) = 0;
  // Lets the windows work; when the cancel button cleared `copying`, asks the
  // quit question. False when the user chose to leave.
  virtual bool keepGoing() = 0;
};

struct InstallOutcome {
  enum Status { Finished, Aborted, Failed };
  Status status = Finished;
  QString message;  // for Failed: the message to show before the process ends
};

// The ward's database files (and their journals), which an install never
// replaces and an uninstall never removes.
bool isProtectedDatabase(const QString& fileName);

// The folder-box text as the install uses it: blanks trimmed at both ends and
// one trailing separator removed ("" means no folder was given).
QString cleanInstallFolder(const QString& typed);

// Runs the install into state.installDir (already cleaned). `currentFolder` is
// where files without content and the uninstaller are taken from.
InstallOutcome RunInstallEngine(InstallerState& state, EngineUi& ui, SetupServices& services,
                                const QString& currentFolder);

// Percent of `done` out of `total`, scaled to `span` (no overflow; 0 when total <= 0).
int progressPercent(qint64 done, qint64 total, int span);

}  // namespace wardsetup
