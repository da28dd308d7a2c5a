#include "platform/ui/desktop_open.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace wb {

bool openWithDesktop(const QUrl& url, const QString& opener, int waitMs) {
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
  const QString program =
      opener.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : opener;
  // Without the desktop's opener Qt's own search (browser variables, known browsers) is all there
  // is.
  if (program.isEmpty()) return QDesktopServices::openUrl(url);
  // Owned by the application, so that one still running at the end is let go of there.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(program);
  process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  if (process->waitForFinished(waitMs)) {
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return ok;
  }
  // Still running: it shows the page. The object goes when it ends.
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  return true;
}

}  // namespace wb
